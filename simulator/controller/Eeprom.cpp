/*
 * Fills the memory chip when it is built and reads the cells back for the controller's start. load
 * takes the kept file if there is one, or else lays out the factory contents and saves them at
 * once; keep writes changed cells to the same file. The header, records and serial are decoded
 * afresh at each call, so they follow whatever the cells hold by then.
 */
#include "simulator/controller/Eeprom.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <stdexcept>

#include "platform/os/Files.h"
#include "platform/usbdriver/Transfer.h"

namespace ox::sim {
namespace {

constexpr size_t kAddressBytes = 2;
constexpr size_t kPageSize = 32;
constexpr uint8_t kErased = 0xFF;

enum Offset : size_t {
    kBootByte = 0,
    kVendorId = 1,
    kProductId = 3,
    kRelease = 5,
    kConfiguration = 7,
    kRecords = 8,
    kSerial = 8160,
    kDeviceId = 8191,
};

constexpr size_t kSerialSize = 12;
constexpr uint8_t kBootIdentifiers = 0xC0;
constexpr uint8_t kBootFirmware = 0xC2;
constexpr uint16_t kWaitingProduct = 0x0101;

constexpr size_t kRecordHeaderSize = 4;
constexpr uint32_t kLastRecord = 0x8000;
constexpr uint32_t kRecordLength = 0x03FF;
// Four bytes of code, and the record that lets the CPU run.
constexpr uint8_t kFactoryFirmware[] = {0x00, 0x04, 0x00, 0x00, 'b', 'o', 'o', 't', 0x80, 0x01, 0xE6, 0x00, 0x00};

bool isChipSize(size_t size) {
    // The minimum of 8192 bytes is what lets the code use its fixed offsets unchecked: kDeviceId,
    // at 8191, is the last cell of the smallest chip.
    return size >= 8192 && size <= 65536 && std::has_single_bit(size);
}

Bytes fromFactory(const CameraConfig& config) {
    Bytes cells(config.eepromSize, kErased);
    if (config.boot != BootImage::Blank) {
        cells[kBootByte] = config.boot == BootImage::Firmware ? kBootFirmware : kBootIdentifiers;
        putLittleEndian(cells, kVendorId, 2, usbdriver::kVendorId);
        putLittleEndian(cells, kProductId, 2, kWaitingProduct);
        putLittleEndian(cells, kRelease, 2, config.type);
        cells[kConfiguration] = 0;
    }
    if (config.boot == BootImage::Firmware) {
        std::ranges::copy(kFactoryFirmware, &cells[kRecords]);
    }
    if (!config.serial.empty()) {
        // A short serial is followed by zeros, not by erased cells: "A12" takes three cells and
        // leaves nine zeros.
        std::fill_n(&cells[kSerial], kSerialSize, 0);
        std::ranges::copy(config.serial, &cells[kSerial]);
    }
    cells[kDeviceId] = 0;
    return cells;
}

std::string folder() {
    return os::homeFolder() + "/simulator";
}

std::string fileOf(const CameraConfig& config) {
    char type[8];
    std::snprintf(type, sizeof type, "%04X-", config.type);
    // Type and serial make up the name, so two cameras that agree in both share one file. Type
    // 0x0102 with serial 77 gives "0102-77" before escaping.
    return config.keepEeprom ? folder() + "/" + os::escapeName(type + config.serial) + ".eeprom" : std::string();
}

bool save(const std::string& file, const Bytes& cells) {
    return os::createFolders(folder()) && os::replaceFile(file, std::string(cells.begin(), cells.end()));
}

Bytes load(const CameraConfig& config, const std::string& file) {
    // The configuration has to be valid even if a kept file then takes its place. In that case the
    // file's size, not eepromSize, decides how large the chip is.
    if (!isChipSize(config.eepromSize)) {
        throw std::invalid_argument("an EEPROM has 8, 16, 32 or 64 KiB");
    }
    if (config.serial.size() > kSerialSize) {
        throw std::invalid_argument("a serial number has at most 12 characters");
    }
    if (const auto kept = file.empty() ? std::nullopt : os::readFile(file)) {
        if (!isChipSize(kept->size())) {
            throw std::runtime_error(file + " does not have the size of an EEPROM");
        }
        return {kept->begin(), kept->end()};
    }
    Bytes cells = fromFactory(config);
    if (!file.empty() && !save(file, cells)) {
        throw std::runtime_error("cannot write " + file);
    }
    return cells;
}

}  // namespace

Eeprom::Eeprom(const CameraConfig& config) : Eeprom(config, fileOf(config)) {}

// The base class is built before m_file, so load still sees the name before it is moved away.
Eeprom::Eeprom(const CameraConfig& config, std::string file)
    : I2cMemory(load(config, file), kAddressBytes, kPageSize), m_file(std::move(file)) {}

bool Eeprom::keep(const Bytes& cells) {
    return m_file.empty() || save(m_file, cells);
}

std::optional<BootHeader> Eeprom::bootHeader() const {
    const uint8_t boot = cells()[kBootByte];
    // Any other first byte, such as the FF of an erased chip, means that there is no header, and
    // the controller stays bare.
    if (boot != kBootIdentifiers && boot != kBootFirmware) {
        return std::nullopt;
    }
    const auto word = [this](size_t offset) { return static_cast<uint16_t>(littleEndian(cells(), offset, 2)); };
    return BootHeader{word(kVendorId), word(kProductId), word(kRelease), boot == kBootFirmware};
}

std::vector<BootRecord> Eeprom::bootRecords() const {
    std::vector<BootRecord> records;
    for (ByteView rest = ByteView(cells()).subspan(kRecords); rest.size() >= kRecordHeaderSize;) {
        // The low ten bits hold the length and the top bit marks the last record: 0x8001 is a last
        // record with one byte of data.
        const uint32_t head = bigEndian(rest, 0, 2);
        const size_t length = head & kRecordLength;
        // The loop's condition guarantees four bytes, so the subtraction cannot wrap. A record
        // that is too long ends the search with an empty result, which also discards the records
        // before it.
        if (length > rest.size() - kRecordHeaderSize) {
            break;
        }
        // The data is a view into the cells, not a copy, so use the records before the cells
        // change.
        records.push_back({static_cast<uint16_t>(bigEndian(rest, 2, 2)), rest.subspan(kRecordHeaderSize, length)});
        if ((head & kLastRecord) != 0) {
            return records;
        }
        rest = rest.subspan(kRecordHeaderSize + length);
    }
    return {};
}

std::string Eeprom::serial() const {
    const ByteView field = ByteView(cells()).subspan(kSerial, kSerialSize);
    // Ends at the first zero or erased cell. A serial of the full 12 characters needs no end mark.
    return {field.begin(), std::ranges::find_if(field, [](uint8_t c) { return c == 0 || c == kErased; })};
}

}  // namespace ox::sim
