// The connection to one camera, named after its serial number. It follows the camera through removal, return,
// suspend and resume on a thread of its own. Any thread may call it; one lock serialises the hardware operations,
// which throw EDeviceNotOpen while the camera is closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "foundation/Error.h"
#include "foundation/UsageInfo.h"
#include "usb/DrvOxUsb.h"

namespace ox {

namespace os {
enum class DeviceHandle : uintptr_t;
}
class CUsbDrvDevice;
class DeviceEventWindow;
class LogMsgWriter;

// The values of the "KernelDriver" property. Every value but Own stands for the generic driver.
enum class DriverKind : uint32_t { Generic = 0, Own = 1 };

class COxUsb {
public:
    static constexpr uint32_t kNoTimeout = 0xFFFFFFFF;
    // For i2c_read and i2c_write: no sub-address is sent.
    static constexpr uint32_t kNoSubAddress = 0xFFFFFFFF;

    // Results of enable and open, besides 0 and what the open hook returns.
    static constexpr int kAlreadyOpen = 1;
    static constexpr int kAlreadyInState = -1;
    static constexpr int kNoBackEnd = -1;
    static constexpr int kUnknownSerial = -2;
    static constexpr int kOpenFailed = -3;
    // Results of write_eeprom.
    static constexpr int kWrongOffset = -3;
    static constexpr int kWrongSize = -4;

    // `events` may be null. It and the log writer must outlive the connection. A window thread that takes longer
    // than `threadTimeout_ms` to end is reported, and waited for all the same.
    COxUsb(DriverKind driverKind, LogMsgWriter* logWriter, CIDrvOxUsb* events, std::string deviceName,
           uint32_t threadTimeout_ms = kNoTimeout);
    virtual ~COxUsb();
    COxUsb(const COxUsb&) = delete;
    COxUsb& operator=(const COxUsb&) = delete;

    // Opens or closes the camera; only an enabled connection reopens by itself. Returns what open or close returns,
    // or kAlreadyInState. Disabling throws EDeviceNotOpen if the camera is closed, but takes effect.
    int enable(bool enabled);
    // Starts the window thread and creates the back-end. -1 if it had to be created, else 0.
    int init();
    int open();
    int close();
    // Waits for the device event in hand and ignores all later ones. The destructor does this too; an owner calls
    // it sooner if its hooks rely on something that goes before the connection.
    void stopDeviceEvents();

    bool isOpen() const { return m_open; }
    DriverKind getDriverKind() const { return m_driverKind; }
    LogMsgWriter* getLogWriter() const { return m_log; }
    // The bytes that the kernel driver puts in front of each transfer.
    int getTransferHeaderSize() const;
    // The controller's version word as read at the last open, and its low 14 bits.
    uint32_t getFirmwareVersion() const { return m_firmwareVersion; }
    uint32_t getFirmwareRevision() const { return m_firmwareVersion & 0x3FFF; }

    // One I2C transfer. Bit 0x1000 of the address selects a 16-bit sub-address. They throw EI2CAccessFailed.
    void i2c_read(uint32_t address, uint32_t subAddress, std::span<uint8_t> data);
    void i2c_write(uint32_t address, uint32_t subAddress, std::span<const uint8_t> data);
    // The same with a sub-address of 0, 8 or 16 bits; they return the camera's I2C error code. A range that does not
    // fit the width, or the configuration EEPROM, throws EI2CSubAddressOutOfBounds.
    uint32_t i2c_read_sub(uint32_t address, uint32_t subAddress, int width, std::span<uint8_t> data);
    uint32_t i2c_write_sub(uint32_t address, uint32_t subAddress, int width, std::span<const uint8_t> data);
    uint32_t i2c_geterr();

    // These throw when they fail.
    void fpga_load(std::span<const uint8_t> bitFile, uint32_t option = 0);
    void reset_fifo();
    void reset_ccd_fifo();
    void ctrl(uint32_t operation, uint32_t argument);  // 0 resets the image FIFO, 1 the CCD FIFO
    void set_pwr(bool on);
    void setAltIntfc(uint8_t alternateSetting, uint8_t reinitialise);

    // The USB retransmit counter; negative if the firmware has none or the request fails.
    int read_counter16();

    // The configuration EEPROM. These return 0 or a negative value; every write is read back.
    int get_devid(uint8_t& deviceId);
    int set_devid(uint8_t deviceId);
    int get_user_data(std::span<uint8_t> data);
    int set_user_data(std::span<const uint8_t> data);
    // Writes the data entry. Offset and size only confirm its place: they must be 8130 and 30.
    int write_eeprom(uint32_t offset, uint32_t size, std::span<const uint8_t> data);
    // Writes or verifies the built-in firmware. The file name is only logged.
    int loadFirmwareHexEep(const std::string& fileName, bool verifyOnly);
    int setSerialAndType(const std::string& serial, uint32_t deviceType);
    // The size of the data entry.
    int get_eeprom_data_size() const;
    // The size of the chip: 8192, 16384, 32768 or 65536 bytes.
    int get_eeprom_size();

protected:
    // Called on the window thread. A class that overrides them calls stopDeviceEvents() in its destructor.
    virtual int PnPCloseEvent(os::DeviceHandle handle);
    virtual int PnPArrivalEvent(const std::string& path);
    virtual int PnPRemovalEvent(const std::string& path);
    virtual int PowerEvent(bool resume);

    // For a class that opens the back-end by itself, after init() and under the lock.
    CUsbDrvDevice& backEnd() { return *m_device; }
    std::recursive_mutex& hardwareLock() { return m_lock; }

private:
    friend class COxUsbSnapRequest;
    friend class DeviceEventWindow;

    class Access;

    uint32_t openCamera(uint8_t recordedIndex);
    bool holdsHandle(os::DeviceHandle handle);
    // `removed`: the camera has left the bus, rather than being closed while it is still there.
    int closeIfOwnerAgrees(bool removed);
    int closeCamera(bool removed);
    uint32_t i2c_do_geterr(CUsbDrvDevice& device);
    // Throws EI2CSubAddressOutOfBounds unless the range fits the width, and for the EEPROM also the chip.
    void checkSubAddress(CUsbDrvDevice& device, uint32_t address, uint32_t subAddress, int width, size_t length,
                         bool write);
    // Asks the EEPROM every time: the size code is one byte, and only an unknown code costs an estimate.
    int eepromSize(CUsbDrvDevice& device);
    int try_to_get_eeprom_size(CUsbDrvDevice& device, bool& failed);
    bool do_eeprom_bytes_differ(CUsbDrvDevice& device, int probeArea, bool& failed);

    const DriverKind m_driverKind;
    LogMsgWriter* const m_log;
    const std::string m_deviceName;
    const uint32_t m_threadTimeout_ms;
    CIDrvOxUsb m_defaultEvents;
    CIDrvOxUsb& m_events;

    // Held through a whole opening or closing, hooks included. Taken before m_lock.
    std::recursive_mutex m_stateLock;
    bool m_enabled = false;
    // The device was open after the last suspend: its owner keeps it through the sleep.
    bool m_keptThroughSleep = false;
    std::unique_ptr<DeviceEventWindow> m_window;

    std::recursive_mutex m_lock;
    std::unique_ptr<CUsbDrvDevice> m_device;  // holds notifications of the window, so it goes first
    std::atomic<bool> m_open = false;
    // Counts the openings, so that a transfer can tell whether the opening that its reads were queued on has ended,
    // and the last opening that ended with the camera's removal (0: none). Both under m_lock.
    uint32_t m_opening = 0;
    uint32_t m_removedOpening = 0;
    std::atomic<uint32_t> m_firmwareVersion = 0;

    USAGE(COxUsb)
};

}  // namespace ox
