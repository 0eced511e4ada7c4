// The base of every device object: one camera that an enumeration has found, from that enumeration until
// the enumeration is closed. It publishes the device information list, named after the serial number,
// which the framework and the driver core read without opening the camera; owns the device's log writer;
// and carries the camera's non-volatile user data as the "UserData" list inside it.
//
// The enumeration's thread and the threads of property callbacks call it; it takes no lock of its own.
// The object deletes its lists when it goes, so that no method outlives it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/DriverDevice.h"
#include "device/UserDataImage.h"
#include "foundation/CompAccess.h"

namespace ox {

class CCallbackHandle;
class LogMsgWriter;

// Values of "HWUpdateResult".
enum class HWUpdateResult : int {
    None = 0,
    UpdatingFirmware = 1,
    FirmwareUpdateFailed = 2,
    DeviceInUse = 3,
    FirmwareUpdated = 4,
    SettingDeviceID = 5,
    DeviceIDFailed = 6,
    DeviceIDTooLarge = 7,  // has no text
    DeviceIDSet = 8,
    UserDataTooLong = 9,
    UserDataWriteError = 10,
    UserDataSet = 11,
    UserDataReadFailed = 12,
    FirmwareVerifyFailed = 13,
    FirmwareVerified = 14,
};

enum class DeviceClass : int { Generic = 0, Camera = 1, IntelligentCamera = 2, FrameGrabber = 3 };

namespace DeviceCapability {
enum : int {
    None = 0,
    Hotplugable = 1,
    SelectableVideoInputs = 2,
    NonVolatileUserData = 4,
    CameraDescriptionSupport = 8,
    EventSupport = 16
};
}

// Positions in the "UserData" list and in each of its entries.
enum class UserDataListEntry : std::uint16_t {
    Entries = 0,
    ReconnectBehaviour = 1,
    CreateUserDataEntry = 2,
    DeleteUserDataEntry = 3,
    WriteUserDataToHardware = 4,
    MemoryAvailable = 5,
    MemoryConsumed = 6,
    FirstSubList = 7,
};
enum class UserDataField : std::uint16_t { Name = 0, Data = 1, Access = 2, Password = 3, ValidatedEntry = 4 };
enum class ReconnectBehaviour : int { KeepCachedData = 0, UpdateFromDeviceData = 1 };

class DeviceBase : public DriverDevice {
public:
    using UserDataEntry = ox::UserDataEntry;

    struct Identity {
        std::string product;
        std::string family;
        std::string serial;
        std::string driverLib;
        std::string deviceVersion;
        std::uint32_t firmwareVersion = 0;
        std::uint32_t deviceId = 0;
        std::uint32_t state = 0;
        std::uint32_t deviceClass = 0;
        std::string firmwareVersionFormat;
        std::string logWriterName;  // empty: made of family and device ID
        std::int16_t defaultRequestCount = 4;
    };

    DeviceBase(CCompAccess parentList, const Identity& identity);
    ~DeviceBase() override;
    DeviceBase(const DeviceBase&) = delete;
    DeviceBase& operator=(const DeviceBase&) = delete;

    // Called while the UserData list is built, after its own components and before its entries.
    virtual void AddUserDataSubLists(const std::uint8_t* image, std::uint32_t size);
    // Where the user data's internal change handler is registered.
    virtual CCompAccess GetCallbackList(CompHandle handle);
    virtual int DeviceSpecificRequest(void* first, void* second);
    virtual int WriteUserDataToDevice(const std::uint8_t* image, std::uint32_t size);
    virtual std::string GetFamilyName() const = 0;
    virtual int GetUserDataCapacity() const;
    virtual void SetOpenTimePropertiesReadOnly(bool inUse, bool reserved);
    void SetOpenTimePropertiesReadOnly(bool inUse) override { SetOpenTimePropertiesReadOnly(inUse, true); }

    CCompAccess GetDeviceListHandle() const override { return m_deviceList; }
    LogMsgWriter* GetLogWriter() const override { return m_logWriter.get(); }

    // "features.xml" in the data directory: the custom one, else the data root. Without a data root that fits
    // a path there is no data directory and no features file: both paths are empty.
    bool FeaturesFileExists() const;
    static bool FeaturesFileExistsStatic();
    static std::string GetFeaturesFilePath(const std::string& directory);
    static std::string GetDataDirectory(const std::string& directory);
    static std::string GetFeaturesFileName() { return "features.xml"; }
    std::string GetCameraFilesDirectory() const;

    // User data

    void CreateUserDataList(const std::uint8_t* image, std::uint32_t size);
    void RefreshUserData(const std::uint8_t* image, std::uint32_t size);
    // Index kFirstFreeIndex: the first free place; kAnyIndex: behind the last entry.
    CCompAccess AddUserDataEntry(CompHandle* out, const std::string& name, const std::string& data,
                                 const std::string& password, std::uint32_t access, std::uint8_t flag,
                                 std::uint16_t index);
    int CreateUserDataEntry(CompHandle* out);
    int DeleteUserDataEntry(std::int64_t index);
    // The entry's list, or an invalid accessor.
    CCompAccess FindUserDataEntry(const std::string& name) const;
    int UpdateUserData();
    int ValidateUserData(CompHandle component, const TaggedValue* values, std::size_t count);
    int WriteUserDataToHardware();
    void UpdateMemoryConsumed();
    void RemoveUserDataList();
    // False, with no records, for an image that fails its own check: its checksum, or a header that announces more
    // than the image holds. An erased or unknown image is no such failure: it holds no records.
    bool InterpretUserData(const std::uint8_t* image, std::uint32_t size, std::vector<UserDataEntry>& records) const;
    static std::uint16_t UserDataChecksum16(const std::uint8_t* bytes, std::uint32_t count);

    // The property callbacks.
    static std::intptr_t CreateUserDataEntryCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                     std::size_t userCount, TaggedValue* parameters,
                                                     std::size_t parameterCount);
    static std::intptr_t DeleteUserDataEntryCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                     std::size_t userCount, TaggedValue* parameters,
                                                     std::size_t parameterCount);
    static std::intptr_t WriteUserDataToHardwareCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                         std::size_t userCount, TaggedValue* parameters,
                                                         std::size_t parameterCount);
    static std::intptr_t UpdateUserDataCallback(CompHandle, CompHandle, const TaggedValue* userValues,
                                                std::size_t userCount, TaggedValue* parameters,
                                                std::size_t parameterCount);
    static std::intptr_t ValidateUserDataCallback(CompHandle self, CompHandle, const TaggedValue* userValues,
                                                  std::size_t userCount, TaggedValue* parameters,
                                                  std::size_t parameterCount);

protected:
    // For subclasses that write an entry of the update result.
    void setUpdateResult(HWUpdateResult result) const;
    CCompAccess userDataList() const { return m_userDataList; }

private:
    void createInformationList(CCompAccess parentList, const Identity& identity);
    void createLogWriter(const Identity& identity);
    // Sets the write access of an entry's fields from its access mode and password; false without a
    // password-table row.
    bool applyEntryAccess(CCompAccess entry);
    std::string storedPasswordOf(CCompAccess entry) const;
    // The user data laid out as an image, and the entries that went into it.
    void deleteOwnLists();

    CCompAccess m_userDataList = CCompAccess::invalid();
    CCompAccess m_entriesComponent = CCompAccess::invalid();
    CCompAccess m_updateMethod = CCompAccess::invalid();
    std::map<CompHandle, std::string> m_passwords;
    CCompAccess m_memoryConsumed;
    CCompAccess m_state;
    CCompAccess m_updateResult;
    std::unique_ptr<CCallbackHandle> m_validation;
    CCompAccess m_entriesList;
    CCompAccess m_deviceList;
    std::unique_ptr<LogMsgWriter> m_logWriter;
};

}  // namespace ox
