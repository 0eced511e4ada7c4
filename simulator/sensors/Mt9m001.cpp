/*
 * Computes frames from 16-bit registers that count time in rows. The constructor gives
 * RegisterChip the starting values, writeRegister() guards the version, and readout() works out
 * the row time first, because exposure and period are multiples of it. Gain and trigger go through
 * two helpers, analogGain() and triggerOf(), the latter fed by the FPGA's sensor mode.
 */
#include "simulator/sensors/Mt9m001.h"

#include <algorithm>

#include "simulator/board/Fpga.h"

namespace ox::sim {
namespace {

enum Register : uint16_t {
    kChipVersion = 0x00,
    kRowStart = 0x01,
    kColumnStart = 0x02,
    kWindowHeight = 0x03,  // less one
    kWindowWidth = 0x04,   // less one
    kHorizontalBlanking = 0x05,
    kVerticalBlanking = 0x06,
    kShutterRows = 0x09,
    kReadOptions1 = 0x1E,
    kReadOptions2 = 0x20,
    kGain = 0x35,
    kOffsetControl = 0x62,
    kFirstChannelOffset = 0x60,
};

// The first active pixel of the array.
constexpr int kFirstRow = 12;
// Window registers count from the array's corner, so readout() subtracts this to make column 0 the
// first active one.
constexpr int kFirstColumn = 20;

enum ReadOptions1 : uint16_t { kSnapshot = 0x0100 };
enum ReadOptions2 : uint16_t {
    kSkipColumns = 0x0008,
    kSkipRows = 0x0010,
    kMirrorColumns = 0x4000,
    kMirrorRows = 0x8000
};
enum OffsetControl : uint16_t { kManualOffsets = 0x0001 };

// A row lasts its width, at least 316 pixels, its blanking and a fixed part.
constexpr int kShortestRow = 316;
constexpr int kRowOverhead = 225;
// Clocks taken off the exposure, whatever the number of shutter rows.
constexpr int kResetOverhead = 180;

// The gain register: a code in six bits, and two range bits that scale it.
enum GainBits : uint16_t { kGainCode = 0x3F, kGainRange = 0x60, kMiddleRange = 0x40, kHighRange = 0x60 };
// What the chip's default code amounts to: the chart is drawn for it.
constexpr double kDefaultGain = 2.625;

// The trigger input as the FPGA passes it on: level or edge, high or low.
enum TriggerBits : uint8_t { kTriggerLevel = 0x20, kTriggerHigh = 0x08 };

// The low range runs in eighths up to 7.875, the middle one in quarters up to 15.75, and the high
// one in whole steps from 8 to 71. A range field of 0x20 counts as low.
double analogGain(uint16_t value) {
    const int code = value & kGainCode;
    switch (value & kGainRange) {
        case kHighRange:
            return code + 8.0;
        case kMiddleRange:
            return code * 0.25;
        default:
            return code * 0.125;
    }
}

// The two bits are independent: 0x28 is a high level, 0x20 a low level, 0x08 a rising edge and 0 a
// falling one.
Trigger triggerOf(uint8_t sensorMode) {
    const bool high = (sensorMode & kTriggerHigh) != 0;
    if ((sensorMode & kTriggerLevel) != 0) {
        return high ? Trigger::HighLevel : Trigger::LowLevel;
    }
    return high ? Trigger::RisingEdge : Trigger::FallingEdge;
}

}  // namespace

// The starting shutter of 1049 rows equals 1024 rows plus 25 of blanking, one whole frame. The
// gain 0x15 is 21 eighths, or 2.625, which readout() reports as 1. Snapshot, skipping, mirroring
// and manual offsets all start switched off.
Mt9m001::Mt9m001(BoardType, const Bench& bench)
    : RegisterChip({.address = 186, .array = {1280, 1024}, .numberBytes = 1, .valueBytes = 2},
                   {{kChipVersion, 0x8431},
                    {kRowStart, kFirstRow},
                    {kColumnStart, kFirstColumn},
                    {kWindowHeight, 1023},
                    {kWindowWidth, 1279},
                    {kHorizontalBlanking, 9},
                    {kVerticalBlanking, 25},
                    {kShutterRows, 1049},
                    {kReadOptions1, 0x8000},
                    {kReadOptions2, 0x1104},
                    {kGain, 0x15},
                    {kOffsetControl, 0x0498}},
                   bench) {}

void Mt9m001::writeRegister(uint16_t number, uint16_t value) {
    // The version cannot be overwritten.
    if (number != kChipVersion) {
        store(number, value);
    }
}

std::optional<Readout> Mt9m001::readout(const Fpga& fpga) {
    const uint16_t options = registerValue(kReadOptions2);
    const int columnStep = (options & kSkipColumns) != 0 ? 2 : 1;
    const int rowStep = (options & kSkipRows) != 0 ? 2 : 1;
    // Stored less one, so even a register of 0 leaves one column and the sizes never reach zero
    // before skipping.
    const int columns = registerValue(kWindowWidth) + 1;
    const int rows = registerValue(kWindowHeight) + 1;

    Readout readout;
    // Skipping halves the number of columns delivered, but the start remains in array pixels.
    readout.columns = {.start = registerValue(kColumnStart) - kFirstColumn,
                       .size = columns / columnStep,
                       .step = columnStep,
                       .averaged = false,
                       .reversed = (options & kMirrorColumns) != 0};
    readout.rows = {.start = registerValue(kRowStart) - kFirstRow,
                    .size = rows / rowStep,
                    .step = rowStep,
                    .averaged = false,
                    .reversed = (options & kMirrorRows) != 0};

    const double clock_us = 1 / fpga.pixelClock_MHz();
    // Uses the width before skipping, so skipped columns do not shorten the row. The starting
    // values give 1280 + 9 + 225 = 1514 clocks; a width of 100 is raised to 316 and gives 550.
    const double row_us =
        (std::max(columns, kShortestRow) + registerValue(kHorizontalBlanking) + kRowOverhead) * clock_us;
    // With a shutter of zero rows the overhead would make the time negative, so it is held at 0.
    readout.exposure_us = std::max(registerValue(kShutterRows) * row_us - kResetOverhead * clock_us, 0.0);
    readout.gain = analogGain(registerValue(kGain)) / kDefaultGain;
    if ((registerValue(kOffsetControl) & kManualOffsets) != 0) {
        // The register is signed: 0xFFFF means -1. While manual offsets are off, the readout's own
        // default stands.
        readout.offset = static_cast<int16_t>(registerValue(kFirstChannelOffset));
    }

    // Counts rows before skipping, as the row time does with columns.
    const double frame_us = (rows + registerValue(kVerticalBlanking)) * row_us;
    const bool snapshot = (registerValue(kReadOptions1) & kSnapshot) != 0;
    // Snapshots expose first and read afterwards, so the times add up; otherwise exposure overlaps
    // the readout and the longer of the two governs.
    readout.period_us = snapshot ? frame_us + readout.exposure_us : std::max(frame_us, readout.exposure_us);
    if (snapshot) {
        readout.trigger = triggerOf(fpga.sensorMode());
    }
    return readout;
}

}  // namespace ox::sim
