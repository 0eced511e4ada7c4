// What the camera's sensor driver may ask of the camera: I2C transfers in the byte orders the boards expect, the
// FPGA's memory behind its address latch, FPGA loads, the capture FIFO, the base setting's "Camera" list, the log
// and a few facts about the board.
//
// Any thread may call it. Composite transfers hold the I2C lock, which ranks below the camera's capture and
// snap-list locks; each single transfer is serialised by the connection itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "cam_drv_ox/SensorInterface.h"
#include "foundation/CompAccess.h"

namespace ox {

class COxUsb;
class LogMsgWriter;

// The I2C devices through which the FPGA's memory is reached: the low byte of the address, its page, and the data.
struct LatchDevice {
    enum : std::uint32_t { Data = 48, Low = 50, Page = 52 };
};

// The byte written to the HRTC's mode register.
struct HrtcModeByte {
    enum : std::uint8_t { Stop = 0, Run = 1 };
};

// The facts of a sensor board that follow from its identifier.
struct BoardFlags {
    bool extended = false;     // X-type CCD board, or CMOS board with SDRAM
    bool optionalRam = false;  // optional SDRAM fitted
    bool cmos = false;
    bool cmosVariant = false;  // only with cmos

    static BoardFlags fromId(std::uint32_t boardId);
};

class SensorServices : public CSensorInterface {
public:
    // The settings base list, in which the sensor finds its "Camera" list; it may change while the driver is built.
    using SettingsBase = std::function<CCompAccess()>;

    // `log` may be null. The connection must outlive this object.
    SensorServices(COxUsb& usb, LogMsgWriter* log, SettingsBase settingsBase);

    void setBoard(BoardFlags flags) { m_board = flags; }
    BoardFlags board() const { return m_board; }
    void setUsableOptionalRamKb(int kb) { m_usableRam_kB = kb; }
    // The latch's address is unknown from now on, as after an FPGA load or a power cycle.
    void invalidateAddressCache();

    // ---- CSensorInterface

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
    int reserved_query(std::uint32_t value) override;
    int set_capture_pars(const int* first, const int* second, const int* third) override;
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
    bool is_xtype_board() override { return m_board.extended; }
    bool is_cmos_board() override { return m_board.cmos; }
    int get_usable_optional_ram_kb() override { return m_usableRam_kB; }
    void vlog_message(SensorLogLevel level, const char* format, std::va_list arguments) override;
    int get_eeprom_size() override;

    // ---- For the camera function

    // The property of the base setting's list `list`, at `path` inside it when that is not empty. Throws an Eox.
    CCompAccess FindProperty(const std::string& list, const std::string& path, const std::string& name) const;
    CCompAccess FindCameraProperty(const std::string& path, const std::string& name) const {
        return FindProperty("Camera", path, name);
    }
    // Writes a compiled HRTC program to its memory, word by word.
    int UploadHRTCProgram(std::span<const std::uint32_t> words);
    // HrtcModeByte::Stop stops the controller.
    int SetHRTCMode(std::uint8_t mode);

    // The address the latch holds, or kUnknownAddress.
    static constexpr std::uint32_t kUnknownAddress = 0xFFFFFFFF;
    std::uint32_t latchedAddress() const { return m_latchedAddress; }

private:
    int changeProperty(const char* origin, const std::string& list, const std::string& path, const std::string& name,
                       const std::function<void(CCompAccess)>& change);
    // Sends the address unless the latch holds it already, then assumes that the transfer to follow advances it.
    void latchAddress(std::uint32_t address, std::uint32_t step, std::uint32_t lowDevice, std::uint32_t pageDevice);

    COxUsb& m_usb;
    LogMsgWriter* m_log;
    SettingsBase m_settingsBase;
    BoardFlags m_board;
    std::atomic<int> m_usableRam_kB = 0;
    std::atomic<int> m_eepromSize = 0;

    std::recursive_mutex m_i2cLock;
    std::uint32_t m_latchedAddress = kUnknownAddress;  // under m_i2cLock
};

}  // namespace ox
