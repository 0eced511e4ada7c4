// The values of the mode properties of a setting's "Camera" list. Stored settings hold these numbers.
#pragma once

namespace ox {

enum class TriggerMode {
    Continuous = 0,
    OnDemand = 1,
    OnLowLevel = 2,
    OnHighLevel = 3,
    OnFallingEdge = 4,
    OnRisingEdge = 5,
    OnHighExpose = 6,
    FramerateControlled = 9,
};

enum class TriggerSource { DigIn0 = 0, DigIn1 = 1, RTCtrl = 2, Digout0 = 3, Digout1 = 4, Digout2 = 5, Digout3 = 6 };

enum class ExposeMode { Standard = 0, Overlapped = 1, NoShutter = 2 };

enum class ShutterMode {
    FrameShutter = 0,
    ElectronicRollingShutter = 1,
    GlobalResetRelease = 2,
    FrameShutterWithFastCenterReadout = 3,
};

// "FlashMode" is a sum of these.
struct FlashMode {
    enum : int { Off = 0, Digout0 = 1, Digout1 = 2 };
};

enum class FlashType { Standard = 0, RollingShutterFlash = 1, VSync = 2 };

// The FPGA's own patterns. The sensor chips number theirs from FirstChipPattern on.
enum class TestMode { Off = 0, GreyRamp = 1, MovingColor = 2, FirstChipPattern = 16 };

enum class AdcMode { Linear = 0, Companding = 1 };

enum class SensorTimingMode { Standard = 0, FastLineSkip = 1, LowSmearLineSkip = 2 };

enum class OffsetAutoBlackSpeed {
    Fastest = 0,
    VeryFast = 1,
    Fast = 2,
    Medium = 3,
    Slow = 4,
    VerySlow = 6,
    Slowest = 7
};

// "AdvancedOptions" is a sum of these.
struct AdvancedOption {
    enum : int {
        Off = 0,
        LowLight = 0x1,
        EmbeddedImageInfo = 0x2,
        ImageAverage = 0x4,
        PipelinedGainExposeControl = 0x8,
        OnDemandTriggerPreShot = 0x10,
        // No sensor lists this one; it selects the MT9V033's second read-out control value.
        AlternateReadoutControl = 0x20,
        EnablePerChannelOffsetCorrection = 0x40,
    };
};

enum class BinningMode {
    Off = 0,
    BinningH = 0x1,
    BinningV = 0x2,
    BinningHV = 0x3,
    Binning3H3V = 0x30,
    BinningAverageH = 0x101,
    BinningAverageV = 0x102,
    BinningAverageHV = 0x103,
    BinningAverage3H3V = 0x130,
    DroppingH = 0x1001,
    DroppingV = 0x1002,
    DroppingHV = 0x1003,
    Dropping3H3V = 0x1030,
};

// A binning mode as the sensors take it: 2^x columns and 2^y rows make one pixel.
struct Binning {
    enum Flag : int { DropColumns = 0x1, DropRows = 0x2, Bayer = 0x4, Average = 0x8 };

    int x = 0;
    int y = 0;
    int flags = 0;

    bool operator==(const Binning&) const = default;
};

// The caller adds Binning::Bayer for a colour sensor.
constexpr Binning binningOf(BinningMode mode) {
    constexpr struct {
        BinningMode mode;
        Binning binning;
    } kModes[] = {
        {BinningMode::BinningH, {1, 0, 0}},
        {BinningMode::BinningV, {0, 1, 0}},
        {BinningMode::BinningHV, {1, 1, 0}},
        {BinningMode::Binning3H3V, {2, 2, 0}},
        {BinningMode::BinningAverageH, {1, 0, Binning::Average}},
        {BinningMode::BinningAverageV, {0, 1, Binning::Average}},
        {BinningMode::BinningAverageHV, {1, 1, Binning::Average}},
        {BinningMode::BinningAverage3H3V, {2, 2, Binning::Average}},
        {BinningMode::DroppingH, {1, 0, Binning::DropColumns}},
        {BinningMode::DroppingV, {0, 1, Binning::DropRows}},
        {BinningMode::DroppingHV, {1, 1, Binning::DropColumns | Binning::DropRows}},
        {BinningMode::Dropping3H3V, {2, 2, Binning::DropColumns | Binning::DropRows}},
    };
    for (const auto& row : kModes) {
        if (row.mode == mode) {
            return row.binning;
        }
    }
    return {};
}

// What CSensor::set_binning_mode takes. Binned follows the factors of set_binning; Halved ignores them.
enum class ReadoutMode { Normal = 0, Halved = 1, Binned = 2 };

}  // namespace ox
