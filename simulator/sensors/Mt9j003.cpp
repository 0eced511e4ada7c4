/*
 * Computes the readout of a sensor that is silent until its control register sets it streaming or
 * arms its trigger input. The constructor supplies the starting registers, readRegister() and
 * writeRegister() translate numbers on their way to the stored values, and readout() turns those
 * values into axes, times and gain. Since the times come from the chip's own clock, the FPGA is
 * consulted only for the trigger's polarity.
 */
#include "simulator/sensors/Mt9j003.h"

#include <algorithm>
#include <bit>

#include "simulator/board/Fpga.h"

namespace ox::sim {
namespace {

enum Register : uint16_t {
    kRevisionNumber = 0x0002,  // in its high byte
    kFrameLines = 0x0340,
    kLineClocks = 0x0342,
    kOutputWidth = 0x034C,
    kOutputHeight = 0x034E,
    kScalingMode = 0x0400,
    kScaleFactor = 0x0404,  // in 16ths
    kChipVersion = 0x3000,
    kRowStart = 0x3002,
    kColumnStart = 0x3004,
    kRowEnd = 0x3006,
    kColumnEnd = 0x3008,
    kLineClocksReport = 0x300C,
    kShutterRows = 0x3012,
    kControl = 0x301A,
    kReadMode = 0x3040,
    kGreenRedGain = 0x3056,
};

enum Control : uint16_t { kResetting = 0x0001, kStreaming = 0x0004, kTriggerInput = 0x0100 };
enum ReadMode : uint16_t {
    kRowSkip = 0x003F,     // 2n - 1 to read one row in n
    kColumnSkip = 0x01C0,  // likewise
    kBinColumns = 0x0800,
    kBinRows = 0x2000,
    kFlipRows = 0x4000,
    kFlipColumns = 0x8000,
};
// The gain: 64ths in the low seven bits, doubled by each of these, times the digital gain in the high four.
constexpr uint16_t kGainDoublers = 0x0D80;
constexpr uint16_t kGainFraction = 0x007F;

constexpr int kFirstColumn = 112;
constexpr int kFirstRow = 8;
constexpr double kClock_us = 0.025;
constexpr uint8_t kTriggerInverted = 0x08;  // in the FPGA's sensor mode

// Turns 2n - 1 back into n: 1, 3 and 7 give 1, 2 and 4. A field of 0 also gives 1, which keeps the
// division in readout() away from zero.
int stepOfSkip(int skip) {
    return std::max((skip + 1) / 2, 1);
}

}  // namespace

// The control value 0x0058 neither streams nor enables the trigger, so readout() returns nothing
// until the register is written. Lines start at 3952 * 0.025 = 98.8 us, and the gain value 0x1040
// amounts to 1.
Mt9j003::Mt9j003(BoardType, const Bench& bench)
    : RegisterChip({.address = 0x20, .array = {3840, 2748}, .numberBytes = 2, .valueBytes = 2},
                   {{kRevisionNumber, 0x0100},
                    {kChipVersion, 0x2C01},
                    {kColumnStart, kFirstColumn},
                    {kColumnEnd, kFirstColumn + 3840 - 1},
                    {kRowStart, kFirstRow},
                    {kRowEnd, kFirstRow + 2748 - 1},
                    {kOutputWidth, 3840},
                    {kOutputHeight, 2748},
                    {kLineClocks, 3952},
                    {kFrameLines, 2892},
                    {kReadMode, 0x0041},
                    {kScaleFactor, 16},
                    {kShutterRows, 16},
                    {kControl, 0x0058},
                    {kGreenRedGain, 0x1040}},
                   bench) {}

void Mt9j003::writeRegister(uint16_t number, uint16_t value) {
    // Version registers ignore writes.
    if (number == kChipVersion || number == kRevisionNumber) {
        return;
    }
    // Both numbers share one stored value; keeping a second copy would let them drift apart.
    store(number == kLineClocksReport ? uint16_t{kLineClocks} : number, value);
}

uint16_t Mt9j003::readRegister(uint16_t number) {
    return registerValue(number == kLineClocksReport ? uint16_t{kLineClocks} : number);
}

std::optional<Readout> Mt9j003::readout(const Fpga& fpga) {
    const uint16_t control = registerValue(kControl);
    const bool streaming = (control & kStreaming) != 0;
    // Streaming takes precedence: the trigger input counts only while it is off.
    const bool triggered = !streaming && (control & kTriggerInput) != 0;
    const double row_us = registerValue(kLineClocks) * kClock_us;
    // Reset overrides both modes, and a line length of zero would leave frames without duration.
    if ((control & kResetting) != 0 || (!streaming && !triggered) || row_us <= 0) {
        return std::nullopt;
    }
    // Inclusive bounds, computed as signed integers, so that an end before its start shows up as
    // zero or less and is refused below.
    const int columns = registerValue(kColumnEnd) - registerValue(kColumnStart) + 1;
    const int rows = registerValue(kRowEnd) - registerValue(kRowStart) + 1;
    if (columns <= 0 || rows <= 0) {
        return std::nullopt;
    }

    const uint16_t mode = registerValue(kReadMode);
    // The factor counts only when scaling is on. It is rounded down to whole steps and never below
    // 1: 32 gives 2, 24 gives 1.
    const int scale = registerValue(kScalingMode) != 0 ? std::max(registerValue(kScaleFactor) / 16, 1) : 1;
    // Skipping and scaling multiply: a skip field of 3 with a scale of 2 makes a step of 4, so
    // 3840 columns become 960, or fewer if the output size is smaller. The start stays in
    // full-resolution pixels.
    const auto axis = [&](int start, int span, int skip, bool binned, int outputSize, bool reversed) {
        const int step = stepOfSkip(skip) * scale;
        return Axis{.start = start,
                    .size = std::min(span / step, outputSize),
                    .step = step,
                    .averaged = binned || scale > 1,
                    .reversed = reversed};
    };
    Readout readout;
    readout.columns = axis(registerValue(kColumnStart) - kFirstColumn, columns, (mode & kColumnSkip) >> 6,
                           (mode & kBinColumns) != 0, registerValue(kOutputWidth), (mode & kFlipColumns) != 0);
    readout.rows = axis(registerValue(kRowStart) - kFirstRow, rows, mode & kRowSkip, (mode & kBinRows) != 0,
                        registerValue(kOutputHeight), (mode & kFlipRows) != 0);

    readout.exposure_us = registerValue(kShutterRows) * row_us;
    const uint16_t gain = registerValue(kGreenRedGain);
    // The doubling bits carry equal weight, so only their number matters: 0x10C0 is 64/64, doubled
    // once, times 1, which makes 2. A digital gain of 0 is taken as 1.
    readout.gain = (gain & kGainFraction) / 64.0 * (1 << std::popcount(static_cast<uint16_t>(gain & kGainDoublers))) *
                   std::max(gain >> 12, 1);

    const double frame_us = registerValue(kFrameLines) * row_us;
    // With a trigger the exposure precedes the frame and adds to it; while streaming the two
    // overlap.
    readout.period_us = triggered ? frame_us + readout.exposure_us : std::max(frame_us, readout.exposure_us);
    if (triggered) {
        // The sensor itself waits for a high level, so an inverting FPGA makes it a low level at
        // the camera's input.
        readout.trigger = (fpga.sensorMode() & kTriggerInverted) != 0 ? Trigger::LowLevel : Trigger::HighLevel;
    }
    return readout;
}

}  // namespace ox::sim
