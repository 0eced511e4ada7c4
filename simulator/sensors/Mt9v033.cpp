/*
 * Computes frames for a sensor that can choose its own exposure and gain. readout() checks that
 * the chip is running, builds the window, and lets setExposureAndGain() fill in exposure and gain
 * before it works out the period, which depends on the exposure. The values chosen go back into
 * the current-rows and current-gain registers, so reading a frame changes the state the host sees.
 * readRegister() keeps state too: half of the last value read.
 */
#include "simulator/sensors/Mt9v033.h"

#include <algorithm>

#include "simulator/board/Fpga.h"
#include "simulator/optics/Chart.h"

namespace ox::sim {
namespace {

enum Register : uint16_t {
    kChipVersion = 0x00,
    kColumnStart = 0x01,
    kRowStart = 0x02,
    kWindowHeight = 0x03,
    kWindowWidth = 0x04,
    kHorizontalBlanking = 0x05,
    kVerticalBlanking = 0x06,
    kChipControl = 0x07,
    kShutterRows = 0x0B,
    kReadMode = 0x0D,
    kAnalogGain = 0x35,
    kBlackLevelMode = 0x47,
    kManualOffset = 0x48,
    kAutoTarget = 0xA5,  // in 64ths of the range
    kAutoMostGain = 0xAB,
    kAutoFewestRows = 0xAC,
    kAutoMostRows = 0xAD,
    kAutoEnable = 0xAF,
    kCurrentGain = 0xBA,
    kCurrentRows = 0xBB,
    kShutterClocks = 0xD5,
    kLowByte = 0xF0,
};

constexpr int kFirstColumn = 1;
constexpr int kFirstRow = 5;
constexpr int kUnityGainCode = 16;

enum ChipControl : uint16_t { kMaster = 0x08, kSnapshot = 0x10, kOutputEnable = 0x80, kOverlapped = 0x100 };
enum ReadMode : uint16_t { kFlipRows = 0x10, kFlipColumns = 0x20 };
enum AutoEnable : uint16_t { kAutoExposure = 0x01, kAutoGain = 0x02 };
constexpr uint16_t kManualBlackLevel = 0x01;
constexpr uint8_t kTriggerInverted = 0x08;  // in the FPGA's sensor mode

// Raises the upper bound to the lower one if the registers have them crossed, since std::clamp is
// undefined for such bounds; the lower bound then wins. Fractions are cut off.
int limited(double value, int least, int most) {
    return static_cast<int>(std::clamp<double>(value, least, std::max(least, most)));
}

}  // namespace

// The generation changes only the reported version. The chip starts as a running master with its
// output on, so it delivers frames without any register being written.
Mt9v033::Mt9v033(BoardType type, const Bench& bench)
    : RegisterChip({.address = 144, .array = {752, 480}, .numberBytes = 1, .valueBytes = 2},
                   {{kChipVersion, type.isSecondGeneration() ? 0x1324 : 0x1313},
                    {kColumnStart, kFirstColumn},
                    {kRowStart, kFirstRow},
                    {kWindowHeight, 480},
                    {kWindowWidth, 752},
                    {kHorizontalBlanking, 61},
                    {kVerticalBlanking, 45},
                    {kChipControl, kMaster | kOutputEnable | kOverlapped},
                    {kShutterRows, 480},
                    {kAnalogGain, kUnityGainCode},
                    {kCurrentGain, kUnityGainCode},
                    {kCurrentRows, 480}},
                   bench) {}

void Mt9v033::writeRegister(uint16_t number, uint16_t value) {
    // The current values are read-only from the bus; setExposureAndGain() updates them through
    // store(), which bypasses this check.
    if (number != kChipVersion && number != kCurrentGain && number != kCurrentRows) {
        store(number, value);
    }
}

// A master that reads single bytes finds the second half of a register at kLowByte.
uint16_t Mt9v033::readRegister(uint16_t number) {
    if (number == kLowByte) {
        // Reading 0x1324 leaves 0x24 behind, which then comes back as 0x2400. The other half must
        // be read first, and a repeated read of this register returns the same byte.
        return static_cast<uint16_t>(m_lowByte << 8);
    }
    const uint16_t value = registerValue(number);
    m_lowByte = static_cast<uint8_t>(value);
    return value;
}

std::optional<Readout> Mt9v033::readout(const Fpga& fpga) {
    const uint16_t control = registerValue(kChipControl);
    // Both bits are required; without either one there is no frame.
    if ((control & kMaster) == 0 || (control & kOutputEnable) == 0) {
        return std::nullopt;
    }
    const uint16_t mode = registerValue(kReadMode);
    // A power of two from the low two bits: 0 to 3 read one row in 1, 2, 4 or 8.
    const int rowStep = 1 << (mode & 3);
    const int lineClocks = registerValue(kWindowWidth);

    // Binning columns does not shorten the line: the chip holds each pixel longer, and the FPGA must be told so.
    Readout readout;
    // The size follows the FPGA's clocks per pixel and the step follows the sensor's own bits: a
    // width of 752 at 2 clocks per pixel gives 376 columns.
    readout.columns = {.start = registerValue(kColumnStart) - kFirstColumn,
                       .size = lineClocks / fpga.clocksPerPixel(),
                       .step = 1 << (mode >> 2 & 3),
                       .reversed = (mode & kFlipColumns) != 0};
    readout.rows = {.start = registerValue(kRowStart) - kFirstRow,
                    .size = registerValue(kWindowHeight) / rowStep,
                    .step = rowStep,
                    .reversed = (mode & kFlipRows) != 0};
    // Leaves before the exposure control runs, so the current-value registers keep what the last
    // complete readout stored.
    if (lineClocks == 0) {
        return std::nullopt;
    }

    const double clock_us = 1 / fpga.pixelClock_MHz();
    // The starting values give 752 + 61 = 813 clocks a row.
    const double row_us = (lineClocks + registerValue(kHorizontalBlanking)) * clock_us;
    // Must precede the period below, which reads the exposure set here.
    setExposureAndGain(readout, clock_us, row_us);
    if ((registerValue(kBlackLevelMode) & kManualBlackLevel) != 0) {
        // The register holds a two's-complement byte.
        readout.offset = static_cast<int8_t>(registerValue(kManualOffset));  // NOLINT(bugprone-signed-char-misuse)
    }

    const bool snapshot = (control & kSnapshot) != 0;
    const double frame_us = (readout.rows.size + registerValue(kVerticalBlanking)) * row_us;
    // Exposure and readout overlap only if that bit is set and no snapshot is asked for; otherwise
    // their times add up.
    readout.period_us = (control & kOverlapped) != 0 && !snapshot ? std::max(frame_us, readout.exposure_us)
                                                                  : frame_us + readout.exposure_us;
    if (snapshot) {
        readout.trigger = (fpga.sensorMode() & kTriggerInverted) != 0 ? Trigger::LowLevel : Trigger::HighLevel;
    }
    return readout;
}

// The automatic control settles within one frame, on the chart's grey patch: exposure first, then gain.
void Mt9v033::setExposureAndGain(Readout& readout, double clock_us, double row_us) {
    const uint16_t automatic = registerValue(kAutoEnable);
    // The exposure that would bring the grey patch to the target at unity gain.
    const double wanted_us = registerValue(kAutoTarget) / 64.0 / kChartGrey * kChartExposure_us;
    // With automatic gain the exposure is planned at unity, and gain is raised afterwards only for
    // what is lacking. A manual code is kept at 1 or more because it divides below.
    int gainCode = (automatic & kAutoGain) != 0 ? kUnityGainCode : std::max(registerValue(kAnalogGain) & 0x7F, 1);
    int rows = registerValue(kShutterRows);
    int clocks = registerValue(kShutterClocks);
    if ((automatic & kAutoExposure) != 0) {
        // A higher manual gain needs less light: code 32 halves the rows that code 16 would take.
        // Limits come from the registers.
        rows = limited(wanted_us * kUnityGainCode / gainCode / row_us, registerValue(kAutoFewestRows),
                       registerValue(kAutoMostRows));
        // Automatic exposure works in whole rows, so the fine shutter is dropped.
        clocks = 0;
    }
    readout.exposure_us = rows * row_us + clocks * clock_us;
    if ((automatic & kAutoGain) != 0) {
        // Makes up for an exposure cut short by its limits: 10 ms wanted and 5 ms reached give 2 *
        // 16 = 32, a gain of 2. The gain never goes below unity, and the clock as least divisor
        // covers an exposure of zero.
        gainCode = limited(wanted_us / std::max(readout.exposure_us, clock_us) * kUnityGainCode, kUnityGainCode,
                           registerValue(kAutoMostGain));
    }
    readout.gain = static_cast<double>(gainCode) / kUnityGainCode;
    // Published in manual operation too, so the host can always read what the last frame used.
    store(kCurrentRows, static_cast<uint16_t>(rows));
    store(kCurrentGain, static_cast<uint16_t>(gainCode));
}

}  // namespace ox::sim
