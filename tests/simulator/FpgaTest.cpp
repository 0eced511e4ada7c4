/*
 * Checks the FPGA from loading to register access: when a bitstream counts as loaded, how the
 * latched address pointer moves, and what the RAM test, the inputs, the pulse counter and the
 * motor focus report. Nothing answers on its registers until the load is done, so the later tests
 * begin with loadFpga. Several registers work as pairs in which one write selects what the next
 * read returns, which makes the order of the calls matter.
 */
#include "tests/simulator/Wire.h"

namespace ox::test {
namespace {

TEST(Fpga, IsDoneOnlyAfterPulseWholeBitstreamAndLastClocks) {
    const Bytes file = sim::makeBitFile(40);
    // The bitstream proper is the last 40 bytes of the file, and what precedes it is not sent. The
    // cut copy lacks one byte, which the trailing 0xFF must not make up for.
    const Bytes whole(file.end() - 40, file.end());
    const Bytes cut(whole.begin(), whole.end() - 1);
    const struct {
        bool pulse;
        std::vector<Bytes> pieces;
        bool done;
    } cases[] = {
        {true, {whole, {0xFF}}, true}, {false, {whole, {0xFF}}, false},     {true, {whole}, false},
        {true, {cut, {0xFF}}, false},  {true, {whole, {0}, {0xFF}}, false}, {true, {{0xFF}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        sim::Camera camera;
        Wire wire;
        if (c.pulse) {
            wire.restartFpga();
        }
        for (const Bytes& piece : c.pieces) {
            // The bytes are accepted in full even when the load is bound to fail, so the write
            // result says nothing about success.
            EXPECT_EQ(wire.file->write(piece).bytes, piece.size());
        }
        EXPECT_EQ(wire.isDone(), c.done);
        EXPECT_EQ(wire.get(63), c.done ? 90 : 0xFF);
        EXPECT_EQ(wire.acknowledged(), c.done);
    }
}

TEST(Fpga, LatchedPointerWrapsInItsPageAndALoadOrPowerLossClearsAll) {
    sim::Camera camera;
    Wire wire;
    wire.loadFpga();
    // Offset 0xFC is word 63 of the page. The second word does not go on to 0xA100 but wraps to
    // word 0 of the same page.
    wire.latchWords(0xA0FC, {0x11223344, 0x55667788});
    EXPECT_EQ(camera.hrtcProgram().at(63), 0x11223344U);
    EXPECT_EQ(camera.hrtcProgram().at(0), 0x55667788U);
    EXPECT_EQ(camera.fpgaWord(0xA100), 0U);
    // Moves the pointer to the second byte of word 0. As 0x55667788 is stored low byte first, that
    // byte is 0x77.
    wire.put(50, {0x01});
    EXPECT_EQ(wire.get(48), 0x77);

    wire.out(0xBC);
    EXPECT_TRUE(wire.isDone());
    // Request 0xBC left the FPGA loaded; it is the new load that clears the latched words.
    wire.loadFpga();
    EXPECT_EQ(camera.fpgaWord(0xA000), 0U);
    wire.out(0xBB);
    wire.restartFpga();
    wire.file->write(Bytes{1});
    wire.file->write(Bytes{0xFF});
    EXPECT_FALSE(wire.isDone());
}

TEST(Fpga, ReportsItsRamAndTestsItWhenTold) {
    for (const auto& [type, information] : {std::pair<uint16_t, int>{0x003C, 0}, {0x203C, 0x20}, {0x00BC, 0x80}}) {
        sim::Camera camera({.type = type});
        Wire wire;
        camera.setRamTestOutcome(17);
        wire.loadFpga();
        EXPECT_EQ(wire.get(61), information);
        // Without the 3 written first, the 8 starts no test and register 53 stays 0. After 3 and
        // then 8 the outcome is there to read.
        wire.put(56, {8});
        EXPECT_EQ(wire.get(53), 0);
        wire.put(56, {3});
        wire.put(56, {8});
        EXPECT_EQ(wire.get(53), 0xF0);
        EXPECT_EQ(wire.get(57), 17);
    }
}

TEST(Fpga, InputsAndTheirCounterFollowTheBoardsWiring) {
    const struct {
        uint16_t type;
        uint8_t pins, channel;
    } cases[] = {{0x40BC, 0b0011, 1}, {0x00BC, 0b1101, 2}};
    // Both inputs are driven high on either board, yet the pin register reads differently and
    // input 1 is counted on another channel.
    for (const auto& [type, pins, channel] : cases) {
        sim::Camera camera({.type = type});
        Wire wire;
        wire.loadFpga();
        camera.setInputVoltage(0, 5);
        camera.setInput(1, true);
        EXPECT_EQ(wire.get(59), pins);

        camera.setInputFrequency(1, 12340);
        // The upper bits choose the step: 0xC0 leaves the counter reading 0, 0x40 selects the low
        // byte and 0x10 the high byte. At 12340 Hz they combine to 9 x 256 + 165 = 2469.
        wire.put(46, {static_cast<uint8_t>(0xC0 | channel)});
        EXPECT_EQ(wire.get(46), 0);
        wire.put(46, {static_cast<uint8_t>(0x40 | channel)});
        const int low = wire.get(46);
        wire.put(46, {static_cast<uint8_t>(0x10 | channel)});
        EXPECT_EQ(wire.get(46) * 256 + low, 1234 * 2 + 1);
    }
}

TEST(MotorFocus, MovesWhileItIsPolled) {
    sim::Camera camera({.motorFocus = true});
    Wire wire;
    wire.loadFpga();
    // Sends one command line and returns the answer up to its carriage return, or all 32 bytes if
    // there is none.
    const auto ask = [&](const std::string& line) {
        wire.put(102, {line.begin(), line.end()});
        const Bytes answer = wire.in(0xBF, 32, Wire::i2c(102), 0x2020).value();
        return std::string(answer.begin(), std::ranges::find(answer, '\r'));
    };
    EXPECT_EQ(ask("<08 00000064>\r"), "08");
    // Each poll shows the position and the distance left, in hexadecimal. A move takes two polls:
    // 100 steps appear as 50 done and 50 to go, then as 100 and 0.
    EXPECT_EQ(ask("<10>\r"), "10 080000 00000032 00000032");
    EXPECT_EQ(ask("<10>\r"), "10 000000 00000064 00000000");
    ask("<06 0 0000006E>\r");
    // A relative move of 110 downwards from 100 stands at 45 after one poll with -55 to go, and
    // ends at -10.
    EXPECT_EQ(ask("<10>\r"), "10 080000 0000002D -00000037");
    ask("<10>\r");
    EXPECT_EQ(camera.motorFocusPosition(), -10);
    for (const char* wrong : {"<10>", "10\r", "<>\r", "<08>\r", "<08 xyz>\r", "<77>\r"}) {
        EXPECT_EQ(ask(wrong), "ERROR") << wrong;
    }
}

}  // namespace
}  // namespace ox::test
