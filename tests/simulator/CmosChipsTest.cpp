/*
 * Checks three CMOS sensor chips behind one camera interface: their identity, which pixels their
 * window, skipping and binning registers select, and how exposure and gain set the brightness. Rig
 * loads the FPGA, starts it and hides the difference between two-byte and one-byte registers, so a
 * test is mostly a table of register writes followed by one capture. The window tests use a small
 * numbered scene, so each expected sample tells its own row and column; the brightness test leaves
 * the chart in place.
 */
#include <cstring>

#include "tests/simulator/Wire.h"

namespace ox::test {
namespace {

constexpr size_t kFooter = 512;

// Eight by four samples of 10 bits, each 100 x row + 10 x column + 1.
sim::Scene grid() {
    sim::Scene scene{.width = 8, .height = 4, .bits = 10};
    // Sample 10 lies in row 1, column 2 and becomes 100 + 20 + 1 = 121, the first value of the
    // window cases below.
    for (int i = 0; i < 32; ++i) {
        scene.samples.push_back(static_cast<uint16_t>(i / 8 * 100 + i % 8 * 10 + 1));
    }
    return scene;
}

// The address is the even one used for writing; reads go to the address with its lowest bit set.
// The width in bytes decides how set and get transfer a value.
struct Chip {
    uint16_t type;
    uint8_t address;
    size_t valueBytes;
};

constexpr Chip kMt9m001{0x40AC, 186, 2};
constexpr Chip kMt9p031{0x40DC, 186, 2};
constexpr Chip kKac2{0x00A8, 170, 1};

// A running camera at 24 MHz with a footer, its depth set to 10 bits.
class Rig {
public:
    explicit Rig(const Chip& chip, bool withGrid = true) : chip(chip), camera({.type = chip.type}) {
        // The load has to come first, since it clears what was latched into the FPGA before.
        // Register 54 then sets it running.
        wire.loadFpga();
        wire.latchWords(0x0000, {1000, 0x10001, 0x40040000 | kFooter, 0x40060008, 0x60000, 0x40000});
        wire.latch(0x2006, {0x80});
        wire.put(54, {0x01});
        if (withGrid) {
            camera.setScene(grid());
        }
    }

    void set(uint8_t number, int value) {
        // A two-byte chip gets the high byte first, so 0x0102 goes out as 01 02. A one-byte chip
        // gets the low eight bits alone.
        Bytes bytes{static_cast<uint8_t>(value)};
        if (chip.valueBytes == 2) {
            bytes.insert(bytes.begin(), static_cast<uint8_t>(value >> 8));
        }
        wire.out(0xB0, Wire::i2c(chip.address) | number, 0, bytes);
    }

    // High byte first.
    Bytes get(uint8_t number) { return wire.in(0xB0, chip.valueBytes, Wire::i2c(chip.address | 1) | number).value(); }

    std::vector<uint16_t> capture() {
        wire.out(0xB3);
        // The buffer exceeds the largest frame here, 2592 x 1944 samples of two bytes plus the
        // footer, or 10,078,208 bytes. The read ends with the frame.
        const Bytes bytes = PendingRead(*wire.file, 1 << 24).data();
        // No frame leaves the data empty, and subtracting the footer from it would wrap around to
        // a huge size.
        if (bytes.size() < kFooter) {
            return {};
        }
        std::vector<uint16_t> samples((bytes.size() - kFooter) / 2);
        std::memcpy(samples.data(), bytes.data(), 2 * samples.size());
        return samples;
    }

    const Chip chip;
    // The camera must precede the Wire: it has to be on the bus when the Wire opens it, and it
    // outlives the handle on destruction.
    sim::Camera camera;
    Wire wire;
};

TEST(CmosChips, AnswerTheirIdentityHighByteFirst) {
    EXPECT_EQ(Rig(kMt9p031).get(0x00), (Bytes{0x18, 0x01}));
    EXPECT_EQ(Rig(kKac2).get(0), (Bytes{'H'}));
    Rig rig(kMt9m001);
    EXPECT_EQ(rig.get(0x00), (Bytes{0x84, 0x31}));
    // The identity register ignores writes, while register 0x03 keeps its value, which shows that
    // the writes do arrive.
    rig.set(0x00, 0x1111);
    rig.set(0x03, 0x0102);
    EXPECT_EQ(rig.get(0x00), (Bytes{0x84, 0x31}));
    EXPECT_EQ(rig.get(0x03), (Bytes{0x01, 0x02}));
}

TEST(CmosChips, PictureComesFromWhereTheRegistersSay) {
    const struct {
        const char* name;
        Chip chip;
        // The MT9M001 starts its picture at row 12 and column 20, the MT9P031 at row 54 and column
        // 16. Writing 12 + 1 and 20 + 2 therefore selects scene row 1 and column 2.
        std::vector<std::pair<uint8_t, int>> writes;
        // Skipping drops samples, so 1, 21, 201 and 221 appear unchanged. Binning averages them:
        // 1, 11, 101 and 111 give 224 / 4 = 56, and the block beside it gives 304 / 4 = 76.
        std::vector<uint16_t> expected;
    } cases[] = {
        // Row start, column start, height and width less one.
        {"MT9M001 window",
         kMt9m001,
         {{0x01, 12 + 1}, {0x02, 20 + 2}, {0x03, 1}, {0x04, 2}},
         {121, 131, 141, 221, 231, 241}},
        {"MT9M001 skipping",
         kMt9m001,
         {{0x01, 12}, {0x02, 20}, {0x03, 3}, {0x04, 3}, {0x20, 0x1104 | 0x18}},
         {1, 21, 201, 221}},
        {"MT9M001 mirrored",
         kMt9m001,
         {{0x01, 12}, {0x02, 20}, {0x03, 1}, {0x04, 1}, {0x20, 0x1104 | 0xC000}},
         {111, 101, 11, 1}},
        {"MT9P031 window",
         kMt9p031,
         {{0x01, 54 + 1}, {0x02, 16 + 2}, {0x03, 1}, {0x04, 2}},
         {121, 131, 141, 221, 231, 241}},
        {"MT9P031 binning",
         kMt9p031,
         {{0x01, 54}, {0x02, 16}, {0x03, 3}, {0x04, 3}, {0x22, 0x11}, {0x23, 0x11}},
         {56, 76, 256, 276}},
        {"MT9P031 dropping by four", kMt9p031, {{0x01, 54}, {0x02, 16}, {0x03, 0}, {0x04, 7}, {0x23, 0x03}}, {1, 41}},
        // Eighths of start and end, then their remainders: columns 4 + 4 to 4 + 6, rows 4 + 1 to 4 + 2.
        {"KAC2 window",
         kKac2,
         {{28, 1}, {29, 1}, {30, 0 << 3 | 2}, {25, 0}, {26, 0}, {27, 5 << 3 | 6}},
         {141, 151, 161, 241, 251, 261}},
        {"KAC2 keeps only four of the column start's remainder",
         kKac2,
         {{28, 0}, {29, 0}, {30, 6 << 3 | 7}, {25, 0}, {26, 0}, {27, 4 << 3 | 4}},
         {1, 11, 21, 31}},
        {"KAC2 binning",
         kKac2,
         {{28, 0}, {29, 0}, {30, 4 << 3 | 7}, {25, 0}, {26, 0}, {27, 4 << 3 | 7}, {19, 7}, {17, 7}},
         {56, 76, 256, 276}},
    };
    // In the KAC2 remainder case, a column start of 6 counts as 4, which is scene column 0, while
    // the end of 7 counts in full and is column 3. The picture therefore has four columns and not
    // two.
    for (const auto& c : cases) {
        // A new camera for each case keeps the flips and binning of one case out of the next.
        Rig rig(c.chip);
        for (const auto& [number, value] : c.writes) {
            rig.set(number, value);
        }
        EXPECT_EQ(rig.capture(), c.expected) << c.name;
    }
}

// The centre of the chart, which is grey.
uint16_t centre(Rig& rig, int width, int height) {
    const std::vector<uint16_t> samples = rig.capture();
    // A missing frame gives 0, which then fails the lower bound in the caller instead of reading
    // outside the vector.
    return samples.empty() ? 0 : samples.at(static_cast<size_t>(height / 2 * width + width / 2));
}

TEST(CmosChips, BrightnessFollowsExposureAndGain) {
    using Writes = std::vector<std::pair<uint8_t, int>>;
    const struct {
        Chip chip;
        int width, height;
        Writes standard, shorter, gain;  // 20 ms at unity gain, then 10 ms, then twice the gain
    } cases[] = {
        {kMt9m001, 1280, 1024, {{0x09, 317}}, {{0x09, 158}}, {{0x35, 0x2A}}},
        {kMt9p031, 2592, 1944, {{0x09, 185}, {0x35, 0x11}}, {{0x09, 92}}, {{0x35, 0x22}}},
        {kKac2, 1280, 1024, {{36, 2}, {37, 73}, {32, 0}, {33, 1}, {21, 8}}, {{36, 1}, {37, 36}}, {{66, 48}}},
    };
    for (const auto& c : cases) {
        Rig rig(c.chip, false);
        // Writes add up on the same camera. The gain step therefore acts on the halved exposure
        // and must bring the brightness back to the standard value. For the KAC2 the exposure goes
        // from 2 x 256 + 73 = 585 to 256 + 36 = 292.
        const auto after = [&](const Writes& writes) {
            for (const auto& [number, value] : writes) {
                rig.set(number, value);
            }
            return centre(rig, c.width, c.height);
        };
        const uint16_t standard = after(c.standard);
        // The upper bound keeps the standard value well below the 10-bit limit of 1023, so
        // clipping cannot hide a wrong ratio.
        EXPECT_GT(standard, 300) << c.chip.type;
        EXPECT_LT(standard, 600) << c.chip.type;
        const uint16_t shorter = after(c.shorter);
        EXPECT_NEAR(shorter, standard / 2, 20) << c.chip.type;
        EXPECT_NEAR(after(c.gain), standard, 40) << c.chip.type;
    }
}

}  // namespace
}  // namespace ox::test
