// The lists that a driver instance builds for itself: information, templates, the imaging subsystem
// and the small lists that others fill.
#include <cstdio>

#include "driverbase/Driver.h"
#include "driverbase/image/ImageBuffer.h"
#include "foundation/Library.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyScopes.h"

namespace ox {

namespace {

constexpr std::uint32_t kVisibleList = CompFlag::ReadWrite;                                         // 3
constexpr std::uint32_t kVisibleFixedList = CompFlag::Read | CompFlag::NotStored;                   // 0x81
constexpr std::uint32_t kHiddenList = CompFlag::ReadWrite | CompFlag::NotStored;                    // 0x83
constexpr std::uint32_t kCalibrationData = CompFlag::Normal | CompFlag::Hidden | CompFlag::Binary;  // 0x817
constexpr std::uint32_t kMemoryInitPattern = CompFlag::Normal | CompFlag::Binary;                   // 0x807

constexpr int kMaxRequestCount = 32767;
constexpr int kMaxMemoryInitValue = 65535;
constexpr int kDefaultWorkerPriority = 6;

std::string moduleVersion(const std::string& moduleName) {
    return getModuleVersionString(moduleName.c_str());
}

}  // namespace

void CDriver::createInfoList() {
    const CCompAccess device = m_device->GetDeviceListHandle().compFirstChild();
    const std::string family = device[DeviceEntry::Family].propReadS();

    const ListBuilder info =
        ListBuilder(m_lists.driverData)
            .addList(DriverDataEntry::Info, "Info", kVisibleFixedList)
            .doc("Features in this list will provide various driver and device related information");
    m_lists.info = info;
    constexpr auto kRO = CompFlag::ReadOnly;
    info.addString(InfoEntry::DriverVersion, "DriverVersion", kRO)
        .value(moduleVersion(device[DeviceEntry::DriverLib].propReadS()))
        .doc("The device driver version used by this device");
    info.addString(InfoEntry::DriverDate, "DriverDate", kRO)
        .value(__DATE__)
        .doc("The date the device driver has been compiled");
    info.addString(InfoEntry::DeviceDriverVersion, "DeviceDriverVersion", kRO)
        .value(moduleVersion(family))
        .doc("The version number of the device driver");
    m_caDeviceState = info.addInt(InfoEntry::State, "State", kRO)
                          .dict({{"Absent", DeviceState::Absent},
                                 {"Present", DeviceState::Present},
                                 {"Initializing", DeviceState::Initializing},
                                 {"Unreachable", DeviceState::Unreachable},
                                 {"PowerDown", DeviceState::PowerDown}})
                          .value(DeviceState::Absent)
                          .doc("The current state of this device");
    info.addString(InfoEntry::LoadedSettings, "LoadedSettings", kRO)
        .level(Level::Advanced)
        .doc("The name of the setting currently loaded");
    info.addInt(InfoEntry::CaptureBufferAlignment, "CaptureBufferAlignment", kRO)
        .value(1)
        .level(Level::Advanced)
        .doc("The capture buffer alignment (in bytes) this device needs");
    info.addString(InfoEntry::LogFile, "LogFile", kRO)
        .value(m_log->getLogFileName())
        .doc("The name of the log-file used by this device");
}

void CDriver::createTemplates() {
    const ListBuilder hidden(m_lists.hiddenRoot);
    m_lists.imageBufferTemplate = CImageBuffer::CreatePropertyList(m_lists.hiddenRoot);

    m_lists.callbacks = hidden.addList(kAnyIndex, "Callbacks", kVisibleList)
                            .doc(
                                "This list is meant as a container for the various callback handlers registered by "
                                "the driver")
                            .description("Store callback handler here! ");
    const ListBuilder callbacks(m_lists.callbacks);

    const ListBuilder aoi = hidden.addList(kAnyIndex, "Aoi", kVisibleList)
                                .doc("This list contains features to describe an Area Of Interest(AOI)");
    m_lists.aoiTemplate = aoi;
    aoi.addInt(AoiEntry::X, "X").value(0);
    aoi.addInt(AoiEntry::Y, "Y").value(0);
    aoi.addInt(AoiEntry::W, "W").value(0);
    aoi.addInt(AoiEntry::H, "H").value(0);
    aoi.onChange(
        callbacks.addMethod(kAnyIndex, "DriverAOIPropChangedStub@ii", handler<&CDriver::DriverAOIPropChanged>(this)));

    createRequestControlTemplate();
    createSystemTemplate();

    m_lists.deviceSpecificTemplate =
        hidden.addList(kAnyIndex, "DeviceSpecificData", kVisibleList)
            .displayName("Device Specific Data")
            .doc("This list contains features to control various device specific properties")
            .level(Level::Advanced);
    const ListBuilder setting = hidden.addList(kAnyIndex, "Setting", kVisibleList)
                                    .description("Acquisition Setting")
                                    .doc("This list contains acquisition related features");
    m_lists.settingTemplate = setting;
    setting.addString(SettingEntry::BasedOn, "BasedOn", CompFlag::ReadOnly)
        .value(std::string(kRootBaseName))
        .doc(
            "Contains the name of the setting this setting has been derived from. If set to 'Default' this is the "
            "base setting");
    m_lists.requestTemplate =
        hidden.addList(kAnyIndex, "Request", CompFlag::Read)
            .doc("This list contains features describing a request buffer which is used to capture data from a device");
}

void CDriver::createRequestControlTemplate() {
    const CCompAccess changed = ListBuilder(m_lists.callbacks)
                                    .addMethod(kAnyIndex, "DriverRequestControlPropChangedStub@ii",
                                               handler<&CDriver::DriverRequestControlPropChanged>(this));
    const ListBuilder control =
        ListBuilder(m_lists.hiddenRoot)
            .addList(kAnyIndex, "ImageRequestCtrl", kVisibleList)
            .description("Request Control")
            .doc(
                "This list contains features to control the overall behaviour of a request when it is send to the "
                "driver")
            .level(Level::Advanced);
    m_lists.requestControlTemplate = control;
    const IntBuilder mode = control.addInt(RequestControlEntry::Mode, "Mode")
                                .dict({{"Manual", RequestMode::Manual},
                                       {"Live", RequestMode::Live},
                                       {"Counting", RequestMode::Counting},
                                       {"Trial", RequestMode::Trial},
                                       {"UpdateBufferLayout", RequestMode::UpdateBufferLayout}})
                                .value(RequestMode::Manual)
                                .level(Level::Advanced)
                                .doc("Defines the mode this request control is operated in");
    control.addInt(RequestControlEntry::ImageCount, "ImageCount", CompFlag::Normal | CompFlag::Hidden)
        .min(1)
        .level(Level::Expert)
        .doc("An integer property defining the number of images to capture with each request(currently unsupported)");
    m_caSettingSelector = control.addInt(RequestControlEntry::Setting, "Setting")
                              .level(Level::Advanced)
                              .doc("An integer property defining which setting will be used for the acquisition");
    control.addInt(RequestControlEntry::ResultQueue, "ResultQueue")
        .range(0, m_resultQueueCount - 1)
        .value(0)
        .level(Level::Expert)
        .doc("Defines the result queue a request will be sent to once ready");
    control.addInt(RequestControlEntry::RequestToUse, "RequestToUse")
        .value(-1)
        .level(Level::Advanced)
        .doc(
            "An integer property defining which request object shall be used for the next image request. This is an "
            "advanced feature that should only be used if needed. A value smaller than 0 will result in an automatic "
            "mode. This is the default behaviour and the driver will decide which buffer to use next then");
    mode.onChange(changed);
}

void CDriver::createSystemTemplate() {
    const CCompAccess device = m_device->GetDeviceListHandle().compFirstChild();
    const int requestCount = std::max(1, device[DeviceEntry::DefaultRequestCount].propReadI());

    const ListBuilder system = ListBuilder(m_lists.hiddenRoot)
                                   .addList(kAnyIndex, "System", kVisibleList)
                                   .displayName("System Settings")
                                   .doc("Settings to control the overall behaviour of the device driver");
    m_lists.systemTemplate = system;
    const ListBuilder callbacks(m_lists.callbacks);
    m_lists.updateSystemSettingsMethod =
        callbacks.addMethod(kAnyIndex, "DriverUpdateSystemSettings@i", handler<&CDriver::UpdateSystemSettings>(this));
    system.addInt(SystemEntry::WorkerPriority, "WorkerPriority")
        .dict({{"Normal", 3}, {"Above", 4}, {"High", 5}, {"TimeCritical", 6}})
        .value(kDefaultWorkerPriority)
        .level(Level::Expert)
        .doc(
            "Defines the priority of the internal worker thread that manages the communication with the user "
            "application");
    system.addInt(SystemEntry::RequestCount, "RequestCount")
        .range(1, kMaxRequestCount)
        .value(requestCount)
        .level(Level::Advanced)
        .doc("Defines the number of request objects available. Can be increased if needed");

    const ListBuilder memoryInit =
        system.addList(SystemEntry::MemoryInit, "MemoryInit", kVisibleList)
            .level(Level::Expert)
            .doc(
                "This list contains various features to control the way, buffer memory is initialised each time "
                "before it is used by the driver. This can be useful for debugging pruposes");
    const IntBuilder enable =
        memoryInit.addInt(MemoryInitEntry::Enable, "MemoryInitEnable")
            .dict({{"On", 1}, {"Off", 0}})
            .value(0)
            .level(Level::Expert)
            .doc(
                "Enables or disables the custom initialisation of buffer memory. Switching this on slows down the "
                "processing and is meant for debugging purposes only");
    const IntBuilder mode =
        memoryInit.addInt(MemoryInitEntry::Mode, "MemoryInitMode")
            .dict({{"FixedValue", MemoryInitMode::FixedValue},
                   {"Ramp", MemoryInitMode::Ramp},
                   {"Pattern", MemoryInitMode::Pattern}})
            .value(MemoryInitMode::FixedValue)
            .level(Level::Expert)
            .doc(
                "Defines the mode for custom initalisation of buffer memory. When set to 'FixedValue' the value of "
                "'MemoryInitValue' will be written to the buffer, when set to 'Ramp' a ramp from 0 to "
                "'MemoryInitValue' - 1 will continuously be written to the buffer and when set to 'Pattern' a binary "
                "pattern defined by 'MemoryInitPattern' will continuously be written to the buffer");
    const IntBuilder value =
        memoryInit.addInt(MemoryInitEntry::Value, "MemoryInitValue")
            .range(0, kMaxMemoryInitValue)
            .value(0)
            .level(Level::Expert)
            .doc(
                "Defines a fixed value to set the complete buffers memory to(in 'Fixed' mode) or defines the upper "
                "limit(including the actual value) of a ramp to be written to the complete buffer(in 'Ramp' mode). "
                "When this value is larger then the max. value a single byte can store, each value will consume 2 "
                "bytes of the buffer");
    const StringBuilder pattern =
        memoryInit.addString(MemoryInitEntry::Pattern, "MemoryInitPattern", kMemoryInitPattern)
            .level(Level::Expert)
            .doc("Contains an arbitrary binary pattern the initialise the buffer memory with");
    memoryInit.addString(MemoryInitEntry::PatternFileName, "MemoryInitPatternFileName", kMemoryInitPattern)
        .level(Level::Expert)
        .doc("Contains the file name of a binary pattern to load into the 'MemoryInitPattern' property");
    memoryInit
        .addMethod(MemoryInitEntry::PatternLoad, "MemoryInitPatternLoad@i",
                   handler<&CDriver::MemoryInitPatternLoad>(this))
        .level(Level::Expert)
        .doc(
            "Calling this method will load the binary pattern selected by 'MemoryInitPatternFileName' into the "
            "'MemoryInitPattern' property");
    const CCompAccess changed = callbacks.addMethod(kAnyIndex, "MemoryInitFeatureChanged@ii",
                                                    handler<&CDriver::MemoryInitFeatureChanged>(this));
    for (const CCompAccess feature :
         {CCompAccess(enable), CCompAccess(mode), CCompAccess(value), CCompAccess(pattern)}) {
        feature.compLink(changed);
    }

    system.addInt(SystemEntry::ImageProcessingOptimization, "ImageProcessingOptimization")
        .dict({{"MaximizeSpeed", ImageProcessingOptimization::MaximizeSpeed},
               {"MinimizeMemoryUsage", ImageProcessingOptimization::MinimizeMemoryUsage}})
        .value(ImageProcessingOptimization::MaximizeSpeed)
        .level(Level::Expert)
        .doc("Use this property to influence the behaviour of the internal image processing algorithms");
}

int CDriver::DriverAOIPropChanged(CCompAccess aoi) {
    try {
        const CCompAccess first = aoi.isList() ? aoi.compFirstChild() : aoi.compGetParam14();
        const CCompAccess list = first.compGetParam3();
        const int h = first[AoiEntry::H].propReadI();
        const int w = first[AoiEntry::W].propReadI();
        const int y = first[AoiEntry::Y].propReadI();
        const int x = first[AoiEntry::X].propReadI();
        char text[96];
        std::snprintf(text, sizeof text, "X:%d Y:%d W:%d H:%d", x, y, w, h);
        list.compSetDescription(text);
        return Result::Ok;
    } catch (const Eox& e) {
        m_log->writeWarning("%s: Exception %s(%d)\n", "ox::CDriver::DriverAOIPropChanged", e.getErrorString().c_str(),
                            e.getErrorCode());
        return e.getErrorCode();
    }
}

int CDriver::DriverRequestControlPropChanged(CCompAccess changed) {
    struct Visibility {
        RequestMode mode;
        bool settingHidden;
        bool othersHidden;  // "ResultQueue" and "RequestToUse"
    };
    static constexpr Visibility kVisibility[] = {
        {RequestMode::Manual, false, false},
        {RequestMode::Live, true, true},
        {RequestMode::Counting, true, true},
        {RequestMode::Trial, false, false},
        {RequestMode::UpdateBufferLayout, false, true},
    };
    try {
        const auto mode = changed[RequestControlEntry::Mode].propReadI<RequestMode>();
        for (const Visibility& each : kVisibility) {
            if (each.mode == mode) {
                changed[RequestControlEntry::Setting].setHidden(each.settingHidden);
                changed[RequestControlEntry::ResultQueue].setHidden(each.othersHidden);
                changed[RequestControlEntry::RequestToUse].setHidden(each.othersHidden);
            }
        }
        return Result::Ok;
    } catch (const Eox& e) {
        m_log->writeWarning("%s: Exception %s(%d)\n", "ox::CDriver::DriverRequestControlPropChanged",
                            e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

void CDriver::CreateRecommendedListsForUIs() {
    std::vector<std::string> names = {"ImagingSubsystem/Setting",
                                      "ImagingSubsystem/ImageRequestCtrl",
                                      "Info",
                                      "ImagingSubsystem/Requests",
                                      "Statistics",
                                      "System"};
    CheckDefaultLists(names);
    const StringBuilder recommended =
        ListBuilder(m_lists.info)
            .addString(InfoEntry::RecommendedListsForUIs, "RecommendedListsForUIs", CompFlag::Read | CompFlag::Array)
            .doc(
                "This property contains a list of categories that are recommended to be accessible by a dynamically "
                "created user interface")
            .displayName("Recommended Lists For User Interfaces")
            .level(Level::Expert);
    recommended.propWriteStrings(names);
}

CCompAccess CDriver::CreateIOSubSystemList(CCompAccess parent) {
    return ListBuilder(parent)
        .addList(DriverDataEntry::IOSubSystem, "IOSubSystem", kVisibleList)
        .displayName("Digital I/O")
        .doc("Digital I/O related features");
}

void CDriver::TouchSettingTemplateList() {
    const CCompAccess entry = m_lists.settingTemplate.child(SettingEntry::ImageProcessing);
    if (!entry.compIsValid()) {
        return;
    }
    const CCompAccess inner = entry.child(ImageProcessingEntry::ColorProcessing);
    if (inner.compIsValid()) {
        const CCompParamGuard touch(inner, true);
    }
}

void CDriver::createImagingSubsystem(EntryIndex deviceSpecificDataIndex, CCompAccess deviceSpecificDataParent) {
    m_lists.system =
        CComponentList::AddCopy(m_lists.driverData, m_lists.systemTemplate, "System", DriverDataEntry::System);
    const ListBuilder imaging =
        ListBuilder(m_lists.driverData).addList(DriverDataEntry::ImagingSubsystem, "ImagingSubsystem", kVisibleList);
    m_lists.imagingSubsystem = imaging;
    m_lists.requests = imaging.addList(ImagingEntry::Requests, "Requests", kVisibleFixedList)
                           .doc(
                               "This lists contains all features associated with the request buffers currently "
                               "allocated for this device");
    m_lists.requestControls = imaging.addList(ImagingEntry::ImageRequestCtrl, "ImageRequestCtrl", kHiddenList)
                                  .displayName("Image Request Controls")
                                  .description("Request Controls")
                                  .doc("This list contains one or multiple request control(s)")
                                  .level(Level::Advanced);
    createRequestControlFromBase("Base", "");
    m_lists.settings = imaging.addList(ImagingEntry::Setting, "Setting", kVisibleList)
                           .description("Acquisition Settings")
                           .doc("This list contains one or multiple acquisition setting(s)");

    const CCompAccess parent = deviceSpecificDataParent.compIsValid() ? deviceSpecificDataParent : CCompAccess(imaging);
    const ListBuilder data(
        CComponentList::AddCopy(parent, m_lists.deviceSpecificTemplate, "DeviceSpecificData", deviceSpecificDataIndex));
    m_lists.deviceSpecificData = data;
    data.addBinary(DeviceSpecificDataEntry::DefectiveFilterParameter, "DefectiveFilterParameter", kCalibrationData)
        .level(Level::Developer)
        .doc("Contains binary calibration data used by the defective pixel filter node");
    data.addBinary(DeviceSpecificDataEntry::FlatFieldFilterParameter, "FlatFieldFilterParameter", kCalibrationData)
        .level(Level::Developer)
        .doc("Contains binary calibration data used by the flat field filter node");
    data.addBinary(DeviceSpecificDataEntry::DarkCurrentFilterParameter, "DarkCurrentFilterParameter", kCalibrationData)
        .level(Level::Developer)
        .doc("Contains binary calibration data used by the dark current filter node");
}

}  // namespace ox
