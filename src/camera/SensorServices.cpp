#include "camera/SensorServices.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "cam_drv_ox/SensorFactory.h"
#include "foundation/Error.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "usb/OxUsb.h"

namespace ox {

namespace {

constexpr std::uint32_t kCarriageReturn = 13;
// The smallest EEPROM; boards other than CMOS ones carry no other.
constexpr int kStandardEepromSize = 8192;
// The HRTC's program memory and its mode register.
constexpr std::uint32_t kHrtcProgramPage = 160;
constexpr std::uint32_t kHrtcModeDevice = 60;

constexpr std::uint8_t lowByte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::string formatted(const char* format, std::va_list arguments) {
    std::vector<char> text(256);
    while (true) {
        std::va_list copy;
        va_copy(copy, arguments);
        const int needed = std::vsnprintf(text.data(), text.size(), format, copy);
        va_end(copy);
        if (needed < 0) {
            return {};
        }
        if (static_cast<std::size_t>(needed) < text.size()) {
            return std::string(text.data(), static_cast<std::size_t>(needed));
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

BoardFlags BoardFlags::fromId(std::uint32_t boardId) {
    BoardFlags flags;
    flags.extended = (boardId & BoardId::XType) != 0;
    flags.optionalRam = (boardId & BoardId::OptionalRam) != 0;
    flags.cmos = (boardId & BoardId::Cmos) != 0;
    flags.cmosVariant = flags.cmos && (boardId & BoardId::CmosVariant) != 0;
    return flags;
}

SensorServices::SensorServices(COxUsb& usb, LogMsgWriter* log, SettingsBase settingsBase)
    : m_usb(usb), m_log(log), m_settingsBase(std::move(settingsBase)) {}

void SensorServices::invalidateAddressCache() {
    const std::lock_guard lock(m_i2cLock);
    m_latchedAddress = kUnknownAddress;
}

// ---- I2C

int SensorServices::i2c_access(std::uint32_t device, std::uint32_t subAddress, int value, std::uint8_t* data) {
    if (value >= 0) {
        const std::array<std::uint8_t, 1> byte{lowByte(static_cast<std::uint32_t>(value))};
        m_usb.i2c_write(device, subAddress, byte);
    } else {
        std::uint8_t scratch = 0;
        m_usb.i2c_read(device, subAddress, std::span(data != nullptr ? data : &scratch, 1));
    }
    return 0;
}

int SensorServices::i2c_write_buffer(std::uint32_t device, std::uint32_t /*ignored*/, const std::string& bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const std::vector<std::uint8_t> data(bytes.begin() + 1, bytes.end());
    m_usb.i2c_write(device, static_cast<std::uint8_t>(bytes.front()), data);
    return 0;
}

int SensorServices::i2c_read_buffer(std::uint32_t device, int count, std::string& text) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::clamp(count, 0, kMaxReadBuffer)));
    m_usb.i2c_read(device, COxUsb::kNoSubAddress, data);
    text.clear();
    for (const std::uint8_t byte : data) {
        if (byte == kCarriageReturn || byte == 0) {
            break;
        }
        text.push_back(static_cast<char>(byte));
    }
    return 0;
}

int SensorServices::i2c_write_byte(std::uint32_t device, std::uint32_t value) {
    return i2c_access(device, kNoSubAddress, lowByte(value), nullptr);
}

int SensorServices::i2c_write_reg8(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) {
    return i2c_access(device, lowByte(subAddress), lowByte(value), nullptr);
}

int SensorServices::i2c_write_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) {
    const std::lock_guard lock(m_i2cLock);
    const std::array<std::uint8_t, 2> bytes{lowByte(value >> 8), lowByte(value)};
    m_usb.i2c_write(device, subAddress, bytes);
    return 0;
}

// The boards answer the low byte first, although they take the high byte first.
int SensorServices::i2c_read_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t& value) {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    m_usb.i2c_read(device, subAddress, std::span(&first, 1));
    m_usb.i2c_read(device, COxUsb::kNoSubAddress, std::span(&second, 1));
    value = static_cast<std::uint32_t>(second) * 256 + first;
    return 0;
}

void SensorServices::i2c_write_reg24(std::uint32_t device, std::uint32_t value) {
    const std::lock_guard lock(m_i2cLock);
    const std::array<std::uint8_t, 3> bytes{lowByte(value >> 8), lowByte(value >> 16), lowByte(value >> 24)};
    m_usb.i2c_write(device, lowByte(value), bytes);
}

int SensorServices::i2c_get_error() {
    return static_cast<int>(m_usb.i2c_geterr());
}

void SensorServices::fpga_load(std::span<const std::uint8_t> bitFile, std::uint32_t flag) {
    // A new configuration starts with its latch anywhere.
    invalidateAddressCache();
    m_usb.fpga_load(bitFile, flag);
}

void SensorServices::reset_capture_fifo() {
    if (m_log != nullptr) {
        m_log->writeDebug("%s: Reset capture fifo direct\n", "ox::CKestrelFunc::reset_capture_fifo");
    }
    m_usb.reset_fifo();
}

int SensorServices::reserved_query(std::uint32_t /*value*/) {
    return 0;
}

int SensorServices::set_capture_pars(const int* first, const int* second, const int* third) {
    if (m_log != nullptr) {
        m_log->writeDebug("%s: Set capture pars %d %d %d.\n", "ox::CKestrelFunc::set_capture_pars",
                          first != nullptr ? *first : 0, second != nullptr ? *second : 0,
                          third != nullptr ? *third : 0);
    }
    return 0;
}

// ---- The base setting's lists

CCompAccess SensorServices::FindProperty(const std::string& list, const std::string& path,
                                         const std::string& name) const {
    const CCompAccess base = m_settingsBase ? m_settingsBase() : CCompAccess::invalid();
    const CCompAccess owner = base.findChild(list);
    const CCompAccess within = path.empty() ? owner : owner.compFindByPath(path);
    return within.findChild(name);
}

int SensorServices::changeProperty(const char* origin, const std::string& list, const std::string& path,
                                   const std::string& name, const std::function<void(CCompAccess)>& change) {
    try {
        change(FindProperty(list, path, name));
    } catch (const Eox&) {
        if (m_log != nullptr) {
            m_log->writeError("%s: ERROR!!! Failed to write prop %s/%s.\n", origin, path.c_str(), name.c_str());
        }
    }
    return 0;
}

int SensorServices::setPropI(const std::string& path, const std::string& name, std::span<const int> values, int min,
                             int max, int step) {
    return changeProperty("ox::CKestrelFunc::setPropI", "Camera", path, name, [&](CCompAccess found) {
        found.propWriteI(max, -1).propWriteI(min, -2).propWriteI(step, -3);
        for (std::size_t i = 0; i < values.size(); ++i) {
            found.propWriteI(values[i], static_cast<int>(i));
        }
    });
}

int SensorServices::setPropI(const std::string& path, const std::string& name, int value, int min, int max, int step) {
    return setPropI(path, name, std::span(&value, 1), min, max, step);
}

int SensorServices::setPropIVal(const std::string& path, const std::string& name, int value) {
    return changeProperty("ox::CKestrelFunc::setPropIVal", "Camera", path, name,
                          [&](CCompAccess found) { found.propWriteI(value); });
}

int SensorServices::setPropF(const std::string& path, const std::string& name, double value, double min, double max,
                             double step) {
    return changeProperty("ox::CKestrelFunc::setPropF", "Camera", path, name, [&](CCompAccess found) {
        found.propWriteF(max, -1).propWriteF(min, -2).propWriteF(step, -3).propWriteF(value);
    });
}

int SensorServices::setPropFVal(const std::string& path, const std::string& name, double value) {
    return changeProperty("ox::CKestrelFunc::setPropFVal", "Camera", path, name,
                          [&](CCompAccess found) { found.propWriteF(value); });
}

int SensorServices::setPropIEnum(const std::string& list, const std::string& path, const std::string& name,
                                 const std::string& text, int value) {
    return changeProperty("ox::CKestrelFunc::setPropIEnum", list, path, name,
                          [&](CCompAccess found) { found.propAddTranslationEntry(text, value); });
}

int SensorServices::setPropIEnum_Camera(const std::string& path, const std::string& name, const std::string& text,
                                        int value) {
    return setPropIEnum("Camera", path, name, text, value);
}

void SensorServices::getPropIEnumDict(const std::string& path, const std::string& name, SensorDictionary& dictionary) {
    try {
        TranslationDict found;
        FindCameraProperty(path, name).propGetTranslationDict(found);
        dictionary.assign(found.begin(), found.end());
    } catch (const Eox&) {
        if (m_log != nullptr) {
            m_log->writeError("%s: ERROR!!! Failed to query dict for prop %s/%s.\n",
                              "ox::CKestrelFunc::getPropIEnumDict", path.c_str(), name.c_str());
        }
    }
}

// ---- The FPGA's memory

void SensorServices::latchAddress(std::uint32_t address, std::uint32_t step, std::uint32_t lowDevice,
                                  std::uint32_t pageDevice) {
    if (m_latchedAddress != address) {
        i2c_write_byte(lowDevice, address & 0xFF);
        i2c_write_byte(pageDevice, (address >> 8) & 0xFF);
    }
    // The latch advances within its page only.
    m_latchedAddress = (address & 0xFF00) | ((address + step) & 0xFF);
}

int SensorServices::indirect_write_word(std::uint32_t index, std::uint32_t page, std::uint32_t value,
                                        std::uint32_t lowDevice, std::uint32_t highDevice, std::uint32_t dataDevice) {
    const std::lock_guard lock(m_i2cLock);
    try {
        latchAddress((page * 256 + index * 4) & 0xFFFF, 4, lowDevice, highDevice);
        i2c_write_reg24(dataDevice, value);
    } catch (const Eox&) {
        m_latchedAddress = kUnknownAddress;
        return -1;
    }
    return 0;
}

int SensorServices::indirect_write_byte(std::uint32_t offset, std::uint32_t page, std::uint8_t value,
                                        std::uint32_t lowDevice, std::uint32_t highDevice, std::uint32_t dataDevice) {
    const std::lock_guard lock(m_i2cLock);
    try {
        latchAddress((page * 256 + offset) & 0xFFFF, 1, lowDevice, highDevice);
        return i2c_write_byte(dataDevice, value);
    } catch (const Eox&) {
        m_latchedAddress = kUnknownAddress;
        return -1;
    }
}

int SensorServices::indirect_read(std::uint32_t offset, std::uint32_t page, std::uint8_t* data, std::uint32_t lowDevice,
                                  std::uint32_t highDevice, std::uint32_t dataDevice) {
    const std::lock_guard lock(m_i2cLock);
    // Reading does not advance the latch as a write does: the next write sends its address again.
    m_latchedAddress = kUnknownAddress;
    try {
        const std::uint32_t address = (page * 256 + offset) & 0xFFFF;
        i2c_write_byte(lowDevice, address & 0xFF);
        i2c_write_byte(highDevice, (address >> 8) & 0xFF);
        i2c_access(dataDevice, kNoSubAddress, kRead, data);
    } catch (const Eox&) {
        return -1;
    }
    return 0;
}

// ---- Log and board

void SensorServices::vlog_message(SensorLogLevel level, const char* format, std::va_list arguments) {
    if (m_log == nullptr) {
        return;
    }
    const std::string text = formatted(format, arguments);
    switch (level) {
        case SensorLogLevel::Warning:
        case SensorLogLevel::Error:
            m_log->writeError("%s", text.c_str());
            break;
        case SensorLogLevel::Important:
            m_log->writeImportantInformation("%s", text.c_str());
            break;
        default:
            m_log->writeDebug("%s", text.c_str());
            break;
    }
}

int SensorServices::get_eeprom_size() {
    if (m_eepromSize == 0) {
        const int size = m_board.cmos ? m_usb.get_eeprom_size() : kStandardEepromSize;
        if (m_log != nullptr) {
            m_log->writeImportantInformation("%s: EEPROM size of this device: %d bytes.\n",
                                             "ox::CKestrelFunc::get_eeprom_size", size);
        }
        m_eepromSize = size;
    }
    return m_eepromSize;
}

// ---- HRTC

int SensorServices::UploadHRTCProgram(std::span<const std::uint32_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        indirect_write_word(static_cast<std::uint32_t>(i), kHrtcProgramPage, words[i], LatchDevice::Low,
                            LatchDevice::Page, LatchDevice::Data);
    }
    return 0;
}

int SensorServices::SetHRTCMode(std::uint8_t mode) {
    return i2c_write_byte(kHrtcModeDevice, mode);
}

}  // namespace ox
