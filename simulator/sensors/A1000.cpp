/*
 * Answers register accesses and turns the register values into a readout: window, binning,
 * direction, timing, exposure and gain. Nothing is worked out when a register is written; readout
 * evaluates the values as they stand at each call. It also stores the exposure rows and gain it
 * arrived at, so reading those two registers gives the result of the last successful readout.
 * Temperature is computed at the moment it is read.
 */
#include "simulator/sensors/A1000.h"

#include <algorithm>
#include <cmath>

#include "simulator/board/Fpga.h"
#include "simulator/optics/Chart.h"

namespace ox::sim {
namespace {

enum Register : uint16_t {
    kChipVersion = 0x3000,
    kRowStart = 0x3002,
    kColumnStart = 0x3004,
    kRowEnd = 0x3006,
    kColumnEnd = 0x3008,
    kFrameLines = 0x300A,
    kRevision = 0x300E,
    kShutterRows = 0x3012,
    kControl = 0x301A,
    kBlackLevel = 0x301E,
    kStatus = 0x3026,
    kDigitalBinning = 0x3032,
    kReadMode = 0x3040,
    kDigitalGain = 0x305E,  // in 32nds
    kEmbeddedData = 0x3064,
    kAnalogGain = 0x30B0,
    kTemperature = 0x30B2,
    kTemperatureControl = 0x30B4,
    kTemperatureAt70 = 0x30C6,
    kTemperatureAt55 = 0x30C8,
    kBlackLevelControl = 0x30EA,
    kAutoControl = 0x3100,
    kAutoMostRows = 0x311C,
    kAutoFewestRows = 0x311E,
    kCurrentGain = 0x312A,
    kCurrentRows = 0x3164,
    kFuseId = 0x31F4,
};

enum Control : uint16_t { kResetting = 0x0001, kStreaming = 0x0004, kTriggerInput = 0x0100 };
enum ReadMode : uint16_t { kFlipRows = 0x4000, kFlipColumns = 0x8000 };
enum Binning : uint16_t { kBinColumns = 1, kBinBoth = 2 };
enum AutoControl : uint16_t { kAutoExposure = 0x01, kAutoAnalogGain = 0x02, kAutoDigitalGain = 0x10 };
constexpr uint16_t kEmbeddedRowsOn = 0x0080;
constexpr uint16_t kManualBlackLevel = 0x8000;
constexpr uint16_t kTemperatureOn = 0x0001;

constexpr int kFirstRow = 4;
constexpr int kFirstColumn = 2;
constexpr double kLineClocks = 1650;
constexpr int kEmbeddedRows = 4;
// A colour window's binning takes like cells, and so one more pair of columns and rows than it gives.
constexpr int kBayerBorder = 2;
constexpr int kUnityDigitalGain = 32;
// Unity gain is therefore reported as 35.
constexpr int kGainReportBias = 3;          // the chip reports its digital gain three steps high
constexpr uint8_t kTriggerInverted = 0x08;  // in the FPGA's sensor mode
constexpr uint16_t kCountsAt55 = 1100;
constexpr uint16_t kCountsAt70 = 1200;

constexpr uint16_t kRollingShutter = 0x2400;
constexpr uint16_t kGlobalShutter = 0x2401;

bool isRollingShutter(BoardType type) {
    return type.sensorFamily() == 0x7C;
}

Axis axis(int start, int span, bool binned, int border, bool reversed) {
    // A binned colour window of 1280 columns gives (1280 - 2) / 2 = 639 pixels, a monochrome one
    // 640. The maximum keeps a window narrower than the border from getting a negative size.
    return {.start = start,
            .size = binned ? std::max(span - border, 0) / 2 : span,
            .step = binned ? 2 : 1,
            .reversed = reversed};
}

}  // namespace

// The window's end registers are inclusive, hence the -1. The control value 0x0058 has neither the
// streaming nor the trigger bit set, so there is no readout until the register is changed.
A1000::A1000(BoardType type, const Bench& bench)
    : RegisterChip(
          {.address = 0x20, .array = {1280, isRollingShutter(type) ? 964 : 960}, .numberBytes = 2, .valueBytes = 2},
          {{kChipVersion, isRollingShutter(type) ? kRollingShutter : kGlobalShutter},
           {kRevision, isRollingShutter(type) ? 0x3100 : 0x2100},
           {kRowStart, kFirstRow},
           {kColumnStart, kFirstColumn},
           {kRowEnd, kFirstRow + (isRollingShutter(type) ? 964 : 960) - 1},
           {kColumnEnd, kFirstColumn + 1280 - 1},
           {kFrameLines, 990},
           {kShutterRows, 16},
           {kControl, 0x0058},
           {kDigitalGain, kUnityDigitalGain},
           {kEmbeddedData, 0x1802},
           {kTemperatureAt70, kCountsAt70},
           {kTemperatureAt55, kCountsAt55},
           {kFuseId, 0x1234},
           {kCurrentGain, kUnityDigitalGain + kGainReportBias}},
          bench),
      m_mosaic(type.isColour()) {}

void A1000::writeRegister(uint16_t number, uint16_t value) {
    switch (number) {
        case kChipVersion:
        case kRevision:
        case kStatus:
        case kTemperature:
        case kTemperatureAt70:
        case kTemperatureAt55:
        case kCurrentGain:
        case kCurrentRows:
            // A write to one of these is dropped without an error. The chip's own updates use
            // store directly and so get past this.
            return;  // read only
        default:
            store(number, value);
    }
}

uint16_t A1000::readRegister(uint16_t number) {
    if (number == kTemperature) {
        if ((registerValue(kTemperatureControl) & kTemperatureOn) == 0) {
            return 0;
        }
        // About 6.67 counts a degree, on the line through the two calibration points: 25 degrees
        // reads as 1100 - 200 = 900.
        const double perDegree = (kCountsAt70 - kCountsAt55) / 15.0;
        return static_cast<uint16_t>(std::lround(kCountsAt55 + (bench().temperature_C - 55.0) * perDegree));
    }
    return registerValue(number);
}

// Returns nothing while the chip is in reset, neither streams nor waits for a trigger, has no
// pixel clock, or has an empty window.
std::optional<Readout> A1000::readout(const Fpga& fpga) {
    const uint16_t control = registerValue(kControl);
    const bool streaming = (control & kStreaming) != 0;
    // Streaming wins if both bits are set.
    const bool triggered = !streaming && (control & kTriggerInput) != 0;
    // The clock has to be checked here, because the row time below divides by it.
    if ((control & kResetting) != 0 || (!streaming && !triggered) || fpga.pixelClock_MHz() <= 0) {
        return std::nullopt;
    }
    // Signed arithmetic, so an end before the start gives zero or less and is caught below instead
    // of wrapping to a huge size.
    const int columns = registerValue(kColumnEnd) - registerValue(kColumnStart) + 1;
    const int rows = registerValue(kRowEnd) - registerValue(kRowStart) + 1;
    if (columns <= 0 || rows <= 0) {
        return std::nullopt;
    }

    const uint16_t binning = registerValue(kDigitalBinning);
    const uint16_t mode = registerValue(kReadMode);
    const int border = m_mosaic ? kBayerBorder : 0;
    Readout readout;
    // Registers count from the first active column, the readout from 0. A start register of 0
    // gives -2, which the renderer wraps around the scene.
    readout.columns = axis(registerValue(kColumnStart) - kFirstColumn, columns,
                           binning == kBinColumns || binning == kBinBoth, border, (mode & kFlipColumns) != 0);
    readout.rows =
        axis(registerValue(kRowStart) - kFirstRow, rows, binning == kBinBoth, border, (mode & kFlipRows) != 0);
    if ((registerValue(kEmbeddedData) & kEmbeddedRowsOn) != 0) {
        // Added after binning, so these rows are not halved.
        readout.rows.size += kEmbeddedRows;  // the chip's statistics, which follow the image
    }

    // Clocks divided by MHz give microseconds: 1650 / 74.25 is about 22.2.
    const double row_us = kLineClocks / fpga.pixelClock_MHz();
    // Has to come before the period, which depends on the exposure set here.
    setExposureAndGain(readout, row_us);
    if ((registerValue(kBlackLevelControl) & kManualBlackLevel) != 0) {
        // Brings the value to the 10-bit scale of the samples: 168 becomes 42.
        readout.offset = registerValue(kBlackLevel) / 4;  // 12 bits
    }

    // A rolling shutter exposes while it reads; a longer exposure stretches the frame.
    const double lines = std::max<double>(registerValue(kFrameLines), readout.exposure_us / row_us + 1);
    // With 990 lines of 22.2 us, an exposure of 1350 rows stretches a streaming frame to 1351
    // lines, about 30 ms. A triggered frame exposes first and reads afterwards, so the two times
    // add up to about 52 ms.
    readout.period_us = triggered ? registerValue(kFrameLines) * row_us + readout.exposure_us : lines * row_us;
    if (triggered) {
        readout.trigger = (fpga.sensorMode() & kTriggerInverted) != 0 ? Trigger::LowLevel : Trigger::HighLevel;
    }
    return readout;
}

// The chip's own control settles within one frame on the chart's grey: exposure first, within its limits, then gain.
void A1000::setExposureAndGain(Readout& readout, double row_us) {
    const uint16_t automatic = registerValue(kAutoControl);
    // Either gain bit hands over the whole gain; analog and digital are not controlled separately.
    const bool autoGain = (automatic & (kAutoAnalogGain | kAutoDigitalGain)) != 0;
    // Bits 4 and 5 select an analog gain of 1, 2, 4 or 8. Code 2 with a digital gain of 48 makes 4
    // * 48 / 32 = 6.
    const int analogCode = registerValue(kAnalogGain) >> 4 & 3;
    const double manualGain = (1 << analogCode) * registerValue(kDigitalGain) / double{kUnityDigitalGain};
    // Automatic gain starts from 1, so that exposure does as much as it can first. The lower limit
    // keeps a digital gain register of 0 from causing a division by zero below.
    double gain = autoGain ? 1.0 : std::max(manualGain, 1.0 / kUnityDigitalGain);

    int rows = registerValue(kShutterRows);
    if ((automatic & kAutoExposure) != 0) {
        const double wanted = kChartExposure_us / gain / row_us;
        const int fewest = registerValue(kAutoFewestRows);
        // std::clamp needs its lower limit not to exceed the upper one; if the registers cross,
        // the fewest rows win. At 22.2 us a row and unity gain, 900 rows are wanted.
        rows =
            static_cast<int>(std::clamp<double>(wanted, fewest, std::max<int>(fewest, registerValue(kAutoMostRows))));
    }
    readout.exposure_us = rows * row_us;
    if (autoGain) {
        // Makes up for what the exposure limits left out: if they allow only 5000 us, the gain
        // becomes 4. One row is the least assumed, so an exposure of 0 does not divide by zero.
        gain = std::clamp(kChartExposure_us / std::max(readout.exposure_us, row_us), 1.0, 8.0);
    }
    readout.gain = gain;

    const int code = gain >= 8 ? 3 : gain >= 4 ? 2 : gain >= 2 ? 1 : 0;
    // Splits the gain into an analog power of two and a digital rest in 32nds. A gain of 6 gives
    // code 2 and 48 + 3 = 51, reported as 0x0233.
    const int digital = static_cast<int>(gain / (1 << code) * kUnityDigitalGain) + kGainReportBias;
    store(kCurrentRows, static_cast<uint16_t>(rows));
    // The cap at 255 keeps a large manual digital gain from spilling into the analog code in the
    // high byte.
    store(kCurrentGain, static_cast<uint16_t>(code << 8 | std::min(digital, 255)));
}

}  // namespace ox::sim
