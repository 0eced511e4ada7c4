#include "device/DeviceBase.h"

#include <cstdio>
#include <filesystem>

#include "foundation/DataDirectories.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/ObjectHandler.h"
#include "platform/os/Files.h"
#include "platform/properties/PropHandling.h"

namespace ox {

namespace {

constexpr const char* kDebugFlagsFile = "oxDebugFlags.oxd";
// The longest path that the directory helpers give, without terminator.
constexpr std::size_t kMaxPathLength = 255;

constexpr DictEntry kDeviceClasses[] = {
    {"Generic", DeviceClass::Generic},
    {"Camera", DeviceClass::Camera},
    {"IntelligentCamera", DeviceClass::IntelligentCamera},
    {"FrameGrabber", DeviceClass::FrameGrabber},
};
constexpr DictEntry kCapabilities[] = {
    {"None", DeviceCapability::None},
    {"Hotplugable", DeviceCapability::Hotplugable},
    {"SelectableVideoInputs", DeviceCapability::SelectableVideoInputs},
    {"NonVolatileUserData", DeviceCapability::NonVolatileUserData},
    {"CameraDescriptionSupport", DeviceCapability::CameraDescriptionSupport},
    {"EventSupport", DeviceCapability::EventSupport},
};
constexpr DictEntry kStates[] = {
    {"Absent", DeviceState::Absent},
    {"Present", DeviceState::Present},
    {"Initializing", DeviceState::Initializing},
    {"Unreachable", DeviceState::Unreachable},
    {"PowerDown", DeviceState::PowerDown},
};
constexpr DictEntry kUpdateResults[] = {
    {"No update has been performed so far", HWUpdateResult::None},
    {"Updating firmware...", HWUpdateResult::UpdatingFirmware},
    {"Error during firmware update.", HWUpdateResult::FirmwareUpdateFailed},
    {"Successfully performed firmware update", HWUpdateResult::FirmwareUpdated},
    {"Error during firmware verify.", HWUpdateResult::FirmwareVerifyFailed},
    {"Successfully performed firmware verify", HWUpdateResult::FirmwareVerified},
    {"Device already in use. Unable to perform update.", HWUpdateResult::DeviceInUse},
    {"Setting device ID...", HWUpdateResult::SettingDeviceID},
    {"Error setting device ID.", HWUpdateResult::DeviceIDFailed},
    {"Successfully set new device ID.", HWUpdateResult::DeviceIDSet},
    {"Error user data too long.", HWUpdateResult::UserDataTooLong},
    {"Write error in set user data.", HWUpdateResult::UserDataWriteError},
    {"Successfully set user data.", HWUpdateResult::UserDataSet},
    {"Failed to read user data.", HWUpdateResult::UserDataReadFailed},
};

// The entries that only take effect when the device is opened.
constexpr DeviceEntry kOpenTimeEntries[] = {
    DeviceEntry::LoadSettings,
    DeviceEntry::InterfaceLayout,
    DeviceEntry::CustomDataDirectory,
    DeviceEntry::DefaultRequestCount,
    DeviceEntry::ResultQueueCount,
    DeviceEntry::AllowUnrecommendedFeatures,
    DeviceEntry::AcquisitionStartStopBehaviour,
};

std::string format(const char* pattern, const std::string& text, unsigned number) {
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, pattern, text.c_str(), number);
    return buffer;
}

bool endsInSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string dataRootDirectory() {
    char buffer[kMaxPathLength + 1] = {};
    const unsigned length = GetDataRootDirectory(buffer, sizeof buffer);
    return std::string(buffer, length);
}

}  // namespace

DeviceBase::DeviceBase(CCompAccess parentList, const Identity& identity) {
    try {
        createInformationList(parentList, identity);
        createLogWriter(identity);
        const std::string logText = m_logWriter->getLogFileName().empty()
                                        ? std::string("has not been assigned a log file")
                                        : "is using log file '" + m_logWriter->getLogFileName() + "'";
        const ListBuilder list(m_deviceList);
        m_logWriter->writeImportantInformation(
            "%s: Device %s(Product: %s, FirmwareVersion: %s, DeviceID: %d) %s.\n", "ox::DeviceBase::DeviceBase",
            list.child(DeviceEntry::Serial).propReadS().c_str(), list.child(DeviceEntry::Product).propReadS().c_str(),
            list.child(DeviceEntry::FirmwareVersion).propReadFormatted().c_str(),
            list.child(DeviceEntry::DeviceID).propReadI(), logText.c_str());
    } catch (...) {
        // A half-built list would keep this camera from being listed again.
        deleteOwnLists();
        throw;
    }
}

DeviceBase::~DeviceBase() {
    deleteOwnLists();
}

void DeviceBase::deleteOwnLists() {
    // The lists' methods point at this object, so they go with it.
    if (m_updateMethod.hObj() != kInvalidHandle) {
        phDeleteComponent(m_updateMethod.hObj());
        m_updateMethod = CCompAccess::invalid();
    }
    if (m_deviceList.hObj() != kInvalidHandle && m_deviceList.hObj() != kRootHandle) {
        phDeleteComponent(m_deviceList.hObj());
        m_deviceList = CCompAccess::invalid();
    }
    m_validation.reset();
}

void DeviceBase::createInformationList(CCompAccess parentList, const Identity& id) {
    m_deviceList = parentList.listRegister(id.serial, 0, CompFlag::ReadWrite, kAnyIndex);
    const ListBuilder list(m_deviceList);
    list.doc(
        "This list contains device related properties, which can be accessed without the need to open the "
        "device itself");

    list.addInt(DeviceEntry::DeviceClass, "DeviceClass", CompFlag::ReadOnly)
        .dict(kDeviceClasses)
        .value(static_cast<int>(id.deviceClass))
        .doc("The device class this device belongs to.");
    list.addString(DeviceEntry::Family, "Family", CompFlag::ReadOnly)
        .value(id.family)
        .doc("The device family this device belongs to.");
    list.addString(DeviceEntry::Product, "Product", CompFlag::ReadOnly)
        .value(id.product)
        .doc("The product identifier of the device");
    list.addInt(DeviceEntry::Capabilities, "Capabilities", CompFlag::ReadOnly | CompFlag::BitMask)
        .dict(kCapabilities)
        .level(Level::Advanced)
        .doc("An enumerated property providing information about various capabilities of the device");
    list.addString(DeviceEntry::Serial, "Serial", CompFlag::ReadOnly)
        .value(id.serial)
        .doc("The serial number of the device.");
    m_state = list.addInt(DeviceEntry::State, "State", CompFlag::ReadOnly)
                  .dict(kStates)
                  .value(static_cast<int>(id.state))
                  .doc("The current state of the device");
    list.addInt(DeviceEntry::DeviceID, "DeviceID", CompFlag::ReadOnly)
        .value(static_cast<int>(id.deviceId))
        .doc(
            "An identifier for the device. If a device allows the definition of a user defined ID this ID should "
            "be unique across the system");
    list.addString(DeviceEntry::DeviceVersion, "DeviceVersion", CompFlag::ReadOnly)
        .value(id.deviceVersion.empty() ? std::string("Unknown") : id.deviceVersion)
        .doc("The version of the device(e.g. a HW-revision)");
    IntBuilder(m_deviceList.propRegister("FirmwareVersion", ValueType::Int, CompFlag::ReadOnly, 1,
                                         id.firmwareVersionFormat, DeviceEntry::FirmwareVersion))
        .value(static_cast<int>(id.firmwareVersion))
        .doc("The version of the firmware in the device");
    list.addInt(DeviceEntry::LoadSettings, "LoadSettings")
        .dict({{"Auto", 0}, {"NoLoad", 1}})
        .value(0)
        .level(Level::Expert)
        .doc(
            "An enumerated integer property which can be used to define which previously stored setting to load "
            "when the device is opened");
    StringBuilder(m_deviceList.propRegister("AutoLoadSettingOrder", ValueType::String,
                                            CompFlag::ReadOnly | CompFlag::Array, 4, {},
                                            DeviceEntry::AutoLoadSettingOrder))
        .values({id.serial, id.product, id.family, "Default"})
        .level(Level::Advanced)
        .doc(
            "Defines the order the driver framework will try to load settings when the device is initialised and "
            "'LoadSettings' is set to 'Auto'. Each stage will first try to load a setting with user scope and then "
            "with global(system-wide) scope. The first setting found will be used.");
    list.addInt(DeviceEntry::InterfaceLayout, "InterfaceLayout")
        .dict({{"DeviceSpecific", 1}})
        .value(1)
        .doc(
            "An enumerated integer property which can be used to define which interface layout shall be used when "
            "the device is opened");
    list.addString(DeviceEntry::CustomDataDirectory, "CustomDataDirectory")
        .value("")
        .level(Level::Expert)
        .doc(
            "This property can be used to assign a custom directory for storing log file configurations, log "
            "files, load GenICam and camera description files etc.");
    list.addString(DeviceEntry::DriverLib, "DriverLib", CompFlag::ReadOnly | CompFlag::Hidden)
        .value(id.driverLib)
        .level(Level::Developer)
        .doc("The name of the driver library used by this device");
    list.addInt(DeviceEntry::DefaultRequestCount, "DefaultRequestCount")
        .range(1, 32767)
        .value(id.defaultRequestCount)
        .level(Level::Expert)
        .doc(
            "An integer property that defines the number of request objects to be created when the device is "
            "opened");
    list.addInt(DeviceEntry::ResultQueueCount, "ResultQueueCount")
        .range(1, 32)
        .value(1)
        .level(Level::Expert)
        .doc(
            "An integer property that defines the number of result queues to be created when the device is "
            "opened");
    list.addInt(DeviceEntry::AllowUnrecommendedFeatures, "AllowUnrecommendedFeatures",
                CompFlag::Normal | CompFlag::Hidden)
        .dict(kNoYes)
        .value(0)
        .level(Level::Expert)
        .doc(
            "An enumerated integer property which can be used to unlock certain features, that are available but "
            "not recommended by the device manufacturer");
    list.addInt(DeviceEntry::AcquisitionStartStopBehaviour, "AcquisitionStartStopBehaviour",
                CompFlag::Normal | CompFlag::Hidden)
        .dict({{"Default", 0}})
        .value(0)
        .level(Level::Expert)
        .doc(
            "Defines the start/stop behaviour of the acquisition engine. In 'Default' mode the acquisition engine "
            "will be started and stopped automatically, when set to 'User' it is up to the user to start and stop "
            "the acquisition engine. When this driver is running with a 3rd party GenICam GenTL producer only "
            "'User' will be available");
    m_updateResult = list.addInt(DeviceEntry::HWUpdateResult, "HWUpdateResult", CompFlag::ReadOnly | CompFlag::Hidden)
                         .dict(kUpdateResults)
                         .value(0)
                         .level(Level::Expert)
                         .doc(
                             "An enumerated integer property <b>(read-only)</b> defining user executed hardware "
                             "update results");
}

void DeviceBase::createLogWriter(const Identity& id) {
    std::string name = id.logWriterName;
    if (name.empty()) {
        name = format("%s-%03d", id.family, id.deviceId);
        if (!LogMsgWriter::checkDebugFile(name.c_str(), kDebugFlagsFile)) {
            name = format("%s%d", id.family, id.deviceId);
        }
    }
    m_logWriter = std::make_unique<LogMsgWriter>(name.c_str(), kDebugFlagsFile);
}

void DeviceBase::setUpdateResult(HWUpdateResult result) const {
    if (m_updateResult.compIsValid()) {
        m_updateResult.propWriteI(result);
    }
}

void DeviceBase::AddUserDataSubLists(const std::uint8_t*, std::uint32_t) {}

CCompAccess DeviceBase::GetCallbackList(CompHandle handle) {
    return CCompAccess(handle);
}

int DeviceBase::DeviceSpecificRequest(void*, void*) {
    return Result::NotSupported;
}

int DeviceBase::WriteUserDataToDevice(const std::uint8_t*, std::uint32_t) {
    return Result::NotSupported;
}

int DeviceBase::GetUserDataCapacity() const {
    return 0;
}

void DeviceBase::SetOpenTimePropertiesReadOnly(bool inUse, bool) {
    for (const DeviceEntry entry : kOpenTimeEntries) {
        m_deviceList.child(entry).compModifyFlags(!inUse, CompFlag::Write);
    }
}

std::string DeviceBase::GetDataDirectory(const std::string& directory) {
    std::string path = directory.empty() ? dataRootDirectory() : directory;
    if (path.empty()) {
        return path;  // no data root: not the top of the file system either
    }
    if (!endsInSeparator(path)) {
        path += '/';
    }
    return path;
}

std::string DeviceBase::GetFeaturesFilePath(const std::string& directory) {
    std::string path = GetDataDirectory(directory);
    if (path.empty()) {
        return path;
    }
    if (path.size() + GetFeaturesFileName().size() + 1 <= kMaxPathLength + 1) {
        return path + GetFeaturesFileName();
    }
    return path;
}

namespace {
// A path too long for the file name is the directory itself, which is no file.
bool isReadableFile(const std::string& path) {
    const std::string native = os::nativePath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(native, error)) {
        return false;
    }
    std::FILE* file = std::fopen(native.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}
}  // namespace

bool DeviceBase::FeaturesFileExists() const {
    return isReadableFile(GetFeaturesFilePath(m_deviceList.child(DeviceEntry::CustomDataDirectory).propReadS()));
}

bool DeviceBase::FeaturesFileExistsStatic() {
    return isReadableFile(GetFeaturesFilePath({}));
}

std::string DeviceBase::GetCameraFilesDirectory() const {
    const std::string custom = m_deviceList.child(DeviceEntry::CustomDataDirectory).propReadS();
    if (custom.empty()) {
        char buffer[kMaxPathLength + 1] = {};
        const unsigned length = ox::GetCameraFilesDirectory(buffer, sizeof buffer);
        return length != 0 && length <= sizeof buffer ? std::string(buffer) : std::string();
    }
    return (endsInSeparator(custom) ? custom : custom + '/') + "camerafiles";
}

}  // namespace ox
