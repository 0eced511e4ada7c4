// What a sensor tells about itself, as shown in the "Camera" sub-list of the driver's "Info".
#pragma once

namespace ox {

// The questions of CSensor::get_info. A sensor answers -1 to those it does not know.
enum class SensorInfo {
    FpgaVersion = 6,
    Expose_us = 9,
    Type = 10,  // a SensorType
    SensorWidth = 12,
    SensorHeight = 13,
    WindowWidth = 14,
    WindowHeight = 15,
    WindowLeft = 16,
    WindowTop = 17,
    Capabilities = 19,  // a sum of SensorCaps; fixed once the sensor is initialised, so answered without its lock
    IsCcd = 20,
    RamTestResult = 21,    // the number of errors, or a RamTestFailure
    TransferFormats = 22,  // a sum of TransferFormat
    ChipFlag = 23,
    HardwareLut = 24,
    Revision = 26,
};

enum class SensorType { Unknown = 0, CCD = 1, CMOS = 2 };

enum class SensorColorMode { Unknown = 0, Grey = 1, BayerMosaic = 2 };

struct SensorCaps {
    enum : int {
        None = 0,
        Exposure = 0x1,
        ExposureAuto = 0x2,
        Gain = 0x4,
        GainAuto = 0x8,
        Offset = 0x10,
        OffsetAuto = 0x20,
        Binning = 0x40,
        Trigger = 0x80,
        Flash = 0x100,
        LineTrigger = 0x200,
        ShadingCorrection = 0x400,
        OverlappedExposure = 0x800,
        FrameDelay = 0x1000,
        LineDelay = 0x2000,
        AutoControlAOI = 0x4000,
        AutoControlSpeed = 0x8000,
        AutoControlDelay = 0x10000,
        TemperatureSensor = 0x20000,

        // What nearly every board can do.
        Standard = Exposure | Gain | Offset | OffsetAuto | Binning | Trigger | Flash,
    };
};

struct TransferFormat {
    enum : int { Mono8 = 0x1, Mono10 = 0x2 };
};

struct RamTestFailure {
    enum : int { FileMissing = -1, Timeout = -2, NoRam = -3 };
};

}  // namespace ox
