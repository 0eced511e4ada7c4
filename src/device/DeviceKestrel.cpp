#include "device/DeviceKestrel.h"

#include <vector>

#include "device/EepromDataEntry.h"
#include "device/HWUpdate.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/ObjectHandler.h"
#include "platform/properties/PropHandling.h"

namespace ox {

namespace {

constexpr int kCapabilities =
    DeviceCapability::Hotplugable | DeviceCapability::NonVolatileUserData | DeviceCapability::EventSupport;
constexpr int kDefaultFpgaChoice = -1;
constexpr std::uint32_t kMaintenanceFlags = CompFlag::Read | CompFlag::Hidden;
constexpr std::uint32_t kBootupDescriptorFlags = CompFlag::ReadOnly | CompFlag::Hidden | CompFlag::Binary;

DeviceBase::Identity identityOf(const std::string& product, const std::string& serial, const std::string& deviceVersion,
                                std::uint32_t firmwareVersion, std::uint32_t deviceId) {
    DeviceBase::Identity identity;
    identity.product = product;
    identity.family = KestrelFamilyName();
    identity.serial = serial;
    identity.driverLib = DeviceKestrel::FamilyName();
    identity.deviceVersion = deviceVersion;
    identity.firmwareVersion = firmwareVersion;
    identity.deviceId = deviceId;
    identity.state = static_cast<std::uint32_t>(DeviceState::Absent);
    identity.deviceClass = static_cast<std::uint32_t>(DeviceClass::Camera);
    identity.defaultRequestCount = DeviceKestrel::kDefaultRequestCount;
    return identity;
}

// Deletes a list that the property library has loaded, on every path.
class ImportedList {
public:
    explicit ImportedList(CCompAccess list) : m_list(list) {}
    ImportedList(const ImportedList&) = delete;
    ImportedList& operator=(const ImportedList&) = delete;
    ~ImportedList() { phDeleteComponent(m_list.hObj()); }
    CCompAccess get() const { return m_list; }

private:
    CCompAccess m_list;
};

bool isSet(CCompAccess features, const char* name) {
    const CCompAccess component = features.findChild(name);
    return component.compIsValid() && component.propReadI() != 0;
}

}  // namespace

std::string KestrelFamilyName() {
    return "oxKestrel";
}

DeviceKestrel::DeviceKestrel(CCompAccess parentList, const std::string& product, const std::string& serial,
                             const std::string& deviceVersion, std::uint32_t firmwareVersion, std::uint32_t deviceId,
                             std::uint32_t driverKind, const std::uint8_t* dataEntry, int dataEntrySize,
                             const std::uint8_t* bootHeader, int bootHeaderSize, CCompAccess callbacks)
    : DeviceBase(parentList, identityOf(product, serial, deviceVersion, firmwareVersion, deviceId)),
      m_callbacks(callbacks) {
    const ListBuilder list(GetDeviceListHandle());
    list.child(DeviceEntry::Capabilities).propWriteI(kCapabilities);
    list.addBinary(KestrelEntry::BootupDescriptor, "BootupDescriptor", kBootupDescriptorFlags)
        .bytes(bootHeader, bootHeader != nullptr && bootHeaderSize > 0 ? static_cast<std::size_t>(bootHeaderSize) : 0)
        .level(Level::Developer);
    list.addInt(KestrelEntry::CustomFPGAFileSelector, "CustomFPGAFileSelector")
        .dict({{"Default", kDefaultFpgaChoice}})
        .value(kDefaultFpgaChoice)
        .doc(
            "For some sensor/product combinations this property will allow to select a different FPGA file to load "
            "into the camera. Change the value of this property only if you know exactly what you are doing")
        .level(Level::Expert);
    list.addMethod(KestrelEntry::SetDeviceID, "SetDeviceID@ii", {&UpdateDevIdHandler, this}, kMaintenanceFlags);
    list.addMethod(KestrelEntry::UpdateFirmware, "UpdateFirmware@i", handler<&DeviceKestrel::UpdateFirmware>(this),
                   kMaintenanceFlags);
    list.addMethod(KestrelEntry::VerifyFirmware, "VerifyFirmware@i", handler<&DeviceKestrel::VerifyFirmware>(this),
                   kMaintenanceFlags);
    list.addInt(KestrelEntry::KernelDriver, "KernelDriver", CompFlag::Read)
        .dict({{"oxKestrel", 0}, {"oxKestrel2", 1}})
        .value(static_cast<int>(driverKind))
        .level(Level::Expert);
    const std::string customId = DecodeEEPROMEntry(
        dataEntry, dataEntry != nullptr && dataEntrySize > 0 ? static_cast<std::size_t>(dataEntrySize) : 0);
    if (!customId.empty()) {
        list.addString(KestrelEntry::CustomID, "CustomID", CompFlag::ReadOnly).value(customId).level(Level::Expert);
    }
    if (FeaturesFileExists()) {
        const ImportedList imported(CCompAccess().compCreate116(GetFeaturesFilePath({}), CCompAccess::kImportFlags, 0));
        const CCompAccess features = imported.get().findChild(KestrelFamilyName());
        if (features.compIsValid()) {
            // A switch that cannot be read refuses the whole file, before any other has changed the camera.
            applyFeatures(readFeatures(features));
        }
    }
    GetLogWriter()->writeImportantInformation("%s: Device %s(is running with kernel driver %s).\n",
                                              "ox::DeviceKestrel::DeviceKestrel",
                                              list.child(DeviceEntry::Serial).propReadS().c_str(),
                                              list.child(KestrelEntry::KernelDriver).propReadFormatted().c_str());
}

DeviceKestrel::~DeviceKestrel() = default;

DeviceKestrel::FeatureSwitches DeviceKestrel::readFeatures(CCompAccess features) {
    FeatureSwitches switches;
    switches.setSerialAndType = isSet(features, "RegisterSetSerialAndTypeFunction");
    switches.writeEeprom = isSet(features, "RegisterWriteEEPROMFunction");
    if (const CCompAccess fileName = features.findChild("RegisterCustomFPGAFileNameProperty"); fileName.compIsValid()) {
        switches.customFpgaFileName = fileName.propReadS();
    }
    switches.showConfigureFunctions = isSet(features, "DisplayDeviceConfigureFunctions");
    if (const CCompAccess initMode = features.findChild("InitMode"); initMode.compIsValid()) {
        TranslationDict& dictionary = switches.initMode.emplace();
        if (initMode.propTranslationDictSize() > 0) {
            initMode.propGetTranslationDict(dictionary);
        }
    }
    switches.clearUserData = isSet(features, "ClearUserData");
    switches.showAllowUnrecommendedFeatures = isSet(features, "ShowAllowUnrecommendedFeaturesProperty");
    switches.productionTestFeatures = isSet(features, "CreateProductionTestRelatedFeatures");
    FillI2CAddressSet(features, "I2CUnblockedReadAddresses", switches.i2cUnblockedReadAddresses);
    FillI2CAddressSet(features, "I2CUnblockedWriteAddresses", switches.i2cUnblockedWriteAddresses);
    return switches;
}

void DeviceKestrel::applyFeatures(FeatureSwitches switches) {
    const ListBuilder list(GetDeviceListHandle());
    if (switches.setSerialAndType) {
        list.addMethod(KestrelEntry::SetSerialAndType, "SetSerialAndType@isss", {&UpdateSerialAndTypeHandler, this},
                       CompFlag::Read);
    }
    if (switches.writeEeprom) {
        list.addMethod(KestrelEntry::WriteEEPROM, "WriteEEPROM@iiiss", {&DoWriteEEPROM, this}, CompFlag::Read);
    }
    if (switches.customFpgaFileName) {
        list.addString(KestrelEntry::CustomFPGAFileName, "CustomFPGAFileName", CompFlag::ReadWrite)
            .value(*switches.customFpgaFileName)
            .doc(
                "This feature will allow to select a custom FPGA file to download onto the camera. Use this feature "
                "with extrem care. Inappropriate files may damage the device. This property will become read-only "
                "once the device has been initialised")
            .level(Level::Expert);
    }
    if (switches.showConfigureFunctions) {
        for (const EntryIndex entry :
             {EntryIndex(KestrelEntry::SetDeviceID), EntryIndex(KestrelEntry::UpdateFirmware),
              EntryIndex(KestrelEntry::VerifyFirmware), EntryIndex(DeviceEntry::HWUpdateResult)}) {
            list.child(entry).compModifyFlags(false, CompFlag::Hidden);
        }
    }
    if (switches.initMode) {
        const IntBuilder property = list.addInt(KestrelEntry::InitMode, "InitMode", CompFlag::ReadWrite);
        for (const auto& [name, value] : *switches.initMode) {
            property.propAddTranslationEntry(name, value);
        }
    }
    if (switches.clearUserData) {
        ClearUserData();
    }
    if (switches.showAllowUnrecommendedFeatures) {
        list.child(DeviceEntry::AllowUnrecommendedFeatures).compModifyFlags(false, CompFlag::Hidden);
    }
    if (switches.productionTestFeatures) {
        m_productionTestFeatures = true;
    }
    m_i2cUnblockedReadAddresses.merge(switches.i2cUnblockedReadAddresses);
    m_i2cUnblockedWriteAddresses.merge(switches.i2cUnblockedWriteAddresses);
}

void DeviceKestrel::FillI2CAddressSet(CCompAccess features, const std::string& name, std::set<int>& addresses) {
    const CCompAccess property = features.findChild(name);
    if (!property.compIsValid()) {
        return;
    }
    for (int i = 0, count = property.valCount(); i < count; ++i) {
        addresses.insert(property.propReadI(i));
    }
}

std::string DeviceKestrel::DecodeEEPROMEntry(const std::uint8_t* bytes, std::size_t size) const {
    constexpr const char* kOrigin = "ox::DeviceKestrel::DecodeEEPROMEntry";
    using Outcome = EepromDataEntry::Decoded::Outcome;
    const EepromDataEntry::Decoded decoded = EepromDataEntry::decode(bytes, size);
    switch (decoded.outcome) {
        case Outcome::NoData:
            GetLogWriter()->writeError("%s: ERROR!!! No data.\n", kOrigin);
            break;
        case Outcome::NotEnoughData:
            GetLogWriter()->writeError("%s: ERROR!!! not enough data.\n", kOrigin);
            break;
        case Outcome::Corrupted:
            GetLogWriter()->writeError("%s: ERROR!!! Data corrupted.\n", kOrigin);
            break;
        case Outcome::ChecksumError:
            GetLogWriter()->writeError("%s: ERROR!!! Checksum error.\n", kOrigin);
            break;
        case Outcome::NoMarkers:
        case Outcome::Text:
            break;
    }
    return decoded.text;
}

int DeviceKestrel::ClearUserData() {
    int result = Result::NotSupported;
    const int size = GetUserDataCapacity();
    if (size > 0) {
        const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(size), 0);
        result = WriteUserDataToDevice(zeros.data(), static_cast<std::uint32_t>(size));
    }
    m_userDataCleared = result == Result::Ok;
    return result;
}

CCompAccess DeviceKestrel::GetCallbackList(CompHandle handle) {
    return m_callbacks.compIsValid() ? m_callbacks : CCompAccess(handle);
}

void DeviceKestrel::SetOpenTimePropertiesReadOnly(bool inUse, bool) {
    DeviceBase::SetOpenTimePropertiesReadOnly(inUse, true);
    const CCompAccess fileName = GetDeviceListHandle().child(KestrelEntry::CustomFPGAFileName);
    if (fileName.compIsValid()) {
        fileName.compModifyFlags(!inUse, CompFlag::Write);
    }
}

std::uint32_t DeviceKestrel::driverKind() const {
    return GetDeviceListHandle().child(KestrelEntry::KernelDriver).propReadI<std::uint32_t>();
}

}  // namespace ox
