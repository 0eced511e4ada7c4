#include "camera/CameraInfoList.h"

#include "cam_drv_ox/Sensor.h"
#include "camera/KestrelFunc.h"
#include "device/DeviceBase.h"
#include "device/DeviceKestrel.h"
#include "driverbase/Driver.h"
#include "driverbase/DriverEntries.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "platform/properties/PropHandling.h"

namespace ox {

namespace {

using Entry = CameraInfoEntry;

constexpr std::uint32_t kReadOnly = CompFlag::ReadOnly;
constexpr std::uint32_t kReadWrite = CompFlag::Normal;
constexpr std::uint32_t kRegisterArrayFlags = 0x47;
constexpr int kRegisterCount = 218;
constexpr int kLargestRegister = 65535;

constexpr DictEntry kSensorCaps[] = {
    {"None", SensorCap::None},
    {"Exposure", SensorCap::Exposure},
    {"ExposureAuto", SensorCap::ExposureAuto},
    {"Gain", SensorCap::Gain},
    {"GainAuto", SensorCap::GainAuto},
    {"Offset", SensorCap::Offset},
    {"OffsetAuto", SensorCap::OffsetAuto},
    {"Binning", SensorCap::Binning},
    {"Trigger", SensorCap::Trigger},
    {"Flash", SensorCap::Flash},
    {"LineTrigger", SensorCap::LineTrigger},
    {"ShadingCorrection", SensorCap::ShadingCorrection},
    {"OverlappedExposure", SensorCap::OverlappedExposure},
    {"FrameDelay", SensorCap::FrameDelay},
    {"LineDelay", SensorCap::LineDelay},
    {"AutoControlAOI", SensorCap::AutoControlAOI},
    {"AutoControlSpeed", SensorCap::AutoControlSpeed},
    {"AutoControlDelay", SensorCap::AutoControlDelay},
    {"TemperatureSensor", SensorCap::TemperatureSensor},
};
constexpr DictEntry kColorModes[] = {{"Unknown", 0}, {"Grey", 1}, {"BayerMosaic", 2}};
constexpr DictEntry kColorPatterns[] = {
    {"Green-red", 0}, {"Red-green", 1}, {"Blue-green", 2}, {"Green-blue", 3}, {"Unknown", 4}};
constexpr int kUnknownColorPattern = 4;
constexpr DictEntry kSensorTypes[] = {{"Unknown", 0}, {"CCD", 1}, {"CMOS", 2}};

// A list loaded from a file, deleted at the end of the scope.
class TemporaryList {
public:
    explicit TemporaryList(CCompAccess list) : m_list(list) {}
    TemporaryList(const TemporaryList&) = delete;
    TemporaryList& operator=(const TemporaryList&) = delete;
    ~TemporaryList() { phDeleteComponent(m_list.hObj()); }
    CCompAccess get() const { return m_list; }

private:
    CCompAccess m_list;
};

}  // namespace

void CameraInfoList::create(const Context& context, const std::string& name) {
    m_context = context;
    try {
        build(name);
        importFeatureFile();
    } catch (const Eox& error) {
        if (m_context.log != nullptr) {
            m_context.log->writeError("%s: ERROR!!! An exception occurred: %s(%d)\n", "ox::CKestrelFunc::CreateInfo",
                                      error.getErrorString().c_str(), error.getErrorCode());
        }
        if (m_list.compIsValid() && m_list.hObj() != kRootHandle) {
            m_list.compDelete();
        }
        m_list = m_content = CCompAccess::invalid();
        throw;
    }
}

void CameraInfoList::build(const std::string& name) {
    m_state = m_context.info.child(InfoEntry::State);
    const ListBuilder list = ListBuilder(m_context.info.listRegister(name, 0, CompFlag::ReadWrite, InfoEntry::Camera))
                                 .doc("This list contains features to obtain information about the device");
    m_list = list;

    list.addInt(Entry::DeviceScanType, "DeviceScanType", kReadOnly)
        .dict({{"Areascan", 0}})
        .value(0)
        .doc("Scan type of the sensor of the device");
    list.addInt(Entry::SensorFPGAVersion, "SensorFPGAVersion", kReadOnly)
        .value(-1)
        .doc("The version of the FPGA in the device");
    list.addInt(Entry::SensorCaps, "SensorCaps", kReadOnly | CompFlag::BitMask)
        .dict(kSensorCaps)
        .value(SensorCap::None)
        .doc(
            "An enumerated property providing information about various capabilities of the image sensor of the "
            "device");
    list.addInt(Entry::SensorXRes, "SensorXRes", kReadOnly).value(0).doc("Effective width of the sensor in pixels");
    list.addInt(Entry::SensorYRes, "SensorYRes", kReadOnly).value(0).doc("Effective height of the sensor in pixels");
    list.addInt(Entry::SensorColorMode, "SensorColorMode", kReadOnly)
        .dict(kColorModes)
        .value(0)
        .doc("The color mode of the image sensor of the device")
        .addFlags(CompFlag::Write);
    list.addInt(Entry::SensorColorPattern, "SensorColorPattern", kReadOnly | CompFlag::Hidden)
        .dict(kColorPatterns)
        .value(kUnknownColorPattern)
        .doc("The sensor color pattern of the image sensor of the device");
    list.addInt(Entry::SensorType, "SensorType", kReadOnly)
        .dict(kSensorTypes)
        .value(0)
        .doc("The type of the sensor of the device");
    list.addInt64(Entry::DeviceSensorRevision, "DeviceSensorRevision", kReadOnly)
        .format("0x%llx")
        .doc("The revision of the image sensor of the device");
    list.addInt(Entry::AvailableOptionalRAM_KB, "AvailableOptionalRAM_KB", kReadOnly)
        .min(0)
        .value(0)
        .level(Level::Advanced)
        .doc(
            "The amount of available optional RAM to use for data storage in case of a temporary bandwidth "
            "shortage");
    list.addInt(Entry::UsableOptionalRAM_KB, "UsableOptionalRAM_KB", kReadOnly)
        .min(0)
        .value(0)
        .level(Level::Advanced)
        .doc("The amount of useable optional RAM to use for data storage in case of a temporary bandwidth shortage");
    list.addInt(Entry::UserEEPROMSize, "UserEEPROMSize", kReadOnly)
        .min(0)
        .value(0)
        .level(Level::Expert)
        .doc("The size of user EEPROM space(in bytes) that can be used for non-volatile application data storage");

    list.addString(Entry::DebugCmd, "!DebugCmd", kReadWrite).value("").level(Level::Expert);
    list.addString(Entry::DebugCmdReply, "!DebugCmdReply", kReadOnly).value("").level(Level::Expert);
    list.addMethod(Entry::DebugCmdWrite, "!DebugCmdWrite@i", m_context.debugCommand)
        .level(Level::Expert)
        .doc("Calling this function will execute the 'DebugCmd'");
    m_sensorGain =
        list.addDouble(Entry::SensorGain, "!SensorGain", kReadOnly).format("%f dB").value(0.0).level(Level::Expert);
    m_sensorExpose =
        list.addInt(Entry::SensorExpose, "!SensorExpose", kReadOnly).format("%d us").value(0).level(Level::Expert);
    m_sensorRegs = list.addInt(Entry::SensorRegs, "!SensorRegs", kRegisterArrayFlags)
                       .count(kRegisterCount)
                       .format("0x%04x")
                       .fill(0)
                       .level(Level::Expert);
    m_sensorRegAddr = list.addInt(Entry::SensorRegAddr, "!SensorRegAddr", kReadWrite)
                          .range(0, kLargestRegister, 1)
                          .format("0x%04x")
                          .value(0)
                          .level(Level::Expert);
    m_sensorRegData =
        list.addInt(Entry::SensorRegData, "!SensorRegData", kReadWrite).format("0x%04x").value(0).level(Level::Expert);
    m_sensorRegDataReadback = list.addInt(Entry::SensorRegDataReadback, "!SensorRegDataReadback", kReadOnly)
                                  .format("0x%04x")
                                  .value(0)
                                  .level(Level::Expert);

    const MethodBuilder update =
        list.addMethod(Entry::Update, "!Update@v", handler<&CameraInfoList::OnSensorRegisterUpdate>(this))
            .level(Level::Expert)
            .doc("Calling this function will update the register list");
    list.addMethod(Entry::Write, "!Write@v", handler<&CameraInfoList::OnSensorRegisterWrite>(this))
        .level(Level::Expert)
        .doc("Calling this function will write the register data");
    // Choosing an address reads its register at once.
    m_sensorRegAddr.compLink(update);

    m_content = list.compFirstChild();
}

void CameraInfoList::importFeatureFile() {
    if (!DeviceBase::FeaturesFileExistsStatic()) {
        return;
    }
    const TemporaryList imported(
        CCompAccess().compCreate116(DeviceBase::GetFeaturesFilePath({}), CCompAccess::kImportFlags, 0));
    const CCompAccess family = imported.get().findChild(KestrelFamilyName());
    if (!family.compIsValid()) {
        return;
    }
    const CCompAccess diagnostics = family.findChild("Diagnostics");
    if (diagnostics.compIsValid()) {
        const ListBuilder copy(m_context.info.compCreateFromSource(diagnostics, {}, kDiagnosticsInfoIndex));
        copy.levelForAll(Level::Expert);
    }
    const CCompAccess allowed = m_context.deviceList.compIsValid()
                                    ? m_context.deviceList.child(DeviceEntry::AllowUnrecommendedFeatures)
                                    : CCompAccess::invalid();
    const CCompAccess enable = family.findChild("EnableUnrecommenedPixelClockSpeeds");
    if (allowed.compIsValid() && allowed.propReadI() == 1 && enable.compIsValid() && enable.propReadI() != 0) {
        m_unrecommendedClocks = true;
    }
}

bool CameraInfoList::isPresent() const {
    return m_state.compIsValid() && m_state.propReadI<DeviceState>() == DeviceState::Present;
}

int CameraInfoList::OnSensorRegisterUpdate() {
    try {
        CSensor* sensor = m_context.sensor ? m_context.sensor() : nullptr;
        if (!isPresent() || sensor == nullptr) {
            return Result::Ok;
        }
        m_sensorGain.propWriteF(sensor->get_gain());
        m_sensorExpose.propWriteI(sensor->get_expose());
        const auto value = static_cast<int>(sensor->read_register(m_sensorRegAddr.propReadI<std::uint32_t>()));
        m_sensorRegData.propWriteI(value);
        m_sensorRegDataReadback.propWriteI(value);
        return Result::Ok;
    } catch (const Eox& error) {
        if (m_context.log != nullptr) {
            m_context.log->writeError("%s: ERROR!!! %s/%d\n", "ox::CKestrelFunc::OnSensorRegisterUpdate",
                                      error.getErrorString().c_str(), error.getErrorCode());
        }
        return error.getErrorCode();
    }
}

int CameraInfoList::OnSensorRegisterWrite() {
    try {
        CSensor* sensor = m_context.sensor ? m_context.sensor() : nullptr;
        const int address = m_sensorRegAddr.propReadI();
        if (isPresent() && address > 0 && sensor != nullptr) {
            sensor->write_register(static_cast<std::uint32_t>(address), m_sensorRegData.propReadI<std::uint32_t>());
        }
    } catch (const Eox& error) {
        if (m_context.log != nullptr) {
            m_context.log->writeError("%s: ERROR!!! %s/%d\n", "ox::CKestrelFunc::OnSensorRegisterWrite",
                                      error.getErrorString().c_str(), error.getErrorCode());
        }
        return error.getErrorCode();
    }
    return OnSensorRegisterUpdate();
}

}  // namespace ox
