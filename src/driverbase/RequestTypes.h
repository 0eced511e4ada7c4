// The states, results and modes of an image request, as applications see them.
#pragma once

#include <cstdint>
#include <limits>

namespace ox {

enum class RequestState : int { Idle = 0, Waiting = 1, Capturing = 2, Ready = 3, BeingConfigured = 4 };

// The negative results say that no image was captured at all.
enum class RequestResult : int {
    OK = 0,
    Timeout = 1,
    Error = 2,
    RequestAborted = 3,
    FrameIncomplete = 4,
    DeviceAccessLost = 5,
    InconsistentBufferContent = 6,
    FrameCorrupt = 7,
    Unprocessible = std::numeric_limits<std::int32_t>::min(),
    NoBufferAvailable = Unprocessible + 1,
    NotEnoughMemory = Unprocessible + 2,
    CameraNotSupported = Unprocessible + 5,
    DataAcquisitionNotSupported = Unprocessible + 7,
};

// "Mode" of a request control. Live and Counting act as Manual.
enum class RequestMode : int { Manual = 0, Live = 1, Counting = 2, Trial = 3, UpdateBufferLayout = 4 };

}  // namespace ox
