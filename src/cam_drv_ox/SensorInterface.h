// The only road from a sensor driver to the camera, its property lists and the log. The camera function
// implements it; any thread that calls a sensor may arrive here.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ox {

// Warning and Error both end up at the log's error level; Detail at its debug level.
enum class SensorLogLevel { Debug = 1, Warning = 2, Error = 3, Detail = 4, Important = 5 };

using SensorDictionary = std::vector<std::pair<std::string, int>>;

class CSensorInterface {
public:
    static constexpr std::uint32_t kNoSubAddress = 0xFFFFFFFF;
    // As the value of i2c_access: read instead of write.
    static constexpr int kRead = -1;
    // Added to the address of a chip whose register numbers have 16 bits.
    static constexpr std::uint32_t kWideSubAddress = 0x1000;
    static constexpr int kMaxReadBuffer = 32;

    virtual ~CSensorInterface() = default;

    // I2C. A failed USB transfer throws an EoxUSB; a missing acknowledge shows only in i2c_get_error.

    // Writes the low byte of value or, when value is negative, reads one byte into data.
    virtual int i2c_access(std::uint32_t device, std::uint32_t subAddress, int value, std::uint8_t* data) = 0;
    // One write, whose first byte travels in the place of the sub-address.
    virtual int i2c_write_buffer(std::uint32_t device, std::uint32_t ignored, const std::string& bytes) = 0;
    // Reads count bytes, at most kMaxReadBuffer; the text ends before the first carriage return or zero.
    virtual int i2c_read_buffer(std::uint32_t device, int count, std::string& text) = 0;
    virtual int i2c_write_byte(std::uint32_t device, std::uint32_t value) = 0;
    virtual int i2c_write_reg8(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) = 0;
    // High byte first.
    virtual int i2c_write_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) = 0;
    // Two one-byte reads, of which the first gives the LOW byte.
    virtual int i2c_read_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t& value) = 0;
    // All four bytes, the lowest first and in the place of the sub-address.
    virtual void i2c_write_reg24(std::uint32_t device, std::uint32_t value) = 0;
    // 0 when the last transfer was acknowledged.
    virtual int i2c_get_error() = 0;

    virtual void fpga_load(std::span<const std::uint8_t> bitFile, std::uint32_t flag) = 0;
    virtual void reset_capture_fifo() = 0;
    // Answers 0 and does nothing; it holds its place in the fixed order of these operations.
    virtual int reserved_query(std::uint32_t value) = 0;
    virtual int set_capture_pars(const int* first, const int* second, const int* third) = 0;

    // Properties of the base setting's "Camera" list, or of its sub-list `path`. Failures are logged, not reported.

    virtual int setPropI(const std::string& path, const std::string& name, std::span<const int> values, int min,
                         int max, int step) = 0;
    virtual int setPropI(const std::string& path, const std::string& name, int value, int min, int max, int step) = 0;
    virtual int setPropIVal(const std::string& path, const std::string& name, int value) = 0;
    virtual int setPropF(const std::string& path, const std::string& name, double value, double min, double max,
                         double step) = 0;
    virtual int setPropFVal(const std::string& path, const std::string& name, double value) = 0;
    // Adds a translation to a property of the base setting's list of that name.
    virtual int setPropIEnum(const std::string& list, const std::string& path, const std::string& name,
                             const std::string& text, int value) = 0;
    virtual int setPropIEnum_Camera(const std::string& path, const std::string& name, const std::string& text,
                                    int value) = 0;
    virtual void getPropIEnumDict(const std::string& path, const std::string& name, SensorDictionary& dictionary) = 0;

    // The FPGA's memory, through its address latch. These do not throw: they return 0, or -1 after a failed transfer.

    // At page * 256 + 4 * index.
    virtual int indirect_write_word(std::uint32_t index, std::uint32_t page, std::uint32_t value,
                                    std::uint32_t lowDevice, std::uint32_t highDevice, std::uint32_t dataDevice) = 0;
    // At page * 256 + offset; the offset may exceed 255.
    virtual int indirect_write_byte(std::uint32_t offset, std::uint32_t page, std::uint8_t value,
                                    std::uint32_t lowDevice, std::uint32_t highDevice, std::uint32_t dataDevice) = 0;
    virtual int indirect_read(std::uint32_t offset, std::uint32_t page, std::uint8_t* data, std::uint32_t lowDevice,
                              std::uint32_t highDevice, std::uint32_t dataDevice) = 0;

    virtual bool is_xtype_board() = 0;
    virtual bool is_cmos_board() = 0;
    virtual int get_usable_optional_ram_kb() = 0;

    // Formats and logs one line. An implementation supplies vlog_message.
    [[gnu::format(printf, 3, 4)]] void log_message(SensorLogLevel level, const char* format, ...);
    virtual void vlog_message(SensorLogLevel level, const char* format, std::va_list arguments) = 0;

    virtual int get_eeprom_size() = 0;

    // Gives the hardware time: the one sleep of the system, which tests may shorten. Unless overridden.
    virtual void wait_ms(unsigned milliseconds);
};

}  // namespace ox
