/*
 * Moves a simulated communication failure through every transfer of a sensor update, for three
 * CMOS drivers. Each round applies the same changes, lets the fake camera fail after a growing
 * number of transfers, repeats the update and compares registers and FPGA memory with a board that
 * was never disturbed. Undoing the changes between rounds gives the next update work to do again.
 */
#include <gmock/gmock.h>

#include "cam_drv_ox/cmos/SensorKAC2.h"
#include "cam_drv_ox/cmos/SensorMT9M001.h"
#include "cam_drv_ox/cmos/SensorMT9P031.h"
#include "foundation/Error.h"
#include "tests/cam_drv_ox/cmos/CmosBoard.h"

namespace ox::test {
namespace {

template <class Sensor>
using Board = CmosBoard<Sensor>;

template <class Sensor>
void change(Board<Sensor>& board) {
    board.sensor.set_trigger(TriggerMode::OnLowLevel);
    board.sensor.set_clock(12000);
    board.sensor.set_gain(6.0);
    board.sensor.set_offset(7, 20);
    board.sensor.set_bit_depth(10);
    SensorWindow window{16, 24, 320, 200};
    board.sensor.set_window(window);
}

template <class Sensor>
void undo(Board<Sensor>& board) {
    board.sensor.set_trigger(TriggerMode::Continuous);
    board.sensor.set_gain(0.0);
    board.sensor.set_offset(0, 0);
    board.sensor.set_bit_depth(8);
    board.sensor.reinit(SensorColorMode::Grey);
}

// Whichever transfer fails, the update reports it, and the next one leaves the board as an undisturbed one.
template <class Sensor>
void recoversFromAFailureAtAnyTransfer(const ChipBoard& chip) {
    Board<Sensor> undisturbed(chip);
    change(undisturbed);
    undisturbed.sensor.update_sensor();

    Board<Sensor> board(chip);
    // The loop ends once an update finishes with its failure still pending, which means the count
    // has passed the last transfer.
    for (int transfers = 0; !board.camera.failurePending(); ++transfers) {
        SCOPED_TRACE(transfers);
        change(board);
        board.camera.failAfter(transfers);
        try {
            board.sensor.update_sensor();
            ASSERT_TRUE(board.camera.failurePending()) << "the failure was swallowed";
            // Guards against a loop that ends early because the update sent almost nothing.
            EXPECT_GT(transfers, 10);
        } catch (const EoxUSB&) {
            // No setting is repeated here, so the driver itself must remember which changes did
            // not arrive.
            board.sensor.update_sensor();
            ASSERT_EQ(board.camera.registers, undisturbed.camera.registers);
            ASSERT_EQ(board.camera.fpgaMemory, undisturbed.camera.fpgaMemory);
            undo(board);
        }
    }
}

TEST(CmosDrivers, RecoverFromAFailureAtAnyTransfer) {
    recoversFromAFailureAtAnyTransfer<CSensorMT9M001>({0x40AC, 186, 0x8431, false});
    recoversFromAFailureAtAnyTransfer<CSensorMT9P031>({0x40DC, 186, 0x1801, false});
    recoversFromAFailureAtAnyTransfer<CSensorKAC2>({0x00A8, 170, 'H', true});
}

}  // namespace
}  // namespace ox::test
