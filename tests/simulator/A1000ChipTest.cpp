#include "tests/simulator/Wire.h"

namespace ox::test {
namespace {

// A chip with 16-bit register numbers at I2C address 0x20, on a configured board.
struct WideChip {
    explicit WideChip(uint16_t type) : camera({.type = type}) { wire.loadFpga(); }

    void set(uint16_t number, int value) {
        EXPECT_EQ(
            wire.out(0xB8, Wire::i2c(0x20), number, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}),
            Error::None);
    }
    // One byte at a time, as the driver reads: the high byte at the register's number, the low one after it.
    int get(uint16_t number) {
        const int high = wire.in(0xB8, 1, Wire::i2c(0x21), number).value().at(0);
        return high * 256 + wire.in(0xB8, 1, Wire::i2c(0x21), number + 1).value().at(0);
    }

    sim::Camera camera;
    Wire wire;
};

TEST(A1000Chip, AnswersItsIdentityAndRevision) {
    const struct {
        uint16_t type;
        int version, revision;
    } cases[] = {{0x407C, 0x2400, 0x31}, {0x00FD, 0x2400, 0x31}, {0x40EC, 0x2401, 0x21}, {0x40CC, 0x2C01, 0}};
    for (const auto& each : cases) {
        WideChip chip(each.type);
        EXPECT_EQ(chip.get(0x3000), each.version);
        chip.set(0x3000, 0x1111);
        EXPECT_EQ(chip.get(0x3000), each.version);
        if (each.version != 0x2C01) {
            EXPECT_EQ(chip.wire.in(0xB8, 1, Wire::i2c(0x21), 0x300E).value().at(0), each.revision);
        }
    }
    WideChip chip(0x407C);
    chip.camera.forceSensorRegister(0x300E, 0x2200);
    EXPECT_EQ(chip.get(0x300E), 0x2200);
}

TEST(A1000Chip, ReadsItsTemperatureOnceTheSensorIsOn) {
    WideChip chip(0x407C);
    chip.camera.setTemperature(62.5);
    EXPECT_EQ(chip.get(0x30B2), 0);
    chip.set(0x30B4, 0x11);
    const double at70 = chip.get(0x30C6);
    const double at55 = chip.get(0x30C8);
    EXPECT_NEAR(55.0 + (chip.get(0x30B2) - at55) * 15.0 / (at70 - at55), 62.5, 0.2);
}

TEST(A1000Chip, LargeSensorReportsItsLineLength) {
    WideChip chip(0x40CC);
    chip.set(0x0342, 1234);
    EXPECT_EQ(chip.get(0x300C), 1234);
    chip.set(0x300C, 2000);
    EXPECT_EQ(chip.get(0x0342), 2000);
}

}  // namespace
}  // namespace ox::test
