/*
 * Follows a picture from the sensor registers through the FPGA to the bytes and footer that the
 * host reads. Rig sets up a running camera whose rows last 50 us, so exposures and timestamps can
 * be worked out by hand; Capture takes the resulting bytes apart into pixels and footer words.
 * Tests either supply a numbered scene, to see where each sample goes, or use the built-in chart,
 * to see brightness and colour. A request fixes the settings of its frame, so registers must be
 * written before 0xB3 and may change afterwards.
 */
#include <cstring>
#include <numeric>

#include "tests/simulator/Wire.h"

namespace ox::test {
namespace {

using testing::ElementsAre;

constexpr size_t kFooter = 512;

// Eight by four samples of 10 bits, each 100 x row + 10 x column + 1.
sim::Scene grid() {
    sim::Scene scene{.width = 8, .height = 4, .bits = 10};
    for (int i = 0; i < 32; ++i) {
        // Sample 9, in row 1 and column 1, becomes 111.
        scene.samples.push_back(i / 8 * 100 + i % 8 * 10 + 1);
    }
    return scene;
}

struct Capture {
    Bytes bytes;

    // Needs a frame with a footer. After a capture that may have failed, check that the bytes are
    // not empty before calling this.
    Bytes pixels() const { return {bytes.begin(), bytes.end() - kFooter}; }
    // For depths that take two bytes per sample; the 8-bit pictures are read with pixels instead.
    std::vector<uint16_t> wide() const {
        std::vector<uint16_t> samples((bytes.size() - kFooter) / 2);
        std::memcpy(samples.data(), bytes.data(), 2 * samples.size());
        return samples;
    }
    // The index counts 32-bit words from the start of the footer, so word 11 lies at byte 44. An
    // index beyond the frame throws.
    uint32_t footer(size_t index) const {
        uint32_t word = 0;
        std::memcpy(&word, &bytes.at(bytes.size() - kFooter + 4 * index), 4);
        return word;
    }
};

// A camera running at 24 MHz, with a footer.
class Rig {
public:
    // The camera is constructed before the Wire, so a second Rig can open its own camera by
    // passing 1.
    explicit Rig(uint16_t type = 0x40BC, size_t deviceIndex = 0) : camera({.type = type}), wire(deviceIndex) {
        wire.loadFpga();
        wire.latchWords(0x0000, {1000, 0x10001, 0x40040000 | kFooter, 0x40060008, 0x60000, 0x40000});
        // These two words come back as the first two words of the footer.
        wire.latchWords(0x8000, {0xFF0000FF, 0x44332211});
        wire.put(54, {0x01});
        expose(20000);
    }

    // A negative value goes out in two's complement, so -40 is sent as FF D8.
    void set(uint8_t number, int value) {
        wire.out(0xB0, Wire::i2c(144) | number, 0, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
    }

    // Reading the number gives the high byte. Register 0xF0 then gives the low byte of the
    // register just read, so no other read may come between the two.
    int get(uint8_t number) {
        const int high = wire.in(0xB0, 1, Wire::i2c(145) | number).value().at(0);
        return high * 256 + wire.in(0xB0, 1, Wire::i2c(145) | 0xF0).value().at(0);
    }

    // Rows last 1200 clocks, 50 us, whatever their width.
    void window(int left, int top, int width, int height) {
        set(0x01, left + 1);
        set(0x02, top + 5);
        set(0x03, height);
        set(0x04, width);
        set(0x05, 1200 - width);
    }

    // Splits the time into whole rows of 50 us and a rest in clocks of 1/24 us: 1025 us is 20 rows
    // and 25 x 24 = 600 clocks. The blanking is worked out from the current width, to keep a row
    // at 1200 clocks.
    void expose(int microseconds) {
        set(0x05, 1200 - get(0x04));
        set(0x0B, microseconds / 50);
        set(0xD5, microseconds % 50 * 24);
    }

    // Empty if no frame is ready.
    Capture fetch() { return {PendingRead(*wire.file, 1 << 20).data()}; }

    Capture capture() {
        wire.out(0xB3);
        return fetch();
    }

    // Valid for the full 752 x 480 window at 8 bits. Without a frame the index is out of range and
    // throws.
    int centre() { return capture().bytes.at(240 * 752 + 376); }

    // The Wire is destroyed first and so closes its handle while the camera still exists.
    sim::Camera camera;
    Wire wire;
};

TEST(Mt9v033, AnswersItsIdentityHighByteFirst) {
    EXPECT_EQ(Rig(0x003C).get(0x00), 0x1313);
    Rig rig;
    rig.set(0x00, 0x1111);
    EXPECT_EQ(rig.get(0x00), 0x1324);
    // One byte more than the register holds: the third is dropped and does not spill into register
    // 0x04.
    rig.wire.out(0xB0, Wire::i2c(144) | 0x03, 0, {0x01, 0x02, 0x03});
    EXPECT_EQ(rig.get(0x03), 0x0102);
    EXPECT_EQ(rig.get(0x04), 752);
    // Forcing goes past the write protection that just kept the identity unchanged.
    rig.camera.forceSensorRegister(0x00, 0xDEAD);
    EXPECT_EQ(rig.get(0x00), 0xDEAD);
}

TEST(Picture, ComesFromWhereTheRegistersSay) {
    const struct {
        const char* name;
        uint16_t type;
        int left, top, width, height;
        // The chip and the FPGA are told of column binning separately. If the FPGA is not told, a
        // line keeps its four samples, each the average of two columns: 6, 26, 46, 66.
        uint8_t readMode, fpgaBinning;
        // The scene repeats beyond its 8 x 4 samples: column 750 shows column 6 and row 479 shows
        // row 3, so the first sample is 300 + 60 + 1 = 361. On the colour type 0x40BD, binning
        // joins columns of like colour, 0 with 2, and gives (1 + 21) / 2 = 11.
        std::vector<uint16_t> expected;
    } cases[] = {
        {"window", 0x40BC, 2, 1, 3, 2, 0, 0, {121, 131, 141, 221, 231, 241}},
        {"beyond the edge", 0x40BC, 750, 479, 4, 2, 0, 0, {361, 371, 301, 311, 61, 71, 1, 11}},
        {"rows flipped", 0x40BC, 0, 0, 2, 2, 0x10, 0, {101, 111, 1, 11}},
        {"columns flipped", 0x40BC, 0, 0, 2, 2, 0x20, 0, {11, 1, 111, 101}},
        {"rows binned", 0x40BC, 0, 0, 2, 4, 0x01, 0, {51, 61, 251, 261}},
        {"both binned", 0x40BC, 0, 0, 4, 2, 0x05, 4, {56, 76}},
        {"columns by four", 0x40BC, 0, 0, 8, 1, 0x08, 0x24, {16, 56}},
        {"like colours binned", 0x40BD, 0, 0, 8, 1, 0x04, 6, {11, 21, 51, 61}},
        {"FPGA not told", 0x40BC, 0, 0, 4, 1, 0x04, 0, {6, 26, 46, 66}},
    };
    for (const auto& c : cases) {
        Rig rig(c.type);
        rig.camera.setScene(grid());
        rig.wire.latch(0x2006, {0x80});
        rig.window(c.left, c.top, c.width, c.height);
        rig.set(0x0D, c.readMode);
        rig.wire.put(56, {c.fpgaBinning});
        // A supplied scene is not scaled by the exposure, so the expected samples hold at 77 us
        // too.
        rig.expose(77);
        EXPECT_EQ(rig.capture().wide(), c.expected) << c.name;
    }
}

TEST(Picture, PassesTheFpgasDepthGainsAndTables) {
    Rig rig;
    rig.window(0, 0, 2, 2);
    rig.camera.setScene({.width = 2, .height = 2, .bits = 8, .samples = {1, 2, 3, 200}});
    EXPECT_THAT(rig.capture().pixels(), ElementsAre(1, 2, 3, 200));
    // At 10 bits an 8-bit sample counts four times as much, so 200 becomes 800.
    rig.wire.latch(0x2006, {0x80});
    EXPECT_THAT(rig.capture().wide(), ElementsAre(4, 8, 12, 800));

    for (const uint8_t table : {0, 1, 2}) {
        // Each table starts at its own value, 10, 20 or 30, so a result tells which table was used
        // and which entry.
        const uint8_t base = 10 * (table + 1);
        Bytes entries(16);
        std::iota(entries.begin(), entries.end(), base);
        rig.wire.latch(0xC000 + 0x800 * table, entries);
    }
    rig.wire.latch(0x2006, {0x02});
    // The tables are looked up with the 10-bit value: 2 is entry 8 of the first table, 18. The
    // sample of 800 lies past the 16 entries written and gives 0.
    EXPECT_THAT(rig.capture().pixels(), ElementsAre(14, 18, 22, 0));
    // Now the table depends on the cell: 20 + 4, 10 + 8 and 30 + 12 come from the second, first
    // and third table.
    rig.wire.latch(0x2006, {0x06});
    EXPECT_THAT(rig.capture().pixels(), ElementsAre(24, 18, 42, 0));

    rig.wire.latch(0x2006, {0x00});
    // Gains are stored low byte first with 0x0400 as one, so the four cells are multiplied by 1,
    // 3, 2 and 2. The last, 200 x 2, is clipped to 255.
    rig.wire.latch(0x2008, {0x00, 0x04, 0x00, 0x0C, 0x00, 0x08, 0x00, 0x08});
    EXPECT_THAT(rig.capture().pixels(), ElementsAre(1, 6, 6, 255));

    rig.wire.latch(0x2008, {0x00, 0x04, 0x00, 0x04, 0x00, 0x04, 0x00, 0x04});
    rig.wire.put(54, {0x03});
    EXPECT_THAT(rig.capture().pixels(), ElementsAre(0, 1, 0, 1));
}

TEST(Picture, IsFixedByTheRequestThatStartsIt) {
    Rig rig;
    rig.camera.setScene(grid());
    // The queued scene serves one request only; the second picture comes from the grid again.
    rig.camera.queueScene({.width = 1, .height = 1, .samples = {9}});
    rig.window(0, 0, 2, 1);
    rig.wire.out(0xB3);
    rig.window(4, 0, 3, 1);
    rig.wire.out(0xB3);
    // Moves the window after both requests, which must not affect either frame.
    rig.window(0, 1, 1, 1);
    EXPECT_THAT(rig.fetch().pixels(), ElementsAre(9, 9));
    EXPECT_THAT(rig.fetch().pixels(), ElementsAre(41 / 4, 51 / 4, 61 / 4));
    EXPECT_TRUE(rig.fetch().bytes.empty());
    // A sample of 256 does not fit the scene's 8 bits and is refused.
    EXPECT_THROW(rig.camera.setScene({.width = 1, .height = 1, .samples = {256}}), std::invalid_argument);
}

// Cameras that take the same picture share its pixels; one that then changes leaves the other's frames alone,
// also those still on their way.
TEST(Picture, OneCamerasChangeLeavesTheOthersFrames) {
    Rig first;
    Rig second(0x40BC, 1);
    const Bytes chart = second.capture().pixels();
    EXPECT_EQ(first.capture().pixels(), chart);
    // This frame is requested but not yet fetched when the other camera changes its exposure.
    second.wire.out(0xB3);
    first.expose(5000);
    EXPECT_EQ(first.centre(), 115 / 4);
    EXPECT_EQ(second.fetch().pixels(), chart);
    EXPECT_EQ(second.capture().pixels(), chart);
}

TEST(Picture, NeedsARunningFpgaAndChip) {
    const std::function<void(Rig&)> mistakes[] = {
        [](Rig& rig) { rig.wire.put(54, {0x00}); },
        [](Rig& rig) { rig.wire.put(54, {0xF9}); },
        [](Rig& rig) { rig.wire.latchWords(20, {0}); },
        [](Rig& rig) { rig.set(0x07, 0x08); },
        [](Rig& rig) { rig.set(0x03, 0); },
        [](Rig& rig) { rig.wire.out(0xBB); },
    };
    for (const auto& mistake : mistakes) {
        // A working Rig is built for each mistake, so a missing frame can be put down to that one
        // change.
        Rig rig;
        mistake(rig);
        EXPECT_TRUE(rig.capture().bytes.empty()) << &mistake - mistakes;
    }
}

TEST(Chart, IsAWellExposedMosaicWithAGreyCentre) {
    Rig rig(0x40BD);
    const Bytes pixels = rig.capture().pixels();
    ASSERT_EQ(pixels.size(), 752U * 480);
    const auto at = [&](int x, int y) { return pixels[y * 752 + x]; };
    for (int i = 0; i < 64 * 64; ++i) {
        // The grey patch is 64 x 64 and centred on (376, 240), the pixel that centre reads.
        ASSERT_EQ(at(344 + i % 64, 208 + i / 64), 115);
    }
    // Strictly inside the 8-bit range, so no pixel of the chart is clipped.
    EXPECT_LT(std::ranges::max(pixels), 255);
    EXPECT_GT(std::ranges::min(pixels), 0);
    // The first patch is red and the third blue; the cells are G R over B G.
    EXPECT_GT(at(61, 50), 4 * std::max({at(60, 50), at(60, 51), at(61, 51)}));
    EXPECT_GT(at(240, 51), 4 * std::max({at(240, 50), at(241, 50), at(241, 51)}));
}

TEST(Chart, FollowsExposureGainOffsetAndTheChipsOwnControl) {
    Rig rig;
    rig.expose(5000);
    // A quarter of the 20 ms set by the constructor gives a quarter of the brightness, and a gain
    // of 64 makes up for it fourfold.
    EXPECT_EQ(rig.centre(), 115 / 4);
    rig.set(0x35, 64);
    EXPECT_EQ(rig.centre(), 115);
    rig.set(0x47, 1);
    rig.set(0x48, -40);
    // The offset counts in 10-bit steps, so -40 lowers the 8-bit value by 10.
    EXPECT_EQ(rig.centre(), 105);
    rig.set(0x47, 0xC0);

    rig.set(0xA5, 32);
    rig.set(0xAB, 64);
    rig.set(0xAC, 1);
    rig.set(0xAD, 222);
    rig.set(0xAF, 3);
    // The exposure stops at its limit of 222 rows, 11.1 ms, and the gain of 32 doubles the result:
    // 115 x 11.1 / 20 x 2 is about 128.
    EXPECT_NEAR(rig.centre(), 128, 2);
    EXPECT_EQ(rig.get(0xBB), 222);
    EXPECT_EQ(rig.get(0xBA), 32);
}

TEST(Footer, CarriesTheProgrammedTiming) {
    Rig rig;
    rig.window(0, 0, 16, 5);
    rig.expose(1025);
    rig.camera.setInput(1, true);
    // Sets the clock 1000 us before it overflows. A frame of 2500 us then ends at 1500, which
    // checks the wrap as well.
    rig.camera.setFrameCounters(7, 0xFFFFFFFF - 999);

    // Fifty rows of 50 us, with the exposure beside them.
    const Capture first = rig.capture();
    EXPECT_EQ(first.bytes.size(), 16 * 5 + kFooter);
    EXPECT_EQ(first.footer(0), 0xFF0000FF);
    EXPECT_EQ(first.footer(1), 0x44332211U);
    EXPECT_EQ(first.footer(8), 7U);
    EXPECT_EQ(first.footer(9), 0x02000000U);
    EXPECT_NEAR(first.footer(11), 1025, 1);
    EXPECT_NEAR(first.footer(12), 1500, 1);

    // And then with the exposure before them.
    rig.set(0x07, 0x88);
    rig.camera.corruptFooters(1);
    const Capture second = rig.capture();
    EXPECT_NE(second.footer(0), 0xFF0000FF);
    EXPECT_EQ(second.footer(8), 8U);
    // Subtracting the two stamps leaves the time of the second frame alone, 2500 us plus the
    // exposure.
    EXPECT_NEAR(second.footer(12) - first.footer(12), 2500 + 1025, 1);
    // The damage was ordered for one frame, so this one is intact again.
    EXPECT_EQ(rig.capture().footer(0), 0xFF0000FF);

    // Moves the footer word behind the other three, after which the frame ends with its 80 pixels
    // and has no footer.
    rig.wire.latchWords(8, {0x40060008, 0x60000, 0x40000, 0x40040000 | kFooter});
    EXPECT_EQ(rig.capture().bytes.size(), 16U * 5);
}

TEST(Trigger, WaitsForTheRoutedLine) {
    const struct {
        const char* name;
        uint8_t route, mode;
        std::function<void(Rig&)> idle, fire;
    } cases[] = {
        {"input 0 high", 4, 0x97, [](Rig& r) { r.camera.setInput(1, true); },
         [](Rig& r) { r.camera.setInput(0, true); }},
        {"input 1 low", 8, 0x9F, [](Rig& r) { r.camera.setInput(1, true); },
         [](Rig& r) { r.camera.setInput(1, false); }},
        {"output 2", 9, 0x97, [](Rig& r) { r.wire.put(58, {0xB0}); }, [](Rig& r) { r.wire.put(58, {0x40}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.window(0, 0, 16, 4);
        rig.set(0x07, 0x198);
        EXPECT_FALSE(rig.capture().bytes.empty());
        rig.wire.latch(0x2001, {c.route});
        rig.wire.latch(0x2003, {c.mode});
        // The idle state must not fire by itself. In the first case input 1 is already on, so a
        // trigger listening to the wrong input would be noticed.
        c.idle(rig);
        rig.wire.out(0xB3);
        // Two frames are requested and the line is switched once. It stays at its active level,
        // which releases both.
        rig.wire.out(0xB3);
        const PendingRead read(*rig.wire.file, 1024);
        EXPECT_TRUE(read.isPending());
        c.fire(rig);
        // The capture made before the routing was frame 0.
        EXPECT_EQ(Capture{read.data()}.footer(8), 1U);
        EXPECT_EQ(rig.fetch().footer(8), 2U);
    }
}

TEST(Trigger, ComesFromARunningHrtcProgram) {
    Rig rig;
    rig.window(0, 0, 16, 4);
    rig.set(0x07, 0x198);
    rig.wire.latch(0x2001, {12});
    // Wait for input 0 and then for 100 ms, trigger with ID 0x2A, and start again.
    rig.wire.latchWords(0xA000, {0x08000101, 0x180186A0, 0x2000002A, 0x28000000, 0x40000000});
    // The input is already on, but nothing happens until register 60 starts the program.
    rig.camera.setInput(0, true);
    EXPECT_TRUE(rig.capture().bytes.empty());
    rig.wire.put(60, {1});
    // The low byte is the trigger ID 0x2A from the program; the top byte is 01 with input 0 on,
    // where the footer test had 02 for input 1.
    EXPECT_EQ(rig.fetch().footer(9), 0x0100002AU);

    rig.camera.setInput(0, false);
    EXPECT_TRUE(rig.capture().bytes.empty());
    rig.camera.setInput(0, true);
    // The program waits 0x186A0 = 100000 us in each of its two rounds, so the second frame is
    // stamped 200000.
    EXPECT_EQ(rig.fetch().footer(12), 200000U);
}

}  // namespace
}  // namespace ox::test
