/*
 * Computes frames for a sensor whose skipping shortens the readout as well as the picture.
 * axisOf() reduces each direction first, and readout() then derives the row time from the reduced
 * width, and exposure and period from the row time, so the order of these steps matters. Stored
 * values come through RegisterChip, with writeRegister() protecting the version; the FPGA supplies
 * the pixel clock and the trigger's polarity.
 */
#include "simulator/sensors/Mt9p031.h"

#include <algorithm>

#include "simulator/board/Fpga.h"

namespace ox::sim {
namespace {

enum Register : uint16_t {
    kChipVersion = 0x00,
    kRowStart = 0x01,
    kColumnStart = 0x02,
    kRowSize = 0x03,     // less one
    kColumnSize = 0x04,  // less one
    kHorizontalBlanking = 0x05,
    kVerticalBlanking = 0x06,
    kShutterUpper = 0x08,
    kShutterLower = 0x09,
    kShutterDelay = 0x0C,
    kReadMode1 = 0x1E,
    kReadMode2 = 0x20,
    kRowAddressMode = 0x22,
    kColumnAddressMode = 0x23,
    kGlobalGain = 0x35,
    kBlackLevelTarget = 0x49,
};

constexpr int kFirstRow = 54;
constexpr int kFirstColumn = 16;

enum ReadMode1 : uint16_t { kSnapshot = 0x0100 };
enum ReadMode2 : uint16_t { kBlackLevelCalibration = 0x0040, kMirrorColumns = 0x4000, kMirrorRows = 0x8000 };
// An address mode: how many more pixels each one skips, and how many more it bins.
enum AddressMode : uint16_t { kSkip = 0x07, kBin = 0x30 };

// A row takes two pixel clocks per two columns and per blanking clock, at least its fixed part.
constexpr int kResetClocks = 1444;

enum GainBits : uint16_t { kAnalog = 0x3F, kMultiplier = 0x40, kDigital = 0x7F00 };
// The raw gain that readout() reports as 1; the register value 0x11 produces it.
constexpr double kDefaultGain = 17 / 8.0;

// The FPGA passes the trigger on inverted if so told.
constexpr uint8_t kTriggerInverted = 0x08;

// The skip field alone sets the step, and bin bits only mark the pixels as averaged: a field of 1
// turns 2592 into 1296. The added one keeps the divisor above zero.
Axis axisOf(int start, int size, uint16_t mode, bool reversed) {
    const int step = (mode & kSkip) + 1;
    return {.start = start, .size = size / step, .step = step, .averaged = (mode & kBin) != 0, .reversed = reversed};
}

// Eighths in the low six bits, an optional doubling, then a digital part that adds eighths: 0x0148
// is 1 * 2 * 1.125 = 2.25.
double gainOf(uint16_t value) {
    const double analog = (value & kAnalog) / 8.0 * ((value & kMultiplier) != 0 ? 2 : 1);
    return analog * (1 + ((value & kDigital) >> 8) / 8.0);
}

}  // namespace

// Starts free running with black-level calibration on, so readout() leaves the offset alone until
// bit 0x0040 is cleared. The gain value 0x0008 is a raw 1, reported as about 0.47.
Mt9p031::Mt9p031(BoardType, const Bench& bench)
    : RegisterChip({.address = 186, .array = {2592, 1944}, .numberBytes = 1, .valueBytes = 2},
                   {{kChipVersion, 0x1801},
                    {kRowStart, kFirstRow},
                    {kColumnStart, kFirstColumn},
                    {kRowSize, 1943},
                    {kColumnSize, 2591},
                    {kVerticalBlanking, 25},
                    {kShutterLower, 1943},
                    {kReadMode1, 0x4006},
                    {kReadMode2, 0x0040},
                    {kGlobalGain, 0x0008},
                    {kBlackLevelTarget, 0x00A8}},
                   bench) {}

void Mt9p031::writeRegister(uint16_t number, uint16_t value) {
    // Writes to the version are dropped.
    if (number != kChipVersion) {
        store(number, value);
    }
}

std::optional<Readout> Mt9p031::readout(const Fpga& fpga) {
    const uint16_t mode2 = registerValue(kReadMode2);
    const uint16_t rowMode = registerValue(kRowAddressMode);
    const int rows = registerValue(kRowSize) + 1;
    const int columns = registerValue(kColumnSize) + 1;

    Readout readout;
    readout.columns = axisOf(registerValue(kColumnStart) - kFirstColumn, columns, registerValue(kColumnAddressMode),
                             (mode2 & kMirrorColumns) != 0);
    readout.rows = axisOf(registerValue(kRowStart) - kFirstRow, rows, rowMode, (mode2 & kMirrorRows) != 0);

    const double clock_us = 1 / fpga.pixelClock_MHz();
    const int binnedRows = (rowMode & kBin) >> 4;
    // The minimum grows with row binning: a bin field of 0, 1 or 3 gives 486, 832 or 1524, doubled
    // into clocks. Without blanking, 1296 columns need 648, so the width decides at field 0 and
    // the minimum at field 1.
    const int rowClocks =
        2 * std::max(readout.columns.size / 2 + registerValue(kHorizontalBlanking), 140 + 346 * (binnedRows + 1));
    const double row_us = rowClocks * clock_us;
    // The upper register counts blocks of 65536 rows.
    const int shutterRows = registerValue(kShutterUpper) << 16 | registerValue(kShutterLower);
    readout.exposure_us =
        std::max(shutterRows * row_us - (kResetClocks + 2 * registerValue(kShutterDelay)) * clock_us, 0.0);
    readout.gain = gainOf(registerValue(kGlobalGain)) / kDefaultGain;
    // The target shifts the picture only while calibration is off.
    if ((mode2 & kBlackLevelCalibration) == 0) {
        readout.offset = registerValue(kBlackLevelTarget);
    }

    // Takes the reduced row count, so skipping rows raises the frame rate.
    const double frame_us = (readout.rows.size + registerValue(kVerticalBlanking)) * row_us;
    const bool snapshot = (registerValue(kReadMode1) & kSnapshot) != 0;
    // In snapshot mode exposure and readout follow each other; otherwise they overlap and the
    // slower one sets the period.
    readout.period_us = snapshot ? frame_us + readout.exposure_us : std::max(frame_us, readout.exposure_us);
    if (snapshot) {
        readout.trigger = (fpga.sensorMode() & kTriggerInverted) != 0 ? Trigger::LowLevel : Trigger::HighLevel;
    }
    return readout;
}

}  // namespace ox::sim
