// The camera's entries in a driver's "System Settings" list: the USB transfer parameters in its sub-list
// "Camera", and the camera's power mode beside them. They take effect when the driver applies its system
// settings. Built once, on the thread that constructs the camera function.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/CompAccess.h"

namespace ox {

class DriverDevice;
class LogMsgWriter;

enum class CameraSystemEntry : std::uint16_t {
    FrameResetMode = 0,
    TransferSize = 1,
    HeaderMode = 2,
    FooterMode = 3,
    FooterCheckEnable = 4,
    PipelineFillLevel = 5,
    RequestDelay_ms = 6,  // only with the production-test features
};

// Their places in the "System Settings" list.
namespace SystemSettingsEntry {
enum : std::uint16_t { Camera = 4, PowerMode = 5 };
}

enum class PowerMode : int { On = 0, Off = 1 };
enum class FooterMode : int { Off = 0, Long = 512 };

// The block size of every USB transfer request, and the largest TransferSize.
constexpr int kLargestTransferSize = 2097152;
constexpr int kSmallestTransferSize = 16384;
constexpr int kDefaultPipelineFillLevel = 15;

// Builds the entries; `device` decides whether RequestDelay_ms exists and may be null. Throws an Eox, after
// logging it and deleting the sub-list.
void CreateCameraSystemSettings(CCompAccess systemSettings, const std::string& name, const DriverDevice* device,
                                LogMsgWriter* log);

}  // namespace ox
