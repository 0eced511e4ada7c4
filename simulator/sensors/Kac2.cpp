/*
 * Computes a frame's window, exposure, gain, offset, period and trigger from one-byte registers.
 * The constructor hands RegisterChip the bus format and starting values, writeRegister() decides
 * what may be stored, and readout() derives its result from the register values and the FPGA's
 * pixel clock. It keeps no results between calls, so a register change shows in the next readout.
 */
#include "simulator/sensors/Kac2.h"

#include <algorithm>
#include <cmath>

#include "simulator/board/Fpga.h"

namespace ox::sim {
namespace {

enum Register : uint16_t {
    kIdentity = 0,
    kGainRange = 9,
    kRowReadout = 17,
    kColumnReadout = 19,
    kIntegrationMode = 21,
    kRowStart = 25,  // eighths, then the remainders of start and end
    kRowEnd = 26,
    kRowRemainders = 27,
    kColumnStart = 28,
    kColumnEnd = 29,
    kColumnRemainders = 30,
    kIntegrationHigh = 32,
    kIntegrationLow = 33,
    kRowCountHigh = 36,
    kRowCountLow = 37,
    kTriggerControl = 48,
    kFrameRowsHigh = 49,
    kFrameRowsLow = 50,
    kOffsetControl = 64,
    kGreenRedGain = 66,
    kTriggerPolarity = 83,
    kOffset = 131,
};

constexpr int kFirstRow = 4;
constexpr int kFirstColumn = 4;
// Compared with the whole register; other values read each row or column singly.
constexpr uint16_t kBinnedReadout = 7;
constexpr uint16_t kPartialIntegration = 8;
constexpr uint16_t kManualOffset = 8;
constexpr uint16_t kHighGainRange = 14;
constexpr double kHighGain_dB = 16.0;
constexpr double kGainStep_dB = 0.125;

// Rows last their width and a fixed part, longer when the whole frame integrates at once.
constexpr int kFullRowTail = 174;
constexpr int kPartialRowTail = 140;

// kTriggered covers two bits, and readout() takes either of them as triggered operation.
enum TriggerControl : uint16_t { kTriggered = 0x28, kEdge = 0x10 };
enum TriggerPolarity : uint16_t { kRisingOrHigh = 0x04 };

}  // namespace

// The starting window is the full array: rows run from 0 * 8 + 4 to 128 * 8 + 3 = 1027, which is
// 1024 rows, and columns from 4 to 160 * 8 + 3 = 1283, which is 1280.
Kac2::Kac2(BoardType, const Bench& bench)
    : RegisterChip({.address = 170, .array = {1280, 1024}, .numberBytes = 1, .valueBytes = 1},
                   {{kIdentity, 'H'},
                    {kGainRange, 6},
                    {kRowReadout, 4},
                    {kColumnReadout, 4},
                    {kRowStart, 0},
                    {kRowEnd, 128},
                    {kRowRemainders, 35},
                    {kColumnStart, 0},
                    {kColumnEnd, 160},
                    {kColumnRemainders, 35},
                    {kRowCountHigh, 8},
                    {kFrameRowsHigh, 8},
                    {kTriggerPolarity, 9}},
                   bench) {}

void Kac2::writeRegister(uint16_t number, uint16_t value) {
    // The identity keeps its starting value; writes to it are dropped.
    if (number != kIdentity) {
        store(number, value);
    }
}

std::optional<Readout> Kac2::readout(const Fpga& fpga) {
    const auto pair = [this](uint16_t high, uint16_t low) {
        // The low register contributes seven bits, so 8 and 5 make 8 * 128 + 5 = 1029.
        return registerValue(high) << 7 | (registerValue(low) & 0x7F);
    };
    // One register holds both remainders, the start's in bits 3 to 5 and the end's in bits 0 to 2.
    // With 10 in the start register and remainders of 0x3B, the start is 80 + 4 = 84.
    const int columnStart = registerValue(kColumnStart) * 8 + (registerValue(kColumnRemainders) >> 3 & 4);
    const int columnEnd = registerValue(kColumnEnd) * 8 + (registerValue(kColumnRemainders) & 7);
    const int rowStart = registerValue(kRowStart) * 8 + (registerValue(kRowRemainders) >> 3 & 7);
    const int rowEnd = registerValue(kRowEnd) * 8 + (registerValue(kRowRemainders) & 7);
    const int columnStep = registerValue(kColumnReadout) == kBinnedReadout ? 2 : 1;
    const int rowStep = registerValue(kRowReadout) == kBinnedReadout ? 2 : 1;

    Readout readout;
    // Bounds are inclusive, hence the added one. Binning halves the size, while the start stays in
    // unbinned pixels, counted from the first active one.
    readout.columns = {
        .start = columnStart - kFirstColumn, .size = (columnEnd - columnStart + 1) / columnStep, .step = columnStep};
    readout.rows = {.start = rowStart - kFirstRow, .size = (rowEnd - rowStart + 1) / rowStep, .step = rowStep};

    const double clock_us = 1 / fpga.pixelClock_MHz();
    // The size is already divided by the step, so binned columns shorten the row: 640 + 174 clocks
    // instead of 1280 + 174.
    const double fullRow_us = (readout.columns.size + kFullRowTail) * clock_us;
    const double partialRow_us = (readout.columns.size + kPartialRowTail) * clock_us;
    const uint16_t trigger = registerValue(kTriggerControl);
    const int integration = pair(kIntegrationHigh, kIntegrationLow);
    if ((trigger & kTriggered) != 0) {
        // Triggered exposure has its own row count, 8 * 128 = 1024 rows at the start; the
        // free-running count and the integration registers play no part in it.
        readout.exposure_us = pair(kFrameRowsHigh, kFrameRowsLow) * fullRow_us;
    } else if ((registerValue(kIntegrationMode) & kPartialIntegration) != 0) {
        readout.exposure_us = (pair(kRowCountHigh, kRowCountLow) + integration + 1) * fullRow_us;
    } else {
        readout.exposure_us = (pair(kRowCountHigh, kRowCountLow) + integration) * partialRow_us;
    }
    // Eighths of a decibel, plus 16 dB in the high range: a code of 16 gives 2 dB, or 18 dB in
    // that range, a factor of about 7.9.
    const double gain_dB = (registerValue(kGreenRedGain) & 0xFF) * kGainStep_dB +
                           (registerValue(kGainRange) == kHighGainRange ? kHighGain_dB : 0.0);
    readout.gain = std::pow(10.0, gain_dB / 20);
    if (registerValue(kOffsetControl) == kManualOffset) {
        const uint16_t offset = registerValue(kOffset);
        // Sign and magnitude, not two's complement: 0x85 is -5. In other offset modes the
        // readout's offset is left alone.
        readout.offset = (offset & 0x80) != 0 ? -(offset & 0x7F) : offset & 0x7F;
    }

    const double frame_us = readout.rows.size * fullRow_us;
    // A triggered frame exposes and then reads, so the times add up. Free running overlaps them,
    // and the longer one sets the pace.
    readout.period_us =
        (trigger & kTriggered) != 0 ? frame_us + readout.exposure_us : std::max(frame_us, readout.exposure_us);
    if ((trigger & kTriggered) != 0) {
        const bool high = (registerValue(kTriggerPolarity) & kRisingOrHigh) != 0;
        if ((trigger & kEdge) != 0) {
            readout.trigger = high ? Trigger::RisingEdge : Trigger::FallingEdge;
        } else {
            readout.trigger = high ? Trigger::HighLevel : Trigger::LowLevel;
        }
    }
    return readout;
}

}  // namespace ox::sim
