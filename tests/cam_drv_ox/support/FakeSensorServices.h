// A camera for testing a sensor driver on its own: it records the traffic, answers reads, fails on demand, never
// sleeps, and has a real "Camera" property list for the driver to tailor.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cam_drv_ox/CameraEntries.h"
#include "cam_drv_ox/SensorInterface.h"
#include "foundation/CompAccess.h"

namespace ox::test {

struct Transfer {
    enum class Kind {
        Register,      // a write with sub-address: the chip's register, its value
        Device,        // a write without: the device, its byte
        FpgaByte,      // the address in the FPGA's memory, the byte
        FpgaWord,      // the same for a word
        RegisterRead,  // the register
        DeviceRead,    // the device
        Text,          // the device; see FakeSensorServices::texts
        FpgaLoad,      // see FakeSensorServices::bitFiles
        FifoReset,
        Wait,  // no address; the milliseconds
    };

    Kind kind;
    std::uint32_t address = 0;
    std::uint32_t value = 0;

    bool operator==(const Transfer&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Transfer& transfer);

// Addresses with their values.
using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Makes a fresh folder the current directory for a while; sensors look for bit files and write dumps there.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::filesystem::path& folder);
    ~ScratchDirectory();

private:
    std::filesystem::path m_previous = std::filesystem::current_path();
    std::filesystem::path m_folder;
};

class FakeSensorServices : public CSensorInterface {
public:
    // The identifier sets the board flags.
    explicit FakeSensorServices(std::uint32_t boardId = 0);
    ~FakeSensorServices() override;

    // ---- The hardware

    std::uint32_t boardId;
    int usableRam_kB = 0;
    // The write address at which registers answer. Accesses to any other chip throw a std::logic_error.
    std::uint32_t chipDevice = 0;
    bool eightBitRegisters = false;
    // Writes go here and reads come from here, in the manner of whichever chip is being driven.
    std::map<std::uint32_t, std::uint32_t> registers;
    // What the FPGA's memory has been sent, by address.
    std::map<std::uint32_t, std::uint32_t> fpgaMemory;
    // What reads without sub-address get, by device. The last byte of each answers for good; the default is 0.
    std::map<std::uint32_t, std::deque<std::uint8_t>> deviceReplies;
    // Answers of i2c_get_error, and of i2c_read_buffer, likewise.
    std::deque<int> i2cErrors;
    std::string textReply;

    // ---- Faults

    // Lets that many transfers pass, then fails one in the way in which the camera function reports it. Waits do not
    // count. The failed transfer is not recorded.
    void failAfter(int transfers) { m_transfersUntilFailure = transfers; }
    bool failurePending() const { return m_transfersUntilFailure.has_value(); }
    // What register writes return. With a negative result they have no effect.
    int registerWriteResult = 0;
    std::function<void()> onWait;

    // ---- The record

    std::vector<Transfer> traffic;
    std::vector<std::string> texts;
    std::vector<std::vector<std::uint8_t>> bitFiles;
    std::vector<std::pair<SensorLogLevel, std::string>> log;

    void clearRecord();
    Writes recorded(Transfer::Kind kind) const;
    // The values written to an FPGA device, in order.
    std::vector<std::uint32_t> writtenTo(std::uint32_t device) const;
    // Whether a line of that level contains the text.
    bool logged(const std::string& text, SensorLogLevel level = SensorLogLevel::Debug) const;

    // ---- The setting. A property that cannot be written is logged at level Error, with "Failed to write prop".

    // "Gain_dB", "Aoi/W".
    CCompAccess property(const std::string& path, const std::string& list = "Camera") const;
    // The texts of its translations, in order and joined by commas.
    std::string choices(const std::string& path, const std::string& list = "Camera") const;
    // Value, minimum, maximum and step.
    std::vector<double> limits(const std::string& path) const;

    int i2c_access(std::uint32_t device, std::uint32_t subAddress, int value, std::uint8_t* data) override;
    int i2c_write_buffer(std::uint32_t device, std::uint32_t ignored, const std::string& bytes) override;
    int i2c_read_buffer(std::uint32_t device, int count, std::string& text) override;
    int i2c_write_byte(std::uint32_t device, std::uint32_t value) override;
    int i2c_write_reg8(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) override;
    int i2c_write_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) override;
    int i2c_read_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t& value) override;
    void i2c_write_reg24(std::uint32_t device, std::uint32_t value) override;
    int i2c_get_error() override;
    void fpga_load(std::span<const std::uint8_t> bitFile, std::uint32_t flag) override;
    void reset_capture_fifo() override;
    int reserved_query(std::uint32_t) override { return 0; }
    int set_capture_pars(const int*, const int*, const int*) override { return 0; }
    int setPropI(const std::string& path, const std::string& name, std::span<const int> values, int min, int max,
                 int step) override;
    int setPropI(const std::string& path, const std::string& name, int value, int min, int max, int step) override;
    int setPropIVal(const std::string& path, const std::string& name, int value) override;
    int setPropF(const std::string& path, const std::string& name, double value, double min, double max,
                 double step) override;
    int setPropFVal(const std::string& path, const std::string& name, double value) override;
    int setPropIEnum(const std::string& list, const std::string& path, const std::string& name, const std::string& text,
                     int value) override;
    int setPropIEnum_Camera(const std::string& path, const std::string& name, const std::string& text,
                            int value) override;
    void getPropIEnumDict(const std::string& path, const std::string& name, SensorDictionary& dictionary) override;
    int indirect_write_word(std::uint32_t index, std::uint32_t page, std::uint32_t value, std::uint32_t lowDevice,
                            std::uint32_t highDevice, std::uint32_t dataDevice) override;
    int indirect_write_byte(std::uint32_t offset, std::uint32_t page, std::uint8_t value, std::uint32_t lowDevice,
                            std::uint32_t highDevice, std::uint32_t dataDevice) override;
    int indirect_read(std::uint32_t offset, std::uint32_t page, std::uint8_t* data, std::uint32_t lowDevice,
                      std::uint32_t highDevice, std::uint32_t dataDevice) override;
    bool is_xtype_board() override { return (boardId & 0x80) != 0; }
    bool is_cmos_board() override { return (boardId & 0x4000) != 0; }
    int get_usable_optional_ram_kb() override { return usableRam_kB; }
    void vlog_message(SensorLogLevel level, const char* format, std::va_list arguments) override;
    int get_eeprom_size() override { return 8192; }
    void wait_ms(unsigned milliseconds) override;

private:
    bool tryRecord(const Transfer& transfer);
    void record(const Transfer& transfer);
    void checkChip(std::uint32_t device) const;
    int writeRegister(std::uint32_t device, std::uint32_t reg, std::uint32_t value);
    std::uint8_t readRegisterByte(std::uint32_t device, std::uint32_t reg);
    int writeFpga(const Transfer& transfer, std::uint32_t lowDevice, std::uint32_t highDevice,
                  std::uint32_t dataDevice);
    int changeProperty(const std::string& list, const std::string& path, const std::string& name,
                       const std::function<void(CCompAccess)>& change);

    std::recursive_mutex m_mutex;
    std::optional<int> m_transfersUntilFailure;
    std::uint32_t m_lastRegisterRead = 0;
    CCompAccess m_setting;
};

}  // namespace ox::test
