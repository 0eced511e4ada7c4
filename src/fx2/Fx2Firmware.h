// Loading the controller: its firmware (Intel HEX text) into RAM or into the boot EEPROM, and an FPGA bit file over
// the bulk-out endpoint. Like the other controller routines these keep no state and hold no lock.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fx2/UsbDrvDevice.h"

namespace ox {

// A cursor over a text in memory, read line by line.
struct TextSource {
    explicit TextSource(std::string_view text)
        : begin(text.data()), cursor(text.data()), end(text.data() + text.size()) {}

    void rewind() { cursor = begin; }
    // Copies the next line into the buffer, ending it with a line feed and a zero byte. False at the end of the text.
    bool readLine(std::span<char> line);

    const char* begin;
    const char* cursor;
    const char* end;
};

// The controller's memory map.
constexpr uint16_t kCpuControlRegister = 0xE600;
constexpr uint8_t kCpuHold = 1;
constexpr uint8_t kCpuRun = 0;
bool fx2_is_external(uint16_t address, size_t length);

// Results of parse_ihex.
constexpr int kHexPokeFailed = -1;
constexpr int kHexNotARecord = -2;
constexpr int kHexUnsupportedType = -3;
constexpr int kHexRecordTooShort = -4;
constexpr size_t kMaxSegment = 1023;

using PokeRoutine = int (*)(void* context, uint16_t address, bool external, std::span<const uint8_t> data);
using ExternalTest = bool (*)(uint16_t address, size_t length);

// Hands the data of the records to `poke` in segments of consecutive bytes. Checksums are not examined.
int parse_ihex(TextSource& text, void* context, ExternalTest isExternal, PokeRoutine poke);

// 1 after success, -1 after a failed write.
int fx2_run_cpu(CUsbDrvDevice* device, bool run);
int fx2_load_ram(CUsbDrvDevice* device, TextSource& text);

// The boot EEPROM's C2 image ends below this offset, so that it never reaches user data or serial number.
constexpr uint32_t kBootImageLimit = 7000;
constexpr int kFirmwareTooLong = -11;
// The EEPROM's configuration byte.
constexpr uint8_t kConfigFastI2c = 0x01;       // 400 kHz, else 100 kHz
constexpr uint8_t kConfigDisconnected = 0x40;  // the controller starts disconnected
constexpr uint8_t kConfigKeptBits = 0x4F;
// Writes the firmware into the boot EEPROM, or with `verifyOnly` compares it there and writes nothing. A firmware
// whose image would reach kBootImageLimit is refused before anything is written.
int fx2_load_eeprom(CUsbDrvDevice* device, TextSource& text, const char* controllerType, uint8_t config,
                    bool verifyOnly);

// Results of fx2_fpga_load besides 0 and -1 (no bulk-out endpoint).
constexpr int kFpgaNotDone = -2;
constexpr int kFpgaBadHeader = -9;
constexpr int kFpgaSendFailed = -10;
// The bitstream inside a bit file: behind its preamble, four text fields and the data key. False for a file
// whose fields do not fit it.
bool fx2_bitstream_of(std::span<const uint8_t> bitFile, std::span<const uint8_t>& bits);
int fx2_write_fpga_bits(CUsbDrvDevice* device, std::span<const uint8_t> bits);
// Restarts the FPGA's configuration and sends the bitstream of the bit file. `option` is not consulted.
int fx2_fpga_load(CUsbDrvDevice* device, std::span<const uint8_t> bitFile, uint32_t option = 0);

// The controller firmware that the module carries, as Intel HEX text.
std::string_view fx2_builtin_firmware();

}  // namespace ox
