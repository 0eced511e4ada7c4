// The device object of one camera of the family. On top of the base's information list it publishes the
// kernel driver, the boot header and the custom identifier of the camera, the maintenance methods, the
// FPGA choices read when the camera is opened, the switches of "features.xml", and the sensor calibration
// data kept in the user data.
//
// The enumeration's thread creates and deletes it. The I2C address sets never change after construction,
// so the camera function's threads read them without a lock; the calibration members have a lock of
// their own; everything else is reached through the property library.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/DeviceBase.h"
#include "foundation/AutoArrayPtr.h"
#include "foundation/CriticalSection.h"
#include "foundation/UsageInfo.h"

namespace ox {

// Positions in the information list of a camera, after those of every device.
enum class KestrelEntry : std::uint16_t {
    KernelDriver = 21,
    InitMode = 22,
    BootupDescriptor = 23,
    SetDeviceID = 24,
    UpdateFirmware = 25,
    VerifyFirmware = 26,
    CustomID = 27,
    CustomFPGAFileSelector = 28,
    CustomFPGAFileName = 29,
    WriteEEPROM = 30,
    SetSerialAndType = 31,
};

// Positions in the calibration lists below "UserData".
enum class CalibrationEntry : std::uint16_t { PixelClockSpecificData = 0, UpdateHandler = 1 };

std::string KestrelFamilyName();

class DeviceKestrel : public DeviceBase {
public:
    static constexpr int kUserDataCapacity = 512;
    static constexpr std::int16_t kDefaultRequestCount = 4;
    static constexpr const char* kFirmwareFileName = "usb_cam_fw.hex";

    // `callbacks` is the library-wide "Callbacks" list, or invalid when there is none.
    DeviceKestrel(CCompAccess parentList, const std::string& product, const std::string& serial,
                  const std::string& deviceVersion, std::uint32_t firmwareVersion, std::uint32_t deviceId,
                  std::uint32_t driverKind, const std::uint8_t* dataEntry, int dataEntrySize,
                  const std::uint8_t* bootHeader, int bootHeaderSize, CCompAccess callbacks = CCompAccess::invalid());
    ~DeviceKestrel() override;

    static std::string FamilyName() { return "oxKestrel"; }

    void AddUserDataSubLists(const std::uint8_t* image, std::uint32_t size) override;
    CCompAccess GetCallbackList(CompHandle handle) override;
    int WriteUserDataToDevice(const std::uint8_t* image, std::uint32_t size) override;
    std::string GetFamilyName() const override { return FamilyName(); }
    int GetUserDataCapacity() const override { return kUserDataCapacity; }
    using DeviceBase::SetOpenTimePropertiesReadOnly;
    void SetOpenTimePropertiesReadOnly(bool inUse, bool reserved) override;

    std::string DecodeEEPROMEntry(const std::uint8_t* bytes, std::size_t size) const;
    int ClearUserData();
    bool IsI2CReadAllowed(int address) const { return m_i2cUnblockedReadAddresses.contains(address); }
    bool IsI2CWriteAllowed(int address) const { return m_i2cUnblockedWriteAddresses.contains(address); }
    bool IsUserDataCleared() const { return m_userDataCleared; }
    bool ProductionTestFeaturesEnabled() const { return m_productionTestFeatures; }

    // Maintenance; each runs one hardware-update operation and returns its result.
    int UpdateDeviceID(int deviceId);
    int UpdateFirmware() { return LoadFirmware(false); }
    int VerifyFirmware() { return LoadFirmware(true); }
    int LoadFirmware(bool verifyOnly);
    int UpdateSerialAndType(const std::string& serial, const std::string& type, const std::string& reserved);
    int WriteEEPROM(std::uint32_t offset, std::uint32_t size, const std::string& text, const std::string& confirmation);

    // Calibration data
    void CreateCalibrationParameterLists(const std::string& description);
    int UpdateSensorCalibrationData();
    void GetSensorCalibrationData(int pixelClock_kHz, std::vector<int>& values);

private:
    // The switches of the feature file, all read before any of them takes effect.
    struct FeatureSwitches {
        bool setSerialAndType = false;
        bool writeEeprom = false;
        std::optional<std::string> customFpgaFileName;
        bool showConfigureFunctions = false;
        std::optional<TranslationDict> initMode;
        bool clearUserData = false;
        bool showAllowUnrecommendedFeatures = false;
        bool productionTestFeatures = false;
        std::set<int> i2cUnblockedReadAddresses;
        std::set<int> i2cUnblockedWriteAddresses;
    };
    static FeatureSwitches readFeatures(CCompAccess features);
    void applyFeatures(FeatureSwitches switches);
    static void FillI2CAddressSet(CCompAccess features, const std::string& name, std::set<int>& addresses);
    std::uint32_t driverKind() const;

    void DecodeCalibrationData(const AutoArrayPtr<std::uint8_t>& block);
    void EncodeCalibrationData(AutoArrayPtr<std::uint8_t>& out);
    void buildCalibrationLists(const std::string& description);
    void loadStoredCalibration();

    bool m_userDataCleared = false;
    bool m_productionTestFeatures = false;
    // Invalid until built, so that nothing reaches the library's root through them.
    CCompAccess m_calSensorCalibrationData = CCompAccess::invalid();
    CCompAccess m_calPixelClockSpecificData = CCompAccess::invalid();
    mutable CCriticalSection m_calibrationDataLock;
    std::map<int, std::vector<int>> m_sensorCalibrationData;
    std::set<int> m_i2cUnblockedReadAddresses;
    std::set<int> m_i2cUnblockedWriteAddresses;
    CCompAccess m_callbacks;

    USAGE(DeviceKestrel)
};

}  // namespace ox
