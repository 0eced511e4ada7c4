// Where things stand in the lists of a driver instance. Applications and the other layers address
// entries by these positions, so they are part of the interface.
#pragma once

#include <cstdint>

namespace ox {

enum class DriverDataEntry : std::uint16_t {
    ImagingSubsystem = 0,
    IOSubSystem = 1,
    EventSubSystem = 2,
    Methods = 3,
    Statistics = 4,
    System = 5,
    Info = 6,
};

enum class ImagingEntry : std::uint16_t { Setting = 0, ImageRequestCtrl = 1, Requests = 2, DeviceSpecificData = 4 };

enum class InfoEntry : std::uint16_t {
    DriverVersion = 0,
    DriverDate = 1,
    DeviceDriverVersion = 2,
    State = 3,
    LoadedSettings = 4,
    FirmwareVersion = 5,  // added by the device's driver class
    CaptureBufferAlignment = 6,
    CurrentRequestLayout = 7,
    Camera = 8,  // added by the device function object
    LogFile = 9,
    RecommendedListsForUIs = 10,
};

enum class MethodEntry : std::uint16_t {
    CreateRequestControl = 2,
    CreateSetting = 3,
    GetInstance = 4,
    ImageRequestConfigure = 5,
    ImageRequestReset = 6,
    ImageRequestSingle = 7,
    ImageRequestUnlock = 8,
    ImageRequestWaitFor = 9,
    LoadDocFile = 10,
    LoadSettings = 11,
    LoadSettingsFromDefault = 12,
    SaveDocFile = 13,
    SaveSettings = 14,
    SaveSettingsToDefault = 15,
    SaveSystemToDefault = 16,
};

enum class StatisticsEntry : std::uint16_t {
    ResetStatistics = 0,
    FramesPerSecond = 1,
    FrameCount = 2,
    ErrorCount = 3,
    TimedOutRequestsCount = 4,
    AbortedRequestsCount = 5,
    LostImagesCount = 6,
    FramesIncompleteCount = 7,
    MissingDataAverage_pc = 8,
    RetransmitCount = 9,
    BufferCount = 11,
    BufferResizeCount = 12,
    BufferCreateCount = 13,
    BufferAlloc = 14,
    QueueTime_s = 15,
    CaptureTime_s = 16,
    ImageProcTime_s = 17,
    FormatConvertTime_s = 18,
    FirstDeviceSpecific = 19,
};

enum class SystemEntry : std::uint16_t {
    WorkerPriority = 0,
    RequestCount = 1,
    MemoryInit = 2,
    ImageProcessingOptimization = 3,
    FirstDeviceSpecific = 4,
};

enum class MemoryInitEntry : std::uint16_t {
    Enable = 0,
    Mode = 1,
    Value = 2,
    Pattern = 3,
    PatternFileName = 4,
    PatternLoad = 5,
};

// Values of "MemoryInitMode".
enum class MemoryInitMode : int { FixedValue = 0, Ramp = 1, Pattern = 2 };

// Values of "ImageProcessingOptimization".
enum class ImageProcessingOptimization : int { MaximizeSpeed = 0, MinimizeMemoryUsage = 1 };

// The positions that are left out belong to the device function object.
enum class SettingEntry : std::uint16_t { BasedOn = 0, ImageProcessing = 3, ImageDestination = 4, RequestInfo = 5 };

// Each stage has a fixed place in a setting's "ImageProcessing" list.
enum class ImageProcessingEntry : std::uint16_t {
    DefectivePixelsFilter = 0,
    DarkCurrentFilter = 1,
    FlatFieldFilter = 2,
    TapSort = 3,
    GainOffsetKnee = 4,
    MirrorMode = 5,
    Mirror = 6,
    ColorProcessing = 7,  // the first of the Bayer conversion's ten entries
    ColorTwist = 17,
    Gamma = 18,
    LUTOperations = 19,
    ChannelSplit = 20,
    WatermarkGenerator = 21,
    Rotation = 22,
};

enum class AoiEntry : std::uint16_t { X = 0, Y = 1, W = 2, H = 3 };

enum class RequestControlEntry : std::uint16_t {
    Mode = 0,
    ImageCount = 1,
    Setting = 2,
    ResultQueue = 3,
    RequestToUse = 4,
};

enum class RequestEntry : std::uint16_t { State = 0, Result = 1, Image = 2, Info = 3 };

// Both in a request's "Info" list and, as switches, in a setting's "RequestInfo" list.
enum class RequestInfoEntry : std::uint16_t {
    FrameNr = 0,
    TimeStamp_us = 1,
    SettingUsed = 2,
    FrameID = 3,
    ExposeStart_us = 4,
    ExposeTime_us = 5,
    Gain_dB = 6,
    VideoChannel = 7,
    MissingData_pc = 8,
    FirstDeviceSpecific = 9,
};

enum class DeviceSpecificDataEntry : std::uint16_t {
    DefectiveFilterParameter = 0,
    FlatFieldFilterParameter = 1,
    DarkCurrentFilterParameter = 2,
};

enum class EventSubSystemEntry : std::uint16_t { Settings = 0, Results = 1, EventWaitFor = 2, EventUpdateData = 3 };
enum class EventSettingsEntry : std::uint16_t { Mode = 0, QueueDepth = 1, Type = 2 };
enum class EventResultsEntry : std::uint16_t { Count = 0, Timestamp = 1 };

}  // namespace ox
