// The fixed positions in the camera's property lists. The camera function builds the lists and reads them by
// position; the sensors tailor them by name.
#pragma once

#include <cstdint>
#include <iterator>

namespace ox {

// The "Camera" list of a setting.
enum class CameraEntry : std::uint16_t {
    // The numbers are positions, here and in kNames below, so an entry cannot be moved or inserted
    // without shifting both. Aoi is itself a list; its members are in CameraAoiEntry.
    Aoi = 0,
    PixelFormat = 1,
    AutoControlMode = 2,
    AutoExposeControl = 3,
    AutoGainControl = 4,
    AutoControlParameters = 5,
    Gain_dB = 6,
    OffsetAutoCalibration = 7,
    OffsetAutoBlackLevel = 8,
    // CSensor offers X-type boards only Medium here, and other boards seven speeds.
    OffsetAutoBlackSpeed = 9,
    Offset_pc = 10,
    OffsetCorrection_pc = 11,
    TriggerMode = 12,
    TriggerSource = 13,
    ExposeMode = 14,
    // Choices are named by their number in kHz, so the value 40000 appears as "40000", or as
    // "!40000" when it is not recommended.
    PixelClock_KHz = 15,
    Expose_us = 16,
    BinningMode = 17,
    FrameDelay_us = 18,
    LineDelay_clk = 19,
    Framerate_Hz = 20,
    FlashMode = 21,
    FlashType = 22,
    TestMode = 23,
    ShutterMode = 24,
    // From here on some names carry a leading "!" in kNames that the enumerator lacks, so code
    // that looks an entry up by its text must use entryName().
    DigitalGain = 25,
    ImageRequestTimeout_ms = 26,
    SensorUserPars = 27,
    SensorAdcDelay = 28,
    SensorSrDelay = 29,
    SensorSvDelay = 30,
    SensorRgDelay = 31,
    SensorHxDelay = 32,
    SensorHxDrv = 33,
    SensorRgDrv = 34,
    SensorSpeedTiming = 35,
    FlashToExposeDelay_us = 36,
    AdvancedOptions = 37,
    ADCMode = 38,
    HDRControl = 39,
    SensorTimingMode = 40,
    ReprogDelay_ms = 41,
    ExposeSweepStart_us = 42,
    ExposeSweepStop_us = 43,
    ExposeSweepSteps = 44,
    ExposeSweepMode = 45,
    ExposeSweepCurrentStep = 46,
    // The last entry fixes the length of kNames through the static_assert; a new entry after it
    // must take its place there.
    AnalogRGGBGain = 47,
};

// Uses the entry's number as an index: PixelClock_KHz is 15 and finds the sixteenth string. The
// strings are literals, so the pointer stays valid for the whole run.
constexpr const char* entryName(CameraEntry entry) {
    constexpr const char* kNames[] = {"Aoi",
                                      "PixelFormat",
                                      "AutoControlMode",
                                      "AutoExposeControl",
                                      "AutoGainControl",
                                      "AutoControlParameters",
                                      "Gain_dB",
                                      "OffsetAutoCalibration",
                                      "OffsetAutoBlackLevel",
                                      "OffsetAutoBlackSpeed",
                                      "Offset_pc",
                                      "OffsetCorrection_pc",
                                      "TriggerMode",
                                      "TriggerSource",
                                      "ExposeMode",
                                      "PixelClock_KHz",
                                      "Expose_us",
                                      "BinningMode",
                                      "FrameDelay_us",
                                      "LineDelay_clk",
                                      "Framerate_Hz",
                                      "FlashMode",
                                      "FlashType",
                                      "TestMode",
                                      "ShutterMode",
                                      "!DigitalGain",
                                      "ImageRequestTimeout_ms",
                                      "!SensorUserPars",
                                      "!SensorAdcDelay",
                                      "!SensorSrDelay",
                                      "!SensorSvDelay",
                                      "!SensorRgDelay",
                                      "!SensorHxDelay",
                                      "!SensorHxDrv",
                                      "!SensorRgDrv",
                                      "!SensorSpeedTiming",
                                      "FlashToExposeDelay_us",
                                      "AdvancedOptions",
                                      "!ADCMode",
                                      "HDRControl",
                                      "SensorTimingMode",
                                      "!ReprogDelay_ms",
                                      "ExposeSweepStart_us",
                                      "ExposeSweepStop_us",
                                      "ExposeSweepSteps",
                                      "ExposeSweepMode",
                                      "ExposeSweepCurrentStep",
                                      "!AnalogRGGBGain"};
    // Entries 0 to 47 need 48 strings. This compares the count alone: two strings in the wrong
    // order would still compile and name the wrong property.
    static_assert(std::size(kNames) == static_cast<std::size_t>(CameraEntry::AnalogRGGBGain) + 1);
    // The number is not checked at run time, so one that is cast to CameraEntry must lie within 0
    // to 47.
    return kNames[static_cast<std::size_t>(entry)];
}

// Its sub-list "Aoi".
enum class CameraAoiEntry : std::uint16_t { X = 0, Y = 1, W = 2, H = 3 };

// Gives the name inside the "Aoi" list only; rows::Property adds the path. A new entry needs its
// string at the same position here, which the compiler does not compare.
constexpr const char* entryName(CameraAoiEntry entry) {
    constexpr const char* kNames[] = {"X", "Y", "W", "H"};
    return kNames[static_cast<std::size_t>(entry)];
}

// The "Camera" sub-list of the driver's "Info".
enum class CameraInfoEntry : std::uint16_t {
    // These positions count within another list than those of CameraEntry, so the same number
    // means something else: 12 is DeviceTemperature here, but TriggerMode there.
    DeviceScanType = 0,
    SensorFPGAVersion = 1,
    SensorCaps = 2,
    SensorXRes = 3,
    SensorYRes = 4,
    SensorColorMode = 5,
    SensorColorPattern = 6,
    SensorType = 7,
    DeviceSensorRevision = 8,
    AvailableOptionalRAM_KB = 9,
    UsableOptionalRAM_KB = 10,
    UserEEPROMSize = 11,
    DeviceTemperature = 12,
    DebugCmd = 13,
    DebugCmdReply = 14,
    DebugCmdWrite = 15,
    Update = 16,
    Write = 17,
    SensorGain = 18,
    SensorExpose = 19,
    SensorRegs = 20,
    SensorRegAddr = 21,
    SensorRegData = 22,
    SensorRegDataReadback = 23,
};

}  // namespace ox
