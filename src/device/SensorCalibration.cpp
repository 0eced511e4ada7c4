// The sensor calibration data of a camera: the lists in which users see and set the values per pixel
// clock, the map that the camera function reads, and the block stored as the user-data entry "!SCD".
#include <algorithm>

#include "device/CalibrationBlock.h"
#include "device/DeviceKestrel.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/ObjectHandler.h"
#include "foundation/PropertyScopes.h"

namespace ox {

namespace {
constexpr std::uint32_t kCalibrationValueFlags = CompFlag::Normal | CompFlag::Tunable;
constexpr const char* kUntilOpenedText =
    "Components in this list will become accessible when the device is opened for the first time";
constexpr const char* kPermanentText =
    "Changes in the list will become permanent when the function 'WriteUserDataToHardware' is called";
}  // namespace

void DeviceKestrel::AddUserDataSubLists(const std::uint8_t*, std::uint32_t) {
    m_calSensorCalibrationData = ListBuilder(userDataList())
                                     .addList(UserDataListEntry::FirstSubList, "SensorCalibrationData")
                                     .doc(kUntilOpenedText);
}

void DeviceKestrel::CreateCalibrationParameterLists(const std::string& description) {
    constexpr const char* kOrigin = "ox::DeviceKestrel::CreateCalibrationParameterLists";
    if (description.empty() || !m_calSensorCalibrationData.compIsValid()) {
        return;
    }
    const CCriticalSectionLock lock(m_calibrationDataLock);
    try {
        if (m_calSensorCalibrationData.compGetParam12() == 0) {
            buildCalibrationLists(description);
        }
        loadStoredCalibration();
        const ListBuilder calibration(m_calSensorCalibrationData);
        calibration.doc(kPermanentText);
        if (!calibration.child(CalibrationEntry::UpdateHandler).compIsValid()) {
            const CCompAccess method = calibration.addMethod(
                CalibrationEntry::UpdateHandler, "SensorCalibrationDataUpdateHandler@v",
                handler<&DeviceKestrel::UpdateSensorCalibrationData>(this), CompFlag::Read | CompFlag::Hidden);
            m_calSensorCalibrationData.compLink(method);
        }
    } catch (const Eox& error) {
        GetLogWriter()->writeError("%s: %d(%s).\n", kOrigin, error.getErrorCode(), error.getErrorString().c_str());
    }
}

void DeviceKestrel::buildCalibrationLists(const std::string& description) {
    constexpr const char* kOrigin = "ox::DeviceKestrel::CreateCalibrationParameterLists";
    m_calPixelClockSpecificData = ListBuilder(m_calSensorCalibrationData)
                                      .addList(CalibrationEntry::PixelClockSpecificData, "PixelClockSpecificData");
    const CalibrationDescription parsed = parseCalibrationDescription(description);
    for (const std::string& token : parsed.invalidTokens) {
        GetLogWriter()->writeError("%s: Invalid description token: %s.\n", kOrigin, token.c_str());
    }
    for (const std::string& token : parsed.unknownTokens) {
        GetLogWriter()->writeError("%s: Unknown description token: %s.\n", kOrigin, token.c_str());
    }
    for (const std::string& listName : parsed.lists) {
        const ListBuilder clock = ListBuilder(m_calPixelClockSpecificData).addList(kAnyIndex, listName);
        m_sensorCalibrationData.try_emplace(static_cast<int>(FrequencyFromListName(listName)),
                                            std::vector<int>(parsed.parameters.size(), 0));
        for (const CalibrationParameter& parameter : parsed.parameters) {
            if (!parameter.name) {
                continue;
            }
            const IntBuilder property = clock.addInt(kAnyIndex, *parameter.name, kCalibrationValueFlags);
            property.min(parameter.min).max(parameter.max);
            if (parameter.defaultValue) {
                property.defaultValue(*parameter.defaultValue);
            }
        }
    }
}

void DeviceKestrel::loadStoredCalibration() {
    constexpr const char* kOrigin = "ox::DeviceKestrel::CreateCalibrationParameterLists";
    const CCompAccess entry = FindUserDataEntry(CalibrationDataEntryName());
    if (!entry.compIsValid() || !m_calPixelClockSpecificData.compIsValid()) {
        return;
    }
    const CCompAccess data = entry.child(UserDataField::Data);
    AutoArrayPtr<std::uint8_t> block(data.propBinarySize());
    data.propReadBinary(block.data(), block.count());
    DecodeCalibrationData(block);

    // Writing the properties one by one must not let the change handler copy the rest, still old, back into
    // the map; it runs once when all are written.
    const CCompParamGuard suspended(m_calSensorCalibrationData, true);
    for (const CCompAccess clock : m_calPixelClockSpecificData.children()) {
        const std::string name = clock.name();
        const auto found = m_sensorCalibrationData.find(static_cast<int>(FrequencyFromListName(name)));
        if (found == m_sensorCalibrationData.end()) {
            GetLogWriter()->writeError("%s: ERROR!!! Corresponding entry for frequency %s not found.\n", kOrigin,
                                       name.c_str());
            continue;
        }
        std::vector<int>& values = found->second;
        for (std::size_t k = 0; k < values.size(); ++k) {
            const CCompAccess property = clock.child(static_cast<std::uint16_t>(k));
            // A stored value without its property, or outside the limits, is left out; the others still load.
            if (!property.compIsValid() || values[k] < property.propMinI() || values[k] > property.propMaxI()) {
                GetLogWriter()->writeWarning("%s: WARNING! Stored value %d at position %d for frequency %s ignored.\n",
                                             kOrigin, values[k], static_cast<int>(k), name.c_str());
                if (property.compIsValid()) {
                    values[k] = property.propReadI();  // the camera gets no value that its limits refuse
                }
                continue;
            }
            property.propWriteI(values[k]);
        }
    }
}

void DeviceKestrel::DecodeCalibrationData(const AutoArrayPtr<std::uint8_t>& block) {
    constexpr const char* kOrigin = "ox::DeviceKestrel::DecodeCalibrationData";
    const CCriticalSectionLock lock(m_calibrationDataLock);
    if (block.data() == nullptr || block.count() == 0) {
        GetLogWriter()->writeError("%s: ERROR!!! Invalid buffer pointer.\n", kOrigin);
        return;
    }
    const CalibrationDecode decoded = decodeCalibrationBlock(std::span(block.data(), block.count()));
    switch (decoded.outcome) {
        case CalibrationDecode::Outcome::TooSmall:
            GetLogWriter()->writeDebug("%s: Buffer too small to be decoded.\n", kOrigin);
            return;
        case CalibrationDecode::Outcome::UnsupportedVersion:
            GetLogWriter()->writeError(
                "%s: ERROR!!! Unsupported data format version(%d.%d). A newer driver will fix this problem.\n", kOrigin,
                decoded.majorVersion, decoded.minorVersion);
            return;
        case CalibrationDecode::Outcome::BadDescriptor:
            GetLogWriter()->writeError("%s: ERROR!!! Field wider than 32 bits in the stored data.\n", kOrigin);
            return;
        case CalibrationDecode::Outcome::Empty:
        case CalibrationDecode::Outcome::Records:
            break;
    }
    if (decoded.truncated) {
        GetLogWriter()->writeWarning("%s: WARNING! Stored data ends early, %d records kept.\n", kOrigin,
                                     static_cast<int>(decoded.records.size()));
    }
    for (const auto& [key, values] : decoded.records) {
        const auto found = m_sensorCalibrationData.find(key);
        if (found == m_sensorCalibrationData.end()) {
            GetLogWriter()->writeWarning(
                "%s: WARNING! Found entry for frequency %d kHz, which is not supported by this device.\n", kOrigin,
                key);
            continue;
        }
        found->second = values;
    }
}

void DeviceKestrel::EncodeCalibrationData(AutoArrayPtr<std::uint8_t>& out) {
    constexpr const char* kOrigin = "ox::DeviceKestrel::EncodeCalibrationData";
    const CCriticalSectionLock lock(m_calibrationDataLock);
    if (m_sensorCalibrationData.empty()) {
        return;
    }
    if (m_sensorCalibrationData.size() > CalibrationBlock::kMaxRecords) {
        GetLogWriter()->writeError("%s: ERROR!!! Too many records(%d), supported: %d.\n", kOrigin,
                                   static_cast<int>(m_sensorCalibrationData.size()),
                                   static_cast<int>(CalibrationBlock::kMaxRecords));
        return;
    }
    const std::size_t entries = m_sensorCalibrationData.begin()->second.size();
    if (entries > CalibrationBlock::kMaxEntries) {
        GetLogWriter()->writeError("%s: ERROR!!! Too many entries per record(%d), supported: %d.\n", kOrigin,
                                   static_cast<int>(entries), static_cast<int>(CalibrationBlock::kMaxEntries));
        return;
    }
    std::vector<FieldDescriptor> fields;
    const CCompAccess firstClock = m_calPixelClockSpecificData.compIsValid()
                                       ? m_calPixelClockSpecificData.compFirstChild()
                                       : CCompAccess::invalid();
    if (firstClock.compIsValid()) {
        for (const CCompAccess property : firstClock.children()) {
            if (fields.size() == entries) {
                break;
            }
            fields.push_back(
                calibrationFieldFor(property.propReadI(ValueIndex::Min), property.propReadI(ValueIndex::Max)));
        }
    }
    const std::vector<std::uint8_t> block = encodeCalibrationBlock(m_sensorCalibrationData, fields);
    out.realloc(block.size());
    std::copy(block.begin(), block.end(), out.data());
}

int DeviceKestrel::UpdateSensorCalibrationData() {
    constexpr const char* kOrigin = "ox::DeviceKestrel::UpdateSensorCalibrationData";
    const CCriticalSectionLock lock(m_calibrationDataLock);
    try {
        const std::vector<CCompAccess> clocks = m_calPixelClockSpecificData.compIsValid()
                                                    ? m_calPixelClockSpecificData.children()
                                                    : std::vector<CCompAccess>();
        for (const CCompAccess clock : clocks) {
            const std::string name = clock.name();
            const int frequency = static_cast<int>(FrequencyFromListName(name));
            if (frequency < 1) {
                GetLogWriter()->writeError("%s: ERROR!!! Invalid frequency_kHz identifier: %s\n", kOrigin,
                                           name.c_str());
                continue;
            }
            std::vector<int> values;
            for (const CCompAccess property : clock.children()) {
                values.push_back(property.propReadI());
            }
            const auto found = m_sensorCalibrationData.find(frequency);
            if (found == m_sensorCalibrationData.end()) {
                GetLogWriter()->writeError("%s: ERROR!!! Invalid frequency_kHz value: %d\n", kOrigin, frequency);
                continue;
            }
            found->second = std::move(values);
        }
        CCompAccess entry = FindUserDataEntry(CalibrationDataEntryName());
        if (!m_sensorCalibrationData.empty()) {
            if (!entry.compIsValid()) {
                entry = AddUserDataEntry(nullptr, CalibrationDataEntryName(), {}, {}, UserDataAccess::Read, 1,
                                         kFirstFreeIndex);
            }
            try {
                AutoArrayPtr<std::uint8_t> block;
                EncodeCalibrationData(block);
                if (block.count() > 0) {
                    entry.child(UserDataField::Data).propWriteVal(block.data(), block.count());
                }
            } catch (const Eox& error) {
                GetLogWriter()->writeError("%s: ERROR!!! Couldn't encode calibration data %d(%s)\n", kOrigin,
                                           error.getErrorCode(), error.getErrorString().c_str());
            }
        } else if (entry.compIsValid()) {
            DeleteUserDataEntry(entry.compIndex());
        }
    } catch (const Eox& error) {
        GetLogWriter()->writeError("%s: ERROR!!! %d(%s)\n", kOrigin, error.getErrorCode(),
                                   error.getErrorString().c_str());
    }
    return Result::Ok;
}

void DeviceKestrel::GetSensorCalibrationData(int pixelClock_kHz, std::vector<int>& values) {
    const CCriticalSectionLock lock(m_calibrationDataLock);
    const auto found = m_sensorCalibrationData.find(pixelClock_kHz);
    if (found == m_sensorCalibrationData.end()) {
        values.clear();
    } else {
        values = found->second;
    }
}

}  // namespace ox
