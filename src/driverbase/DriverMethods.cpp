// The "Methods" list of a driver instance, and the callbacks that take their parameters apart.
#include "driverbase/Driver.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "platform/properties/PropHandling.h"

namespace ox {

namespace {

// How a written-back parameter says that it holds a handle.
constexpr auto kHandleTag = static_cast<ValueType>(6);

// "GetInstance@p" answers the object itself, or null.
std::intptr_t DriverGetInstance(CompHandle, CompHandle, const TaggedValue* userValues, std::size_t userCount,
                                TaggedValue*, std::size_t) {
    if (userCount == 0 || userValues[0].tag != ValueType::Pointer) {
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(userValues[0].value.pointer);
}

const char* textOf(const TaggedValue& parameter) {
    return parameter.tag == ValueType::String ? parameter.value.text : nullptr;
}

}  // namespace

void CDriver::createMethodsList() {
    const ListBuilder methods = ListBuilder(m_lists.driverData)
                                    .addList(DriverDataEntry::Methods, "Methods", CompFlag::Read | CompFlag::NotStored);
    m_lists.methods = methods;
    methods.addMethod(MethodEntry::CreateRequestControl, "CreateRequestControl@iss",
                      handler<&CDriver::DriverCreateRequestControl>(this));
    methods.addMethod(MethodEntry::CreateSetting, "CreateSetting@iss", handler<&CDriver::DriverCreateSetting>(this));
    methods.addMethod(MethodEntry::GetInstance, "GetInstance@p", Handler{&DriverGetInstance, this});
    methods.addMethod(MethodEntry::ImageRequestConfigure, "ImageRequestConfigure@ii",
                      handler<&CDriver::ImageRequestConfigure>(this));
    methods.addMethod(MethodEntry::ImageRequestReset, "ImageRequestReset@iii",
                      handler<&CDriver::DriverImageRequestReset>(this));
    methods.addMethod(MethodEntry::ImageRequestSingle, "ImageRequestSingle@ii",
                      handler<&CDriver::ImageRequestSingle>(this));
    methods.addMethod(MethodEntry::ImageRequestUnlock, "ImageRequestUnlock@ii",
                      handler<&CDriver::ImageRequestUnlock>(this));
    methods.addMethod(MethodEntry::ImageRequestWaitFor, "ImageRequestWaitFor@iii",
                      handler<&CDriver::DriverImageRequestWaitFor>(this));
    methods.addMethod(MethodEntry::LoadDocFile, "LoadDocFile@is", handler<&CDriver::LoadDocFile>(this));
    methods.addMethod(MethodEntry::LoadSettings, "LoadSettings@isii", handler<&CDriver::DriverLoadSettings>(this));
    methods.addMethod(MethodEntry::LoadSettingsFromDefault, "LoadSettingsFromDefault@i",
                      handler<&CDriver::DriverLoadSettingsFromDefault>(this));
    methods.addMethod(MethodEntry::SaveDocFile, "SaveDocFile@is", handler<&CDriver::SaveDocFile>(this));
    methods.addMethod(MethodEntry::SaveSettings, "SaveSettings@isii", handler<&CDriver::DriverSaveSettings>(this));
    methods.addMethod(MethodEntry::SaveSettingsToDefault, "SaveSettingsToDefault@i",
                      handler<&CDriver::DriverSaveSettingsToDefault>(this));
    methods.addMethod(MethodEntry::SaveSystemToDefault, "SaveSystemToDefault@i",
                      handler<&CDriver::DriverSaveSystemToDefault>(this));
}

template <class Create>
int CDriver::createFromCall(const MethodCall& call, const char* origin, const char* missingSource, Create create) {
    const char* name = !call.parameters.empty() ? textOf(call.parameters[0]) : nullptr;
    const char* source = call.parameters.size() > 1 ? textOf(call.parameters[1]) : nullptr;
    if (name == nullptr || source == nullptr) {
        m_log->writeError("%s: At least one input parameter is invalid(unassigned): %p %p.\n", origin,
                          static_cast<const void*>(name), static_cast<const void*>(source));
        return Result::MissingParameter;
    }
    if (*source == '\0') {
        m_log->writeError(missingSource, origin);
        return Result::MissingParameter;
    }
    CCompAccess created = CCompAccess::invalid();
    try {
        created = create(std::string(name), std::string(source));
    } catch (const Eox& e) {
        m_log->writeError("%s: %s.\n", origin, e.getErrorString().c_str());
        return e.getErrorCode();
    }
    if (call.parameters.size() > 2) {
        call.parameters[2] = TaggedValue{kHandleTag, {.i64 = static_cast<std::int64_t>(created.hObj())}};
    }
    return Result::Ok;
}

int CDriver::DriverCreateSetting(const MethodCall& call) {
    return createFromCall(
        call, "ox::DriverCreateSetting", "%s: The name of the source setting must be specified.\n",
        [this](const std::string& name, const std::string& base) { return createSettingFromBase(name, base); });
}

int CDriver::DriverCreateRequestControl(const MethodCall& call) {
    return createFromCall(
        call, "ox::DriverCreateRequestControl", "%s: The name of the source request control must be specified.\n",
        [this](const std::string& name, const std::string& base) { return createRequestControlFromBase(name, base); });
}

int CDriver::DriverImageRequestReset(const MethodCall& call) {
    if (!call.has<int>(0) || !call.has<int>(1)) {
        return Result::MissingParameter;
    }
    return ImageRequestReset(call.get<std::uint32_t>(0), call.get<std::uint32_t>(1));
}

int CDriver::DriverImageRequestWaitFor(const MethodCall& call) {
    if (!call.has<int>(0) || !call.has<int>(1)) {
        return Result::MissingParameter;
    }
    return ImageRequestWaitFor(call.get<std::uint32_t>(0), call.get<int>(1));
}

int CDriver::checkSettingsCall(const MethodCall& call, const char* origin, const char* countMessage) const {
    static constexpr std::size_t kNeeded = 3;
    if (call.parameters.empty() || textOf(call.parameters[0]) == nullptr) {
        m_log->writeError("%s: ERROR!!! No parameters specified...\n", origin);
        return Result::MissingParameter;
    }
    if (call.parameters.size() != kNeeded) {
        m_log->writeError(countMessage, origin, static_cast<int>(call.parameters.size()), static_cast<int>(kNeeded));
        return Result::WrongParameterCount;
    }
    if (!call.has<int>(1) || !call.has<int>(2)) {
        return Result::MissingParameter;
    }
    return Result::Ok;
}

int CDriver::DriverLoadSettings(const MethodCall& call) {
    if (const int checked = checkSettingsCall(call, "ox::DriverLoadSettings",
                                              "%s: ERROR!!! Invalid parameter count(got: %d, need: %d)\n");
        checked != Result::Ok) {
        return checked;
    }
    return LoadSettings(call.get<std::string>(0), call.get<std::uint32_t>(1), call.get<std::uint32_t>(2), true);
}

int CDriver::DriverSaveSettings(const MethodCall& call) {
    if (const int checked = checkSettingsCall(call, "ox::DriverSaveSettings",
                                              "%s: ERROR!!! Invalid parameter count(got %d, need: %d)\n");
        checked != Result::Ok) {
        return checked;
    }
    return SaveSettings(call.get<std::string>(0), call.get<std::uint32_t>(1), call.get<std::uint32_t>(2));
}

int CDriver::DriverLoadSettingsFromDefault() {
    return LoadSettings(deviceText(DeviceEntry::Family), StorageFlag::Native, StorageScope::User, true);
}

int CDriver::DriverSaveSettingsToDefault() {
    const std::string serial = deviceText(DeviceEntry::Serial);
    phDeleteStoredSetting(serial.c_str(), StorageFlag::Native, StorageScope::User);
    SettingHierarchyProcessor(m_log).deleteHierarchy(serial, StorageFlag::Native, StorageScope::User);
    return SaveSettings(deviceText(DeviceEntry::Family), StorageFlag::Native, StorageScope::User);
}

int CDriver::DriverSaveSystemToDefault() {
    return SaveSystem(deviceText(DeviceEntry::Family));
}

std::string CDriver::deviceText(DeviceEntry entry) const {
    return m_device->GetDeviceListHandle().compFirstChild()[entry].propReadS();
}

int DriverDeleteInstance(CCompAccess driverData) {
    void* object = nullptr;
    driverData.child(DriverDataEntry::Methods).child(MethodEntry::GetInstance).readPointer(object);
    delete static_cast<CDriver*>(object);
    return Result::Ok;
}

}  // namespace ox
