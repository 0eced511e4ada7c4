#include "camera/CameraSystemSettings.h"

#include "camera/KestrelFunc.h"
#include "device/DeviceKestrel.h"
#include "driverbase/Driver.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

using Entry = CameraSystemEntry;

constexpr std::uint32_t kHiddenSetting = CompFlag::Normal | CompFlag::Hidden;

constexpr DictEntry kLargerTransferSizes[] = {
    {"32KB", 32768},
    {"64KB", 65536},
    {"128KB", 131072},
    {"256KB", 262144},
    {"512KB", 524288},
    {"1024KB", 1048576},
    {"2048KB", kLargestTransferSize},
};

bool hasProductionTestFeatures(const DriverDevice* device) {
    const auto* kestrel = dynamic_cast<const DeviceKestrel*>(device);
    return kestrel != nullptr && kestrel->ProductionTestFeaturesEnabled();
}

void build(ListBuilder system, ListBuilder camera, const DriverDevice* device) {
    camera.addInt(Entry::FrameResetMode, "FrameResetMode", kHiddenSetting).dict(kOffOn).value(0).level(Level::Expert);
    const IntBuilder transferSize = camera.addInt(Entry::TransferSize, "TransferSize")
                                        .dict({{"16KB", kSmallestTransferSize}})
                                        .min(kSmallestTransferSize)
                                        .level(Level::Advanced);
    const IntBuilder pipelineFillLevel = camera.addInt(Entry::PipelineFillLevel, "PipelineFillLevel")
                                             .range(0, 2147483647)
                                             .value(kDefaultPipelineFillLevel)
                                             .level(Level::Advanced);
    transferSize.dict(kLargerTransferSizes).max(kLargestTransferSize).value(kLargestTransferSize);
    pipelineFillLevel.hidden();

    camera.addInt(Entry::HeaderMode, "HeaderMode", kHiddenSetting).dict({{"Off", 0}}).value(0).level(Level::Expert);
    camera.addInt(Entry::FooterMode, "FooterMode")
        .dict({{"Off", FooterMode::Off}, {"Long(512B)", FooterMode::Long}})
        .value(FooterMode::Long)
        .level(Level::Expert);
    camera.addInt(Entry::FooterCheckEnable, "FooterCheckEnable")
        .dict(kOnOff)
        .value(1)
        .level(Level::Expert)
        .doc(
            "Enables or disables the check of the footer. If disabled incorrect footer data will be treated as "
            "valid");
    if (hasProductionTestFeatures(device)) {
        camera.addInt(Entry::RequestDelay_ms, "RequestDelay_ms").value(0).level(Level::Expert);
    }

    system.addInt(SystemSettingsEntry::PowerMode, "PowerMode")
        .dict({{"On", PowerMode::On}, {"Off", PowerMode::Off}})
        .value(PowerMode::On)
        .level(Level::Expert);
}

}  // namespace

void CreateCameraSystemSettings(CCompAccess systemSettings, const std::string& name, const DriverDevice* device,
                                LogMsgWriter* log) {
    CCompAccess camera = CCompAccess::invalid();
    try {
        camera = ListBuilder(systemSettings.listRegister(name, 0, CompFlag::ReadWrite, SystemSettingsEntry::Camera))
                     .doc(
                         "This list contains features to control the global behaviour of the device and the device "
                         "driver")
                     .level(Level::Advanced);
        build(ListBuilder(systemSettings), ListBuilder(camera), device);
    } catch (const Eox& error) {
        if (camera.compIsValid() && camera.hObj() != kRootHandle) {
            camera.compDelete();
        }
        if (log != nullptr) {
            log->writeError("%s: ERROR!!! Exception %s(%d)\n", "ox::CKestrelFunc::CreateSystem",
                            error.getErrorString().c_str(), error.getErrorCode());
        }
        throw;
    }
}

}  // namespace ox
