// The user data of a device: the "UserData" list built from the camera's image, its entries with their
// access rules and passwords, and the image laid out again for writing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/DeviceBase.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/ObjectHandler.h"
#include "foundation/PropertyScopes.h"
#include "platform/properties/PropHandling.h"

namespace ox {

namespace {

constexpr DictEntry kReconnectBehaviours[] = {
    {"KeepCachedData", ReconnectBehaviour::KeepCachedData},
    {"UpdateFromDeviceData", ReconnectBehaviour::UpdateFromDeviceData},
};
// A validated entry offers every mode, a new one only the two with both read and write.
constexpr DictEntry kValidatedOnlyAccess[] = {
    {"Read with password", UserDataAccess::ReadWithPassword},
    {"Write with password", UserDataAccess::WriteWithPassword},
    {"Read", UserDataAccess::Read},
    {"Write", UserDataAccess::Write},
};
constexpr DictEntry kAccess[] = {
    {"Read/Write with password", UserDataAccess::ReadWriteWithPassword},
    {"Read/Write", UserDataAccess::ReadWrite},
};
// User-written names must not begin with these; the module's own entries do.
constexpr const char* kForbiddenFirstCharacters = "!";
constexpr int kHeaderBytesCounted = 10;
constexpr std::uint32_t kPasswordFieldFlags = CompFlag::Normal | CompFlag::Hidden;
constexpr std::uint32_t kValidatedFieldFlags = CompFlag::ReadOnly | CompFlag::Hidden;

CCompAccess field(CCompAccess entry, UserDataField which) {
    return entry.child(which);
}

std::string dataOf(CCompAccess entry) {
    const std::vector<std::uint8_t> bytes = field(entry, UserDataField::Data).propReadBytes();
    return std::string(bytes.begin(), bytes.end());
}

std::uint32_t accessOf(CCompAccess entry) {
    return field(entry, UserDataField::Access).propReadI<std::uint32_t>();
}

bool isProtected(std::uint32_t access) {
    return (access & UserDataAccess::Password) != 0;
}

}  // namespace

void DeviceBase::RemoveUserDataList() {
    if (m_userDataList.hObj() != kInvalidHandle && m_userDataList.hObj() != kRootHandle &&
        m_userDataList.compIsValid()) {
        m_userDataList.compDelete();
    }
    m_userDataList = CCompAccess::invalid();
    m_entriesComponent = CCompAccess::invalid();
    m_entriesList = CCompAccess::invalid();
    if (m_updateMethod.hObj() != kInvalidHandle) {
        phDeleteComponent(m_updateMethod.hObj());
        m_updateMethod = CCompAccess::invalid();
    }
    // The rows belong to entries that are gone; a new entry in the same place must not inherit one.
    m_passwords.clear();
}

void DeviceBase::CreateUserDataList(const std::uint8_t* image, std::uint32_t size) {
    RemoveUserDataList();
    const ListBuilder userData = ListBuilder(m_deviceList)
                                     .addList(DeviceEntry::UserData, "UserData")
                                     .doc("This list contains non-volatile user data access features");
    m_userDataList = userData;
    m_entriesList = userData.addList(UserDataListEntry::Entries, "Entries")
                        .doc("This list will contain individual records of non-volatile user data");

    const bool hotPlugable =
        (m_deviceList.child(DeviceEntry::Capabilities).propReadI() & DeviceCapability::Hotplugable) != 0;
    userData
        .addInt(UserDataListEntry::ReconnectBehaviour, "ReconnectBehaviour",
                CompFlag::Normal | (hotPlugable ? 0u : std::uint32_t{CompFlag::Hidden}))
        .dict(kReconnectBehaviours)
        .value(ReconnectBehaviour::KeepCachedData)
        .doc(
            "Controls the recoonect behaviour for Plug'n'Play devices. When a device is unplugged and the "
            "reconnected either the user data will be queried from the device again or the current state will be "
            "preseved(but then it might be neccessary to write it back to the hardware in order to make it "
            "permanent");
    userData
        .addMethod(UserDataListEntry::CreateUserDataEntry, "CreateUserDataEntry@i",
                   {&CreateUserDataEntryCallback, this})
        .doc("Will create a new user data entry");
    userData
        .addMethod(UserDataListEntry::DeleteUserDataEntry, "DeleteUserDataEntry@ii",
                   {&DeleteUserDataEntryCallback, this})
        .doc(
            "Pass the index of the entry you want to delete to this function. Entries which are protected by a "
            "password can only be deleted if the correct password is currently been set in the 'Password' "
            "property");
    userData
        .addMethod(UserDataListEntry::WriteUserDataToHardware, "WriteUserDataToHardware@i",
                   {&WriteUserDataToHardwareCallback, this})
        .doc(
            "All changes applied to the user data entries will not become permanent until this function has been "
            "called");

    m_validation = std::make_unique<CCallbackHandle>(CallbackKind::Validate, Handler{&ValidateUserDataCallback, this});

    userData.addInt(UserDataListEntry::MemoryAvailable, "MemoryAvailable_bytes", CompFlag::ReadOnly)
        .value(GetUserDataCapacity())
        .doc(
            "An integer property containing the number of bytes of user accessible, non-volatile memory this "
            "device has available");
    m_memoryConsumed = userData.addInt(UserDataListEntry::MemoryConsumed, "MemoryConsumed_bytes", CompFlag::ReadOnly)
                           .value(static_cast<int>(size))
                           .doc(
                               "An integer property containing the number of bytes of user accessible, "
                               "non-volatile memory currently consumed by user data");
    m_entriesComponent = m_userDataList.compFirstChild();

    AddUserDataSubLists(image, size);

    std::vector<UserDataEntry> records;
    InterpretUserData(image, size, records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const UserDataEntry& record = records[i];
        AddUserDataEntry(nullptr, record.name, record.data, record.password, record.access, record.flag,
                         static_cast<std::uint16_t>(i));
    }
    UpdateMemoryConsumed();
    // Registered last: in the UserData list itself it must not take a place that has a fixed owner.
    const ListBuilder callbacks(GetCallbackList(m_userDataList.hObj()));
    char methodName[300];
    std::snprintf(methodName, sizeof methodName, "%s_0x%p_UpdateUserData@i",
                  m_deviceList.child(DeviceEntry::Serial).propReadS().c_str(), static_cast<void*>(this));
    m_updateMethod =
        callbacks.addMethod(kAnyIndex, methodName, {&UpdateUserDataCallback, this}, CompFlag::Read | CompFlag::Hidden)
            .doc("Internal callback handler");
    m_entriesList.compLink(m_updateMethod);
}

CCompAccess DeviceBase::AddUserDataEntry(CompHandle* out, const std::string& name, const std::string& data,
                                         const std::string& password, std::uint32_t access, std::uint8_t flag,
                                         std::uint16_t index) {
    const CCompParamGuard suspended(m_entriesComponent, true);
    if (index == kFirstFreeIndex) {
        index = m_entriesList.compFirstFreeIndex();
    }
    if (index == kAnyIndex) {
        index = static_cast<std::uint16_t>(m_entriesList.compGetParam12());
    }
    const ListBuilder entry = ListBuilder(m_entriesList).addList(index, "Entry" + std::to_string(index));
    const std::uint32_t fieldFlags =
        ((access & UserDataAccess::Write) ? CompFlag::ReadWrite : CompFlag::Read) | CompFlag::FixedCount;

    entry.addString(UserDataField::Name, "Name", fieldFlags).value(name).callback(*m_validation);
    entry.addBinary(UserDataField::Data, "Data", fieldFlags).bytes(data.data(), data.size());
    const IntBuilder accessField = entry.addInt(UserDataField::Access, "Access", fieldFlags);
    if (flag == 1) {
        accessField.dict(kValidatedOnlyAccess).readOnly();
    }
    accessField.dict(kAccess).value(static_cast<int>(access));
    entry.addString(UserDataField::Password, "Password", kPasswordFieldFlags).value("");
    entry.addInt(UserDataField::ValidatedEntry, "ValidatedEntry", kValidatedFieldFlags).dict(kNoYes).value(flag);

    // The entry's own password, whatever an earlier entry in the same place had.
    m_passwords.insert_or_assign(entry.hObj(), password);
    // Until the first change, the fields would otherwise be open without the password.
    applyEntryAccess(entry);
    if (out != nullptr) {
        *out = entry.hObj();
    }
    return entry;
}

int DeviceBase::CreateUserDataEntry(CompHandle* out) {
    try {
        const CCompParamGuard suspended(m_entriesComponent, true);
        CompHandle handle = kInvalidHandle;
        AddUserDataEntry(&handle, {}, {}, {}, UserDataAccess::ReadWriteWithPassword, 0, kFirstFreeIndex);
        if (out != nullptr) {
            *out = handle;
        }
        return Result::Ok;
    } catch (const Eox& error) {
        m_logWriter->writeError("%s: Exception: %s(%d)\n", "ox::DeviceBase::CreateUserDataEntry",
                                error.getErrorString().c_str(), error.getErrorCode());
        return Result::InvalidState;
    }
}

int DeviceBase::DeleteUserDataEntry(std::int64_t index) {
    constexpr const char* kOrigin = "ox::DeviceBase::DeleteUserDataEntry";
    try {
        // An index beyond the 16 bits of a position must not name another entry.
        const CCompAccess entry = (index >= 0 && index < kAnyIndex && m_entriesList.hObj() != kInvalidHandle)
                                      ? m_entriesList.child(static_cast<std::uint16_t>(index))
                                      : CCompAccess::invalid();
        if (!entry.compIsValid()) {
            m_logWriter->writeError("%s: ERROR!!! Invalid user data entry index(%d).\n", kOrigin,
                                    static_cast<int>(index));
            return Result::MissingParameter;
        }
        const auto row = m_passwords.find(entry.hObj());
        if (isProtected(accessOf(entry))) {
            if (row == m_passwords.end()) {
                m_logWriter->writeError("%s: ERROR!!! User data table corrupted.\n", kOrigin);
                return Result::InvalidState;
            }
            if (field(entry, UserDataField::Password).propReadS() != row->second) {
                return Result::WrongPassword;
            }
        }
        int result = Result::Ok;
        if (row == m_passwords.end()) {
            m_logWriter->writeError("%s: ERROR!!! User data table corrupted during delete.\n", kOrigin);
            result = Result::InvalidState;
        } else {
            m_passwords.erase(row);
        }
        entry.compDelete();
        UpdateMemoryConsumed();
        return result;
    } catch (const Eox& error) {
        m_logWriter->writeError("%s: Exception: %s(%d)\n", kOrigin, error.getErrorString().c_str(),
                                error.getErrorCode());
        return Result::InvalidState;
    }
}

bool DeviceBase::applyEntryAccess(CCompAccess entry) {
    const std::uint32_t access = accessOf(entry);
    field(entry, UserDataField::Password).setHidden(!isProtected(access));
    const bool validated = field(entry, UserDataField::ValidatedEntry).propReadI() != 0;
    const std::string typed = field(entry, UserDataField::Password).propReadS();
    bool writable = !validated;
    const auto row = m_passwords.find(entry.hObj());
    if (row != m_passwords.end()) {
        writable = writable || row->second == typed;
        if (!validated && isProtected(access)) {
            row->second = typed;
        }
    }
    if (access == UserDataAccess::Read) {
        writable = false;
    }
    field(entry, UserDataField::Name).setWritable(writable);
    field(entry, UserDataField::Data).setWritable(writable);
    field(entry, UserDataField::Access).setWritable(!validated);
    return row != m_passwords.end();
}

int DeviceBase::UpdateUserData() {
    constexpr const char* kOrigin = "ox::DeviceBase::UpdateUserData";
    try {
        int result = Result::Ok;
        for (const CCompAccess entry : m_entriesList.children()) {
            if (!applyEntryAccess(entry)) {
                m_logWriter->writeError("%s: ERROR!!! User data table corrupted.\n", kOrigin);
                result = Result::InvalidState;
            }
        }
        UpdateMemoryConsumed();
        return result;
    } catch (const Eox& error) {
        m_logWriter->writeError("%s: Exception: %s(%d)\n", kOrigin, error.getErrorString().c_str(),
                                error.getErrorCode());
        return Result::InternalError;
    }
}

int DeviceBase::ValidateUserData(CompHandle component, const TaggedValue* values, std::size_t count) {
    constexpr const char* kOrigin = "ox::DeviceBase::ValidateUserData";
    const CCompAccess property(component);
    const auto names = [&] { return std::make_pair(property.compGetParam3().name(), property.name()); };
    for (std::size_t i = 0; i < count; ++i) {
        const TaggedValue& value = values[i];
        if (value.tag != ValueType::String) {
            const auto [entry, name] = names();
            m_logWriter->writeError(
                "%s: ERROR!!! Validation failed for %s(Property %s). Only string input is allowed. "
                "Value %d contains data of type %d\n",
                kOrigin, entry.c_str(), name.c_str(), static_cast<int>(i), static_cast<int>(value.tag));
            return PropError::ValidationFailed;
        }
        if (value.value.text == nullptr) {
            const auto [entry, name] = names();
            m_logWriter->writeError(
                "%s: ERROR!!! Validation failed for %s(Property %s). Unassigned pointer detected for value %d.\n",
                kOrigin, entry.c_str(), name.c_str(), static_cast<int>(i));
            return PropError::ValidationFailed;
        }
        if (value.value.text[0] != '\0' && std::strchr(kForbiddenFirstCharacters, value.value.text[0]) != nullptr) {
            const auto [entry, name] = names();
            m_logWriter->writeError(
                "%s: ERROR!!! Validation failed for %s(Property %s). The value passed to this "
                "property is not allowed to start with any of these characters: %s.\n",
                kOrigin, entry.c_str(), name.c_str(), kForbiddenFirstCharacters);
            return PropError::ValidationFailed;
        }
    }
    return Result::Ok;
}

int DeviceBase::WriteUserDataToHardware() {
    constexpr const char* kOrigin = "ox::DeviceBase::WriteUserDataToHardware";
    try {
        const int capacity = GetUserDataCapacity();
        if (capacity <= 0) {
            return Result::NotSupported;
        }
        UserDataImageWriter writer(static_cast<std::size_t>(capacity));
        int result = Result::Ok;
        HWUpdateResult code = HWUpdateResult::None;
        std::vector<CCompAccess> laidOut;
        for (const CCompAccess entry : m_entriesList.children()) {
            std::string name = field(entry, UserDataField::Name).propReadS();
            std::string data = dataOf(entry);
            const int index = entry.compIndex();
            const std::uint32_t access = accessOf(entry);
            std::string password;
            if (isProtected(access)) {
                const auto row = m_passwords.find(entry.hObj());
                if (row == m_passwords.end()) {
                    m_logWriter->writeError("%s: Internal error! Data table corrupt!\n", kOrigin);
                    result = Result::InvalidState;
                    code = HWUpdateResult::UserDataWriteError;
                } else {
                    password = row->second;
                }
            }
            m_logWriter->writeDebug("%s:  Processing entry %d = name: %s(%d bytes), data: %s(%d bytes), pUserData=%p\n",
                                    kOrigin, index, name.c_str(), static_cast<int>(name.size()), data.c_str(),
                                    static_cast<int>(data.size()),
                                    static_cast<const void*>(writer.image().data() + writer.position()));
            if (name.size() > UserDataFormat::kMaxNameLength) {
                m_logWriter->writeDebug("%s: Name string %s[%d] too long(%d), cutting to %d.\n", kOrigin, name.c_str(),
                                        index, static_cast<int>(name.size()),
                                        static_cast<int>(UserDataFormat::kMaxNameLength));
                name.resize(UserDataFormat::kMaxNameLength);
            }
            if (data.size() > UserDataFormat::kMaxDataLength) {
                m_logWriter->writeDebug("%s: Data string %s[%d] too long(%d), cutting to %d.\n", kOrigin, data.c_str(),
                                        index, static_cast<int>(data.size()),
                                        static_cast<int>(UserDataFormat::kMaxDataLength));
                data.resize(UserDataFormat::kMaxDataLength);
            }
            if (password.size() > UserDataFormat::kMaxPasswordLength) {
                m_logWriter->writeDebug("%s: Password string %d too long, cutting to %d.\n", kOrigin, index,
                                        static_cast<int>(UserDataFormat::kMaxPasswordLength));
                password.resize(UserDataFormat::kMaxPasswordLength);
            }
            const std::size_t needed = userDataRecordSize(name.size(), data.size(), password.size(), access);
            if (needed > writer.remaining()) {
                m_logWriter->writeError(
                    "%s: Entry %d(%s) does not fit in the memory. Bytes needed: %d, available: "
                    "%d. Skipping remaining data.\n",
                    kOrigin, index, name.c_str(), static_cast<int>(needed), static_cast<int>(writer.remaining()));
                code = HWUpdateResult::UserDataTooLong;
                break;
            }
            writer.add(name, data, password, access);
            laidOut.push_back(entry);
        }

        if (code == HWUpdateResult::None) {
            if (m_state.compIsValid() && m_state.propReadI<DeviceState>() != DeviceState::Present) {
                setUpdateResult(HWUpdateResult::UserDataWriteError);
            } else if (!writer.finish()) {
                m_logWriter->writeError(
                    "%s: ERROR!!! Could not calculate checksum. Error code: %d. Didn't write data.\n", kOrigin, 1);
            } else {
                result = WriteUserDataToDevice(writer.image().data(), static_cast<std::uint32_t>(capacity));
                // Only what the camera now holds counts as validated.
                if (result == Result::Ok) {
                    for (const CCompAccess entry : laidOut) {
                        field(entry, UserDataField::ValidatedEntry).propWriteI(1);
                    }
                }
            }
        } else {
            setUpdateResult(code);
        }
        m_logWriter->writeDebug("%s: BytesRemaining=%d\n", kOrigin, static_cast<int>(writer.remaining()));
        return result;
    } catch (const Eox& error) {
        m_logWriter->writeError("%s: Exception: %s(%d)\n", kOrigin, error.getErrorString().c_str(),
                                error.getErrorCode());
        return Result::InternalError;
    }
}

void DeviceBase::RefreshUserData(const std::uint8_t* image, std::uint32_t size) {
    if (!m_entriesComponent.compIsValid() ||
        m_userDataList.child(UserDataListEntry::ReconnectBehaviour).propReadI<ReconnectBehaviour>() ==
            ReconnectBehaviour::KeepCachedData) {
        return;
    }
    std::vector<UserDataEntry> records;
    if (!InterpretUserData(image, size, records)) {
        // The camera's copy is damaged; the entries here are the only good copy left, and can mend it.
        m_logWriter->writeWarning("%s: WARNING!!! The device's user data is damaged, the entries are kept.\n",
                                  "ox::DeviceBase::RefreshUserData");
        return;
    }
    const CCompParamGuard suspended(m_entriesList, true);
    std::vector<CCompAccess> entries = m_entriesList.children();
    while (entries.size() > records.size()) {
        m_passwords.erase(entries.back().hObj());
        entries.back().compDelete();
        entries.pop_back();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CCompAccess entry = entries[i];
        const UserDataEntry& record = records[i];
        field(entry, UserDataField::Data).propWriteVal(record.data.data(), record.data.size());
        field(entry, UserDataField::Name).propWriteS(record.name);
        field(entry, UserDataField::Access).propWriteI(static_cast<int>(record.access));
        // The camera's password replaces the old one, also when the record has none.
        m_passwords.insert_or_assign(entry.hObj(), record.password);
        field(entry, UserDataField::ValidatedEntry).propWriteI(record.flag);
        applyEntryAccess(entry);
    }
    for (std::size_t i = entries.size(); i < records.size(); ++i) {
        const UserDataEntry& record = records[i];
        AddUserDataEntry(nullptr, record.name, record.data, record.password, record.access, record.flag,
                         kFirstFreeIndex);
    }
    UpdateMemoryConsumed();
}

void DeviceBase::UpdateMemoryConsumed() {
    int consumed = kHeaderBytesCounted;
    for (const CCompAccess entry : m_entriesList.children()) {
        consumed += 4 + static_cast<int>(field(entry, UserDataField::Name).propReadS().size()) +
                    static_cast<int>(field(entry, UserDataField::Data).propBinarySize());
        if (isProtected(accessOf(entry))) {
            consumed += 1 + static_cast<int>(field(entry, UserDataField::Password).propReadS().size());
        }
    }
    m_memoryConsumed.propWriteI(consumed);
}

CCompAccess DeviceBase::FindUserDataEntry(const std::string& name) const {
    if (!m_entriesComponent.compIsValid()) {
        return CCompAccess::invalid();
    }
    for (const CCompAccess entry : m_entriesList.children()) {
        if (field(entry, UserDataField::Name).propReadS() == name) {
            return entry;
        }
    }
    return CCompAccess::invalid();
}

std::uint16_t DeviceBase::UserDataChecksum16(const std::uint8_t* bytes, std::uint32_t count) {
    return userDataChecksum16(std::span(bytes, count));
}

bool DeviceBase::InterpretUserData(const std::uint8_t* image, std::uint32_t size,
                                   std::vector<UserDataEntry>& records) const {
    constexpr const char* kOrigin = "ox::DeviceBase::InterpretUserData";
    records.clear();
    if (image == nullptr) {
        return true;
    }
    UserDataParse parsed = parseUserDataImage(std::span(image, size));
    if (size >= 4) {
        m_logWriter->writeDebug("%s: Found userdata Magic=0x%08x\n", kOrigin, parsed.magic);
    }
    if (parsed.version != 0) {
        m_logWriter->writeDebug("%s: Detected user data data format ver. %d: size: %d, checksum: %d.\n", kOrigin,
                                parsed.version, static_cast<int>(parsed.payloadSize),
                                static_cast<int>(parsed.storedChecksum));
    }
    switch (parsed.outcome) {
        case UserDataParse::Outcome::BadChecksum:
            m_logWriter->writeError("%s: ERROR!!! Userdata wrong Checksumm=%d\n", kOrigin,
                                    static_cast<int>(parsed.storedChecksum));
            return false;
        case UserDataParse::Outcome::BadCrc:
            m_logWriter->writeError("%s: Userdata(Ver. 2): ERROR!!! Checksum result: %d(should be:%d), errorCode: %d\n",
                                    kOrigin, static_cast<int>(parsed.storedChecksum),
                                    static_cast<int>(parsed.computedChecksum), parsed.crcError);
            return false;
        case UserDataParse::Outcome::TooShort:
            if (parsed.version != 0) {
                m_logWriter->writeError("%s: ERROR!!! User data header announces %d bytes, the image holds %d.\n",
                                        kOrigin, static_cast<int>(parsed.payloadSize), static_cast<int>(size));
                return false;
            }
            return true;
        case UserDataParse::Outcome::Records:
            if (parsed.truncated) {
                m_logWriter->writeWarning("%s: WARNING!!! A record reaches beyond the user data, %d records kept.\n",
                                          kOrigin, static_cast<int>(parsed.records.size()));
            }
            records = std::move(parsed.records);
            return true;
        case UserDataParse::Outcome::NoMagic:
            return true;
    }
    return true;
}

// Callbacks

namespace {
DeviceBase* objectOf(const TaggedValue* userValues, std::size_t userCount) {
    if (userCount == 0 || userValues[0].tag != ValueType::Pointer || userValues[0].value.pointer == nullptr) {
        return nullptr;
    }
    return static_cast<DeviceBase*>(userValues[0].value.pointer);
}
}  // namespace

std::intptr_t DeviceBase::CreateUserDataEntryCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                      std::size_t userCount, TaggedValue* parameters,
                                                      std::size_t parameterCount) {
    DeviceBase* device = objectOf(userValues, userCount);
    if (device == nullptr) {
        return Result::InvalidObject;
    }
    CompHandle created = kInvalidHandle;
    const int result = device->CreateUserDataEntry(&created);
    if (parameterCount > 0 && result == Result::Ok) {
        parameters[0].value.i = static_cast<std::int32_t>(created);
    }
    return result;
}

std::intptr_t DeviceBase::DeleteUserDataEntryCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                      std::size_t userCount, TaggedValue* parameters,
                                                      std::size_t parameterCount) {
    if (parameterCount == 0) {
        return Result::WrongParameterCount;
    }
    if (parameters[0].tag != ValueType::Int && parameters[0].tag != ValueType::Int64) {
        return Result::MissingParameter;
    }
    DeviceBase* device = objectOf(userValues, userCount);
    if (device == nullptr) {
        return Result::InvalidObject;
    }
    const std::int64_t index = parameters[0].tag == ValueType::Int ? parameters[0].value.i : parameters[0].value.i64;
    return device->DeleteUserDataEntry(index);
}

std::intptr_t DeviceBase::WriteUserDataToHardwareCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                          std::size_t userCount, TaggedValue*, std::size_t) {
    return ObjectHandlerCall<DeviceBase>([](DeviceBase& device) { return device.WriteUserDataToHardware(); },
                                         userValues, userCount);
}

std::intptr_t DeviceBase::UpdateUserDataCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                 std::size_t userCount, TaggedValue*, std::size_t) {
    return ObjectHandlerCall<DeviceBase>([](DeviceBase& device) { return device.UpdateUserData(); }, userValues,
                                         userCount);
}

std::intptr_t DeviceBase::ValidateUserDataCallback(CompHandle self, CompHandle, const TaggedValue* userValues,
                                                   std::size_t userCount, TaggedValue* parameters,
                                                   std::size_t parameterCount) {
    DeviceBase* device = objectOf(userValues, userCount);
    if (device == nullptr) {
        return Result::InvalidObject;
    }
    return device->ValidateUserData(self, parameters, parameterCount);
}

}  // namespace ox
