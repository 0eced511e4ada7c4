#include "device/DeviceEnumerator.h"

#include <sstream>

#include "device/DeviceKestrel.h"
#include "device/DeviceTypeTable.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyScopes.h"
#include "platform/properties/PropHandling.h"
#include "usb/OxUsbEnumDevice.h"

namespace ox {

namespace {

constexpr int kEnumerationScopeTimeout_ms = 50000;
// Boards of this family with the second board-level variant may load another FPGA file.
constexpr std::uint32_t kFpgaChoiceFamily = 0xBC;

bool offersFpgaChoices(std::uint32_t deviceRelease) {
    return (deviceRelease & DeviceTypeBit::BoardLevelX) != 0 &&
           (deviceRelease & DeviceTypeBit::Family) == kFpgaChoiceFamily;
}

}  // namespace

DeviceEnumerator::DeviceEnumerator(CCompAccess parentList, LogMsgWriter* log, EnumeratorServices services)
    : m_parentList(parentList.hObj()), m_log(log), m_services(std::move(services)) {
    constexpr const char* kOrigin = "ox::DeviceEnumerator::DeviceEnumerator";
    std::uint32_t type = 0;
    std::ostringstream messages;
    if (m_services.initCpuSpecificProcessing) {
        m_services.initCpuSpecificProcessing(0, &type, &messages);
    }
    if (!messages.str().empty()) {
        m_log->writeDebug("%s(%d): %s.\n", kOrigin, __LINE__, messages.str().c_str());
    }
    const std::string typeName = m_services.cpuTypeToString ? m_services.cpuTypeToString(type) : std::string();
    m_log->writeImportantInformation("%s(%d): CPU type detected/assumed: 0x%x(%s).\n", kOrigin, __LINE__, type,
                                     typeName.c_str());
}

DeviceEnumerator::~DeviceEnumerator() {
    // The devices' handlers in the "Callbacks" list go with them; then the list, so that a later
    // enumeration can make it again.
    m_devices.clear();
    if (m_callbacks.hObj() != kInvalidHandle) {
        phDeleteComponent(m_callbacks.hObj());
    }
}

int DeviceEnumerator::RegisterLibWideFeatures(LogMsgWriter* log) {
    const CCompAccess parent = m_services.libWideParentList ? m_services.libWideParentList() : CCompAccess::invalid();
    if (!parent.compIsValid()) {
        (log != nullptr ? log : m_log)
            ->writeImportantInformation(
                "%s: Driver has not been configured for the registration of lib-wide "
                "features. Please update your device manager.\n",
                "ox::DeviceEnumerator::RegisterLibWideFeatures");
        return Result::NoLibWideFeatures;
    }
    m_callbacks = ListBuilder(parent.listRegister("Callbacks", 0, 19, kAnyIndex))
                      .doc(
                          "This list is meant as a container for the various callback handlers registered by the "
                          "driver")
                      .description("Store callback handler here! ");
    return Result::Ok;
}

DeviceBase* DeviceEnumerator::device(const std::string& serial) const {
    const auto found = m_devices.find(serial);
    return found == m_devices.end() ? nullptr : found->second.get();
}

DeviceBase* DeviceEnumerator::deviceOfList(CompHandle deviceList) const {
    for (const auto& [serial, device] : m_devices) {
        if (device->GetDeviceListHandle().hObj() == deviceList) {
            return device.get();
        }
    }
    return nullptr;
}

void SetAbsent::operator()(const std::pair<const std::string, std::unique_ptr<DeviceBase>>& element) const {
    constexpr const char* kOrigin = "ox::SetAbsent::operator ()";
    try {
        const CCompAccess list = element.second->GetDeviceListHandle();
        log->writeDebug("%s: (%s, index: %d, id: %x), size: %d CC: %d.\n", kOrigin, list.name().c_str(),
                        list.compIndex(), list.hObj(), list.compGetParam12(), list.compGetInfo15());
        list.child(DeviceEntry::State).propWriteI(DeviceState::Absent);
    } catch (const Eox& error) {
        log->writeError("%s: ERROR!!! Could not find/modify device state(%s(%d))...\n", kOrigin,
                        error.getErrorString().c_str(), error.getErrorCode());
    }
}

KestrelEnumerator::KestrelEnumerator(CCompAccess parentList, LogMsgWriter* log, EnumeratorServices services)
    : DeviceEnumerator(parentList, log, std::move(services)) {
    for (const DriverKind kind : {DriverKind::Generic, DriverKind::Own}) {
        m_enumerators.push_back(std::make_unique<COxUsbEnumDevice>(
            [this](const FoundDevice& found) { DeviceFound(found); },
            [this](bool arrival, const std::string& path) { return DeviceChanged(arrival, path); }, kind, m_log));
    }
}

KestrelEnumerator::~KestrelEnumerator() {
    // The enumeration objects' window threads call back into this object until they are gone.
    m_autoReenumerate = false;
    std::vector<std::unique_ptr<COxUsbEnumDevice>> enumerators;
    {
        const std::lock_guard lock(m_enumerationLock);
        enumerators = std::move(m_enumerators);
    }
    enumerators.clear();
    const std::lock_guard lock(m_enumerationLock);
    m_devices.clear();
}

int KestrelEnumerator::enumerate() {
    int count = 0;
    for (const auto& enumerator : m_enumerators) {
        count += enumerator->EnumDevices();
    }
    return count;
}

int KestrelEnumerator::EnumUSBDevices() {
    constexpr const char* kOrigin = "ox::KestrelEnumerator::EnumUSBDevices";
    const std::lock_guard lock(m_enumerationLock);
    const CPropLibScope303 scope(kEnumerationScopeTimeout_ms);
    m_log->writeDebug("+%s()\n", kOrigin);
    int count = 0;
    try {
        const SetAbsent setAbsent{m_log};
        for (const auto& element : m_devices) {
            setAbsent(element);
        }
        count = enumerate();
    } catch (const Eox& error) {
        m_log->writeError("%s: Exception occurred in USB Driver Enumerator: %s(%d).\n", kOrigin,
                          error.getErrorString().c_str(), error.getErrorCode());
        count = 0;
    }
    m_log->writeDebug("-%s: cnt=%d\n", kOrigin, count);
    return count;
}

int KestrelEnumerator::DeviceChanged(bool, const std::string&) {
    return m_autoReenumerate ? EnumUSBDevices() : 0;
}

void KestrelEnumerator::DeviceFound(const FoundDevice& found) {
    constexpr const char* kOrigin = "ox::KestrelEnumerator::DeviceFound";
    const CCompAccess parent(m_parentList);
    const std::lock_guard lock(m_enumerationLock);
    const CCompAccess existing = parent.findChild(found.serial);
    if (existing.compIsValid() && m_devices.contains(found.serial)) {
        m_devices.at(found.serial)
            ->RefreshUserData(found.userData.data(), static_cast<std::uint32_t>(found.userData.size()));
    } else {
        if (existing.compIsValid()) {
            // A list that no device object owns would keep this camera out for good.
            m_log->writeError("%s: ERROR! Device %s neither has been added nor seems it be recognized?!\n", kOrigin,
                              found.serial.c_str());
            try {
                existing.compDelete();
            } catch (const Eox&) {
            }
        }
        m_log->writeDebug("%s: Device %s not yet in list, adding now.\n", kOrigin, found.serial.c_str());
        try {
            if (!m_devices.contains(found.serial)) {
                const DeviceTypeTable KsDevtype;
                const std::string product =
                    KsDevtype.nameFromCode(static_cast<int>(found.deviceRelease & kDeviceTypeCodeMask));
                auto device = std::make_unique<DeviceKestrel>(
                    parent, product, found.serial, found.deviceVersion, found.firmwareVersion, found.deviceId,
                    static_cast<std::uint32_t>(found.driverKind), found.dataEntry.data(),
                    static_cast<int>(found.dataEntry.size()), found.bootHeader.data(),
                    static_cast<int>(found.bootHeader.size()), m_callbacks);
                std::vector<std::uint8_t> userData = found.userData;
                if (device->IsUserDataCleared()) {
                    std::fill(userData.begin(), userData.end(), std::uint8_t{0});
                }
                device->CreateUserDataList(userData.data(), static_cast<std::uint32_t>(userData.size()));
                if (offersFpgaChoices(found.deviceRelease) && m_services.fpgaFileChoices) {
                    const CCompAccess selector =
                        device->GetDeviceListHandle().child(KestrelEntry::CustomFPGAFileSelector);
                    for (const auto& [name, value] : m_services.fpgaFileChoices()) {
                        selector.propAddTranslationEntry(name, value);
                    }
                }
                m_devices.emplace(found.serial, std::move(device));
            }
        } catch (const Eox& error) {
            m_log->writeError("%s: Exception occurred in generate new device entry: %s(%d)\n", kOrigin,
                              error.getErrorString().c_str(), error.getErrorCode());
            return;
        }
    }
    try {
        const ListBuilder list(parent.findChild(found.serial));
        list.child(DeviceEntry::State).propWriteI(DeviceState::Present);
        list.child(DeviceEntry::DeviceID).propWriteI(static_cast<int>(found.deviceId));
        list.child(DeviceEntry::FirmwareVersion).propWriteI(static_cast<int>(found.firmwareVersion));
        list.child(DeviceEntry::HWUpdateResult).propWriteI(HWUpdateResult::None);
        list.child(KestrelEntry::KernelDriver).propWriteI(static_cast<int>(found.driverKind));
    } catch (const Eox& error) {
        m_log->writeError("%s: ERROR!!! Could not update the entries of device %s: %s(%d)\n", kOrigin,
                          found.serial.c_str(), error.getErrorString().c_str(), error.getErrorCode());
    }
}

}  // namespace ox
