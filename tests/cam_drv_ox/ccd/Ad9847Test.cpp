/*
 * Checks the register traffic of the chip class through a recording serial interface. A setter
 * marks its group as pending and returns whether it did so; update_chip then turns the pending
 * groups into register writes and clears them. A test that wants to see a single change therefore
 * calls update_chip first, which flushes the defaults a fresh chip still owes. Operation modes and
 * the start sequence write without waiting for update_chip.
 */
#include <gmock/gmock.h>

#include <cstdarg>
#include <map>
#include <vector>

#include "cam_drv_ox/ccd/Ad9847.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using RegisterValue = std::pair<std::uint32_t, std::uint32_t>;

// Reverses the eight bits of a byte, so bit 0 becomes bit 7. For 0x05, bits 0 and 2 give 0x80 |
// 0x20 = 0xA0. Applying it twice gives the byte back.
std::uint32_t mirrored(std::uint32_t byte) {
    std::uint32_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((byte & (1u << bit)) != 0) {
            result |= 0x80u >> bit;
        }
    }
    return result;
}

// Takes the serial words apart as the chip does: both bytes arrive least significant bit first.
struct Wire : CAfeSpiInterface {
    // The low byte of the word carries the register number and the next byte its value. The vector
    // keeps the order and repeats of the writes, while the map holds just the last value per
    // register. Returning 0 lets the chip class see a successful transfer.
    std::uint32_t spi_write(std::uint32_t word) override {
        written.emplace_back(mirrored(word & 0xFF), mirrored(word >> 8 & 0xFF));
        registers[written.back().first] = written.back().second;
        return 0;
    }
    void afe_log(std::uint32_t, const char*, ...) override {}

    // A 10-bit value across two registers.
    std::uint32_t wide(std::uint32_t reg) { return registers[reg] | registers[reg + 1] << 6; }

    std::vector<RegisterValue> written;
    std::map<std::uint32_t, std::uint32_t> registers;
};

struct Ad9847 : testing::Test {
    // Declared before the chip, which takes its address, so it is built first and destroyed last.
    Wire wire;
    CAd9847 chip{&wire, false};
};

TEST_F(Ad9847, AFreshChipSendsEveryGroupAtItsDefault) {
    // One bit per group: all eight are due before anything has been sent.
    EXPECT_EQ(chip.pending_groups(), 0xFFu);
    EXPECT_EQ(chip.update_chip(), 0u);
    EXPECT_THAT(wire.written, ElementsAre(RegisterValue{2, 5}, RegisterValue{3, 5},  // gain code 325
                                          RegisterValue{6, 0}, RegisterValue{4, 0}, RegisterValue{5, 0},
                                          RegisterValue{0, 4}, RegisterValue{1, 0},  // manual offset
                                          RegisterValue{230, 0}, RegisterValue{231, 0}, RegisterValue{237, 0},
                                          RegisterValue{238, 0}, RegisterValue{240, 0}, RegisterValue{241, 0},
                                          RegisterValue{27, 0}, RegisterValue{232, 0}, RegisterValue{233, 0},
                                          RegisterValue{234, 0}, RegisterValue{235, 0}, RegisterValue{239, 0}));
    EXPECT_EQ(chip.pending_groups(), 0u);
    EXPECT_EQ(chip.update_chip(), 1u);  // nothing left
}

TEST_F(Ad9847, GainCodesFollowBothCurves) {
    // 20 log10((658 + c) / (658 - c)) - 0.4 below 18.44 dB of chip gain, steps of 0.0354 dB above; chip gain is 9 dB
    // more than the request.
    const std::pair<double, std::uint32_t> cases[] = {{-12.0, 16}, {-9.0, 16},   {0.0, 325},  {9.43, 523},
                                                      {12.0, 595}, {27.0, 1019}, {40.0, 1019}};
    // Requests beyond the ends get the codes of the ends, 16 and 1019. 9.43 dB makes 18.43 dB of
    // chip gain, just under the change of curve, and 12 dB makes 21 dB, which is on the straight
    // part.
    for (const auto& [gain, code] : cases) {
        chip.update_chip();
        // Without this a code left from the previous case could pass for a new one. A register
        // that is not sent now reads as 0, so the cases that share a code also prove that it was
        // sent again.
        wire.registers.clear();
        chip.set_gain(gain);
        chip.update_chip();
        EXPECT_EQ(wire.wide(2), code) << gain << " dB";
    }
}

TEST_F(Ad9847, SettersMarkOnlyChanges) {
    chip.update_chip();
    EXPECT_EQ(chip.set_gain(3.0), 1);
    chip.update_chip();
    EXPECT_EQ(chip.set_gain(3.0), 0);
    EXPECT_EQ(chip.pending_groups(), 0u);
    // Forcing makes a setter mark its group even when the value is the same.
    chip.set_force_update(true);
    EXPECT_EQ(chip.set_gain(3.0), 1);
    chip.set_force_update(false);
    chip.update_chip();

    chip.set_rg_pos(5, 7);
    chip.update_chip();
    wire.written.clear();
    // One of the two positions differs, which is enough to mark the group.
    EXPECT_EQ(chip.set_rg_pos(5, 5), 1);
    chip.update_chip();
    EXPECT_EQ(wire.written.size(), 7u);  // the whole edge group
    EXPECT_EQ(chip.set_aux_value(1.0, 8), 0);

    // What was stored reads back as it was given.
    chip.set_offset(12.5);
    chip.set_offset_mode(1);
    EXPECT_DOUBLE_EQ(chip.get_gain(), 3.0);
    EXPECT_DOUBLE_EQ(chip.get_offset(), 12.5);
    EXPECT_EQ(chip.get_offset_mode(), 1u);
}

TEST_F(Ad9847, OperationModesHoldOrReleaseTheChip) {
    // The eight default groups are still pending here, yet just these three registers are written:
    // a mode change does not send them along.
    EXPECT_EQ(chip.set_operation_mode(0), 0u);
    EXPECT_THAT(wire.written, ElementsAre(RegisterValue{38, 1}, RegisterValue{32, 53}, RegisterValue{15, 4}));
    wire.written.clear();
    EXPECT_EQ(chip.set_operation_mode(1), 0u);
    EXPECT_THAT(wire.written, ElementsAre(RegisterValue{38, 0}));
    wire.written.clear();
    // An unknown mode is answered with all bits set and leaves the chip untouched.
    EXPECT_EQ(chip.set_operation_mode(2), 0xFFFFFFFFu);
    EXPECT_TRUE(wire.written.empty());
}

TEST_F(Ad9847, OffsetIsLimitedAndEdgesAreCodedByQuadrant) {
    chip.update_chip();
    // The offset is limited to 0 to 256 and sent across registers 4 and 5, so 256 arrives as 0 and
    // 4, since 4 << 6 is 256.
    chip.set_offset(300.7);
    chip.update_chip();
    EXPECT_EQ(wire.wide(4), 256u);
    chip.set_offset(-3.2);
    chip.update_chip();
    EXPECT_EQ(wire.wide(4), 0u);

    // Each quadrant holds 12 positions but starts at a multiple of 16: code = position / 12 * 16 +
    // position % 12. Position 23 gives 16 + 11 = 27, and 47 gives 48 + 11 = 59.
    const std::pair<std::uint32_t, std::uint32_t> edges[] = {{11, 11}, {12, 16}, {23, 27}, {36, 48}, {47, 59}};
    for (const auto& [position, code] : edges) {
        chip.set_sr_pos(position);
        chip.update_chip();
        EXPECT_EQ(wire.registers[240], code) << position;
    }
}

TEST_F(Ad9847, GroupsWithoutRegistersAreClearedSilently) {
    chip.update_chip();
    wire.written.clear();
    chip.set_aux_value(2.0, 3);
    chip.set_aux_word(7);
    chip.set_aux_pos(9);
    EXPECT_EQ(chip.update_chip(), 0u);
    // The auxiliary position belongs to the edge group, which is sent whole.
    EXPECT_EQ(wire.written.size(), 7u);
    EXPECT_EQ(chip.pending_groups(), 0u);
}

TEST(Ad9847Init, SendsTheStartSequenceThenEveryGroup) {
    for (const bool option : {false, true}) {
        Wire wire;
        CAd9847 chip(&wire, option);
        // Empties the pending groups, so the 19 registers after the start sequence show that
        // init_chip marks them all again.
        chip.update_chip();
        wire.written.clear();
        chip.init_chip();
        // Stops the test before the range of nine writes below could run past the end.
        ASSERT_GE(wire.written.size(), 9u);
        EXPECT_THAT(std::vector(wire.written.begin(), wire.written.begin() + 9),
                    ElementsAre(RegisterValue{38, 0}, RegisterValue{38, 1}, RegisterValue{32, 53}, RegisterValue{15, 4},
                                RegisterValue{25, 1}, RegisterValue{29, 1}, RegisterValue{166, option ? 1u : 0u},
                                RegisterValue{22, 1}, RegisterValue{25, 0}));
        EXPECT_EQ(wire.written.size(), 9u + 19u);
        EXPECT_EQ(chip.pending_groups(), 0u);
    }
}

}  // namespace
}  // namespace ox::test
