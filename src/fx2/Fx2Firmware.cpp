#include "fx2/Fx2Firmware.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "fx2/Fx2.h"
#include "fx2/Fx2Debug.h"
#include "fx2/Fx2Requests.h"

namespace ox {
namespace {

constexpr size_t kLineSize = 512;
constexpr int kRecordData = 0;
constexpr int kRecordEnd = 1;
constexpr size_t kRecordOverhead = 11;  // colon, length, address, type, checksum, line feed
constexpr int kPokeAttempts = 6;
constexpr uint32_t kFirstRecordOffset = 8;
constexpr uint32_t kRecordHeaderSize = 4;
constexpr uint32_t kConfigOffset = 7;
constexpr uint8_t kLastRecordFlag = 0x80;
constexpr size_t kMaxRecordLength = 1023;  // ten bits
constexpr uint32_t kFpgaRestartPulse_ms = 10;
constexpr size_t kFpgaPiece = 64;
constexpr uint8_t kLastClocks = 0xFF;
// The controller's on-chip memory, {first address, one beyond the last}; everything else is external.
constexpr std::pair<size_t, size_t> kOnChipMemory[] = {{0x0000, 0x2000}, {0xE000, 0xE200}};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

// A field of hex digits; digits beyond the line's end read as 0, so that a short line is caught by its length.
uint32_t hexField(const char* line, size_t length, size_t at, size_t digits) {
    uint32_t value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        value = value << 4 | static_cast<uint32_t>(i < length ? hexDigit(line[i]) : 0);
    }
    return value;
}

struct Segment {
    uint32_t start = 0;
    size_t length = 0;
    std::array<uint8_t, kMaxSegment> data{};
};

int flush(Segment& segment, void* context, ExternalTest isExternal, PokeRoutine poke) {
    const auto start = static_cast<uint16_t>(segment.start);
    const std::span<const uint8_t> data(segment.data.data(), segment.length);
    segment.length = 0;
    return poke(context, start, isExternal(start, data.size()), data) < 0 ? kHexPokeFailed : 0;
}

int ram_poke(void* context, uint16_t address, bool external, std::span<const uint8_t> data) {
    if (external) {
        FX2_MESSAGE("%s(%d): Cannot write %d bytes external memory at 0x%04x.\n", static_cast<int>(data.size()),
                    address);
        return -1;
    }
    auto* device = static_cast<CUsbDrvDevice*>(context);
    for (int attempt = 0; attempt < kPokeAttempts; ++attempt) {
        if (fx2_ven_write(device, "write on-chip", kFx2WriteMemory, address, data) == 0) {
            return 0;
        }
    }
    return -1;
}

struct EepromLoad {
    CUsbDrvDevice* device;
    uint32_t offset = kFirstRecordOffset;
    bool lastRecord = false;
    bool verifyOnly = false;
};

int eeprom_poke(void* context, uint16_t address, bool external, std::span<const uint8_t> data) {
    auto& load = *static_cast<EepromLoad*>(context);
    FX2_MESSAGE("%s(%d): EEPROM poke offs=0x%04x len=%d.\n", address, static_cast<int>(data.size()));
    if (external) {
        FX2_MESSAGE("%s(%d): EEPROM cannot init %d bytes external memory at 0x%04x.\n", static_cast<int>(data.size()),
                    address);
        return -1;
    }
    if (data.size() > kMaxRecordLength) {
        FX2_MESSAGE("%s(%d): Not fragmenting %d bytes.\n", static_cast<int>(data.size()));
        return -1;
    }
    if (load.offset + kRecordHeaderSize + data.size() > kBootImageLimit) {
        return -1;
    }
    const uint8_t header[kRecordHeaderSize] = {
        static_cast<uint8_t>(((data.size() >> 8) & 0x03) | (load.lastRecord ? kLastRecordFlag : 0)),
        static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    if (const int result = fx2_eep_write(load.device, load.offset, header, load.verifyOnly); result != 0) {
        return result;
    }
    if (const int result = fx2_eep_write(load.device, load.offset + kRecordHeaderSize, data, load.verifyOnly);
        result != 0) {
        return result;
    }
    load.offset += static_cast<uint32_t>(data.size()) + kRecordHeaderSize;
    return 0;
}

// Only adds up how far the boot image would reach.
int measure_poke(void* context, uint16_t, bool external, std::span<const uint8_t> data) {
    if (external || data.size() > kMaxRecordLength) {
        return -1;
    }
    *static_cast<uint32_t*>(context) += kRecordHeaderSize + static_cast<uint32_t>(data.size());
    return 0;
}

// The bit file's header, read through a bounded cursor.
class BitFileReader {
public:
    explicit BitFileReader(std::span<const uint8_t> bytes) : m_rest(bytes) {}

    bool skip(std::span<const uint8_t> expected) {
        if (m_rest.size() < expected.size() || !std::ranges::equal(m_rest.first(expected.size()), expected)) {
            return false;
        }
        m_rest = m_rest.subspan(expected.size());
        return true;
    }
    bool number(size_t width, size_t& value) {
        if (m_rest.size() < width) {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < width; ++i) {
            value = value << 8 | m_rest[i];
        }
        m_rest = m_rest.subspan(width);
        return true;
    }
    bool byte(uint8_t& value) {
        size_t wide = 0;
        const bool ok = number(1, wide);
        value = static_cast<uint8_t>(wide);
        return ok;
    }
    bool take(size_t length, std::span<const uint8_t>& field) {
        if (m_rest.size() < length) {
            return false;
        }
        field = m_rest.first(length);
        m_rest = m_rest.subspan(length);
        return true;
    }

private:
    std::span<const uint8_t> m_rest;
};

constexpr uint8_t kBitFilePreamble[] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
constexpr int kTextFields = 4;  // design name, part, date, time
constexpr uint8_t kDataKey = 'e';

}  // namespace

bool fx2_bitstream_of(std::span<const uint8_t> bitFile, std::span<const uint8_t>& bits) {
    BitFileReader reader(bitFile);
    if (!reader.skip(kBitFilePreamble)) {
        return false;
    }
    for (int field = 0; field < kTextFields; ++field) {
        uint8_t key = 0;
        size_t length = 0;
        std::span<const uint8_t> text;
        if (!reader.byte(key) || !reader.number(2, length) || !reader.take(length, text)) {
            return false;
        }
    }
    uint8_t key = 0;
    size_t length = 0;
    return reader.byte(key) && key == kDataKey && reader.number(4, length) && reader.take(length, bits);
}

bool TextSource::readLine(std::span<char> line) {
    if (cursor >= end || line.size() < 2) {
        return false;
    }
    size_t length = 0;
    while (cursor < end && *cursor != '\r' && *cursor != '\n' && length < line.size() - 2) {
        line[length++] = *cursor++;
    }
    while (cursor < end && (*cursor == '\r' || *cursor == '\n')) {
        ++cursor;
    }
    line[length++] = '\n';
    line[length] = '\0';
    return true;
}

bool fx2_is_external(uint16_t address, size_t length) {
    const size_t end = address + length;
    for (const auto& [first, limit] : kOnChipMemory) {
        if (address >= first && address < limit) {
            return end > limit;
        }
    }
    return true;
}

int parse_ihex(TextSource& text, void* context, ExternalTest isExternal, PokeRoutine poke) {
    std::array<char, kLineSize> line{};
    Segment segment;
    bool ended = false;
    while (!ended) {
        if (!text.readLine(line)) {
            FX2_MESSAGE("%s(%d): EOF without EOF record!\n");
            break;
        }
        if (line[0] == '#') {
            continue;
        }
        if (line[0] != ':') {
            FX2_MESSAGE("%s(%d): Not an ihex record: %s.", line.data());
            return kHexNotARecord;
        }
        const size_t lineLength = std::strlen(line.data());
        const uint32_t length = hexField(line.data(), lineLength, 1, 2);
        const uint32_t address = hexField(line.data(), lineLength, 3, 4);
        const uint32_t type = hexField(line.data(), lineLength, 7, 2);
        if (type == kRecordEnd) {
            ended = true;
            continue;
        }
        if (type != kRecordData) {
            FX2_MESSAGE("%s(%d): Unsupported record type: %u.\n", type);
            return kHexUnsupportedType;
        }
        if (lineLength < 2 * std::size_t{length} + kRecordOverhead) {
            FX2_MESSAGE("%s(%d): Record too short? len=%d strlen=%d.\n", static_cast<int>(length),
                        static_cast<int>(lineLength));
            return kHexRecordTooShort;
        }
        if (segment.length != 0 &&
            (address != segment.start + segment.length || segment.length + length > kMaxSegment)) {
            if (flush(segment, context, isExternal, poke) != 0) {
                return kHexPokeFailed;
            }
        }
        if (segment.length == 0) {
            segment.start = address;
        }
        for (uint32_t i = 0; i < length; ++i) {
            segment.data[segment.length++] = static_cast<uint8_t>(hexField(line.data(), lineLength, 9 + 2 * i, 2));
        }
    }
    if (segment.length != 0 && flush(segment, context, isExternal, poke) != 0) {
        return kHexPokeFailed;
    }
    return 0;
}

int fx2_run_cpu(CUsbDrvDevice* device, bool run) {
    const uint8_t control = run ? kCpuRun : kCpuHold;
    if (!fx2detail::requestOut(device, kFx2WriteMemory, kCpuControlRegister, 0, {&control, 1})) {
        FX2_MESSAGE("%s(%d): ERR_USB_CTRL_WRT: Run CPU call failed.\n");
        return -1;
    }
    return 1;
}

int fx2_load_ram(CUsbDrvDevice* device, TextSource& text) {
    if (fx2_run_cpu(device, false) < 0) {
        return -1;
    }
    if (const int result = parse_ihex(text, device, fx2_is_external, ram_poke); result != 0) {
        FX2_MESSAGE("%s(%d): Unable to download hexfile.\n");
        return result;
    }
    return fx2_run_cpu(device, true) < 0 ? -1 : 0;
}

int fx2_load_eeprom(CUsbDrvDevice* device, TextSource& text, const char* controllerType, uint8_t config,
                    bool verifyOnly) {
    const std::string_view type = controllerType != nullptr ? controllerType : "";
    if (type != "fx2") {
        FX2_MESSAGE("%s(%d): ?? Unrecognized microcontroller type %s ??.\n", controllerType);
        return -1;
    }
    config &= kConfigKeptBits;
    FX2_MESSAGE("%s(%d): Config = 0x%02x, %sconnected, I2C = %d KHz.\n", config,
                (config & kConfigDisconnected) != 0 ? "dis" : "", (config & kConfigFastI2c) != 0 ? 400 : 100);

    // The whole image is measured first: one that would reach the user data is refused with nothing written.
    uint32_t imageEnd = kFirstRecordOffset;
    if (const int result = parse_ihex(text, &imageEnd, fx2_is_external, measure_poke); result != 0) {
        FX2_MESSAGE("%s(%d): Unable to write EEPROM.\n");
        return result;
    }
    imageEnd += kRecordHeaderSize + 1;  // the record that lets the CPU run
    if (imageEnd > kBootImageLimit) {
        FX2_MESSAGE("%s(%d): Firmware of %u bytes does not fit below offset %u.\n", imageEnd, kBootImageLimit);
        return kFirmwareTooLong;
    }
    text.rewind();

    // Until the C2 byte is back, the camera would start with its C0 header and wait for firmware.
    const uint8_t identifiers = kBootIdentifiers;
    if (!verifyOnly) {
        if (const int result = fx2_eep_write(device, 0, {&identifiers, 1}, false); result != 0) {
            return result;
        }
    }
    EepromLoad load{device};
    load.verifyOnly = verifyOnly;
    if (const int result = parse_ihex(text, &load, fx2_is_external, eeprom_poke); result != 0) {
        FX2_MESSAGE("%s(%d): Unable to write EEPROM.\n");
        return result;
    }
    load.lastRecord = true;
    const uint8_t run = kCpuRun;
    if (const int result = eeprom_poke(&load, kCpuControlRegister, false, {&run, 1}); result != 0) {
        FX2_MESSAGE("%s(%d): Unable to append reset to EEPROM.\n");
        return result;
    }
    if (type != "an21") {
        if (const int result = fx2_eep_write(device, kConfigOffset, {&config, 1}, verifyOnly); result != 0) {
            return result;
        }
    }
    const uint8_t firmware = kBootFirmware;
    if (const int result = fx2_eep_write(device, 0, {&firmware, 1}, verifyOnly); result != 0) {
        return result;
    }
    FX2_MESSAGE("%s(%d): Download finished.\n");
    return 0;
}

int fx2_write_fpga_bits(CUsbDrvDevice* device, std::span<const uint8_t> bits) {
    CUsbDrvEndPoint* bulkOut = device != nullptr ? device->endPoint(kBulkOutEndPoint) : nullptr;
    std::array<uint8_t, kFpgaPiece> piece{};
    for (size_t done = 0; done < bits.size();) {
        const size_t size = std::min(kFpgaPiece, bits.size() - done);
        std::copy_n(bits.begin() + static_cast<ptrdiff_t>(done), size, piece.begin());
        auto length = static_cast<int32_t>(size);
        // A transfer that moves nothing would never end the loop.
        if (bulkOut == nullptr || bulkOut->xferData(piece.data(), length) != kUsbSuccess || length <= 0) {
            FX2_MESSAGE("%s(%d): ERR_USB_CTRL_WRT.\n");
            return -1;
        }
        done += std::min(static_cast<size_t>(length), size);
    }
    return 0;
}

int fx2_fpga_load(CUsbDrvDevice* device, std::span<const uint8_t> bitFile, uint32_t) {
    if (device == nullptr || device->endPoint(kBulkOutEndPoint) == nullptr) {
        FX2_MESSAGE("%s(%d): Endpoint 'BulkOut1' not found.\n");
        return -1;
    }
    FX2_MESSAGE("%s(%d): Setting up ports....\n");
    fx2_set_port(device, 0, kPortFpgaProgram, 0, kFpgaRestartPulse_ms);
    fx2_set_port(device, 0, kPortFpgaProgram, 1, kFpgaRestartPulse_ms);

    std::span<const uint8_t> bits;
    if (!fx2_bitstream_of(bitFile, bits)) {
        FX2_MESSAGE("%s(%d): Invalid bit file header.\n");
        return kFpgaBadHeader;
    }
    FX2_MESSAGE("%s(%d): Downloading %d bytes....\n", static_cast<int>(bits.size()));
    if (fx2_write_fpga_bits(device, bits) != 0) {
        FX2_MESSAGE("%s(%d): Error sending fpga bits.\n");
        return kFpgaSendFailed;
    }
    // An empty bitstream goes on like any other, so that the FPGA's DONE pin decides.
    FX2_MESSAGE("%s(%d): Send last clocks.\n");
    const uint8_t clocks = kLastClocks;
    if (fx2_write_fpga_bits(device, {&clocks, 1}) != 0) {
        FX2_MESSAGE("%s(%d): Error sending fpga bits.\n");
        return kFpgaSendFailed;
    }
    uint8_t port = 0;
    fx2_get_port(device, 0, &port);
    if ((port & kPortFpgaDone) == 0) {
        FX2_MESSAGE("%s(%d): Download error (done low) (0x%02x).\n", port);
        return kFpgaNotDone;
    }
    return 0;
}

}  // namespace ox
