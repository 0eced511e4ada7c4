/*
 * Plays the USB controller from power-up to its vendor requests. boot takes an identity from the
 * EEPROM's header or feeds the EEPROM's records to writeMemory, the way a host's upload goes too.
 * Releasing the CPU with code in memory leads to startFirmware, which changes the identity and
 * restarts the board. From then on, obey and answer try a request as an I2C transfer first and as
 * a command or status query after that. boot must come before any request, since it gives m_memory
 * its size.
 */
#include "simulator/controller/Controller.h"

#include <algorithm>
#include <utility>

#include "simulator/Traffic.h"
#include "simulator/board/Board.h"

namespace ox::sim {
namespace {

constexpr uint16_t kBareProduct = 0x8613;
constexpr uint16_t kFirmwareProduct = 0x0103;
constexpr uint16_t kBareRelease = 0x0001;
constexpr uint16_t kErasedRelease = 0xFFFF;
constexpr char kErasedSerial[] = "UNPROGRAMMED";
constexpr uint8_t kSerialStringIndex = 3;

constexpr uint16_t kCpuControl = 0xE600;
constexpr size_t kAddressSpace = 0x10000;

constexpr uint8_t kPortProgram = 0x01;
constexpr uint8_t kPortDone = 0x20;

bool isOnChip(size_t address, size_t length) {
    // A block has to lie within one range as a whole: two bytes at 0x1FFF end at 0x2001 and are
    // refused.
    return address + length <= 0x2000 || (address >= 0xE000 && address + length <= 0xE200);
}

struct I2cTarget {
    uint8_t address;
    Bytes subAddress;
};

// Nothing if the request is not one of the I2C forms, to the letter.
std::optional<I2cTarget> i2cTarget(const Setup& setup, bool reading, size_t length) {
    // The value's high byte is the 7-bit device address, which moves up to leave room for the
    // direction bit: 0x5100 gives 0xA2.
    const auto address = static_cast<uint8_t>((setup.value >> 8) << 1);
    const auto low = static_cast<uint8_t>(setup.value);
    // Bit 15 would be lost in the shift above, and the low byte has a meaning only as an 8-bit
    // sub-address.
    if (setup.value >= 0x8000 || (low != 0 && setup.request != kI2cSubAddress8)) {
        return std::nullopt;
    }
    if (setup.request == kI2cSubAddress8 && setup.index == 0) {
        return I2cTarget{address, {low}};
    }
    if (setup.request == kI2cSubAddress16) {
        return I2cTarget{address, {static_cast<uint8_t>(setup.index >> 8), static_cast<uint8_t>(setup.index)}};
    }
    const bool plain = setup.request == kI2cPlain && setup.index == 0 && (!reading || length <= 1);
    // A block read repeats its length in both bytes of the index, so 16 bytes need 0x1010. A
    // single byte has to use the plain form.
    const bool block =
        setup.request == kI2cReadBlock && reading && length >= 2 && length <= 255 && setup.index == length * 0x0101;
    return plain || block ? std::optional(I2cTarget{address, {}}) : std::nullopt;
}

}  // namespace

Controller::Controller(const CameraConfig& config, Board& board)
    : m_board(board), m_eeprom(config), m_i2c(m_eeprom, board), m_firmwareVersion(config.firmwareVersion) {}

void Controller::boot() {
    m_memory.assign(kAddressSpace, 0);
    m_cpuHeld = true;
    m_hasCode = m_runsFirmware = false;
    m_identity = {usbdriver::kVendorId, kBareProduct, kBareRelease};

    const std::optional<BootHeader> header = m_eeprom.bootHeader();
    // Identifiers alone change only what the host sees. The CPU stays held until the host loads
    // code and releases it.
    if (header && !header->announcesFirmware) {
        m_identity = {header->vendorId, header->productId, header->release};
    } else if (header) {
        // A damaged image never gets as far as releasing the CPU, and the controller stays bare.
        for (const BootRecord& record : m_eeprom.bootRecords()) {
            if (!writeMemory(record.address, record.data)) {
                break;
            }
        }
    }
    // Firmware from the EEPROM's records sets this flag as well, but takeRestart reports only a
    // start that the host has caused.
    m_restarted = false;
}

bool Controller::takeRestart() {
    return std::exchange(m_restarted, false);
}

bool Controller::writeMemory(uint16_t address, ByteView data) {
    if (address == kCpuControl && data.size() == 1) {
        // Only the change from held to released starts the firmware, and only if code has been
        // written since boot. Releasing a running CPU once more changes nothing.
        const bool wasHeld = std::exchange(m_cpuHeld, (data[0] & 1) != 0);
        if (m_cpuHeld) {
            m_runsFirmware = false;
        } else if (wasHeld && m_hasCode) {
            startFirmware();
        }
        return true;
    }
    // Once the CPU runs, the control register above is the only address that still accepts a
    // write. The host has to hold the CPU before it can load other code.
    if (!m_cpuHeld || !isOnChip(address, data.size())) {
        return false;
    }
    std::ranges::copy(data, m_memory.begin() + address);
    m_hasCode = m_hasCode || !data.empty();
    return true;
}

void Controller::startFirmware() {
    const std::optional<BootHeader> header = m_eeprom.bootHeader();
    const std::string serial = m_eeprom.serial();
    m_identity = {usbdriver::kVendorId, kFirmwareProduct, header ? header->release : kErasedRelease,
                  serial.empty() ? kErasedSerial : serial};
    m_runsFirmware = m_restarted = true;
    // Drops the error of a transfer from before the start, so that the first kI2cError request
    // does not report it.
    m_i2c.takeError();
    // The type is fitted between switching off and on, so the board comes up with it. The factory
    // contents store the camera's type as the release number, which is why the header supplies it
    // here.
    m_board.switchOff();
    if (header) {
        m_board.fit({header->release});
    }
    m_board.switchOn();
}

Bytes Controller::descriptor(uint16_t which) const {
    const uint8_t serialIndex = m_identity.serial.empty() ? 0 : kSerialStringIndex;
    if (which == kDeviceDescriptor) {
        // USB 2.0, vendor-specific class, 64-byte packets on endpoint 0, one configuration.
        Bytes device = {18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64, 0, 0, 0, 0, 0, 0, 0, 0, serialIndex, 1};
        putLittleEndian(device, 8, 2, m_identity.vendorId);
        putLittleEndian(device, 10, 2, m_identity.productId);
        putLittleEndian(device, 12, 2, m_identity.release);
        return device;
    }
    if (which == kStringDescriptor) {
        return {0, 0};
    }
    // Without a serial the index is 0, and 0x0300 has been answered above, so no request gets past
    // this line. With one, only 0x0303 does.
    if (which != (kStringDescriptor | serialIndex)) {
        return {};
    }
    Bytes text(2 * (m_identity.serial.size() + 1));
    for (size_t i = 0; i < m_identity.serial.size(); ++i) {
        text[2 * i] = static_cast<uint8_t>(m_identity.serial[i]);
    }
    return text;
}

// The two top bits of the version word mark special builds.
bool Controller::knows(uint8_t request) const {
    const unsigned revision = m_firmwareVersion & 0x3FFF;
    switch (request) {
        case kRetransmitCounter:
            return m_firmwareVersion >= 34;
        case kI2cError:
            return revision >= 36;
        case kPowerOff:
        case kPowerOn:
            return revision >= 39;
        case kPowerInfo:
            return m_firmwareVersion >= 42;
        default:
            return true;
    }
}

bool Controller::answer(const Setup& setup, std::span<uint8_t> data) {
    if (!m_runsFirmware || !knows(setup.request)) {
        return false;
    }
    // A device that does not acknowledge does not stall the request. The transfer counts as
    // answered, and the host learns of the failure through kI2cError.
    if (const auto target = i2cTarget(setup, true, data.size())) {
        m_i2c.read(target->address, target->subAddress, data);
        return true;
    }
    return setup.value == 0 && setup.index == 0 && answerStatus(setup.request, data);
}

bool Controller::answerStatus(uint8_t request, std::span<uint8_t> data) {
    const size_t size = request == kPort || request == kI2cError ? 1 : 2;
    // The size is checked before anything is read, because reading the I2C error or the retransmit
    // counter also clears it. A stalled request thus loses neither.
    if (data.size() != size) {
        return false;
    }
    uint32_t value = 0;
    switch (request) {
        case kPort:
            value = m_board.loader().isDone() ? kPortDone : 0;
            break;
        case kI2cError:
            value = m_i2c.takeError();
            break;
        case kFirmwareVersion:
            value = m_firmwareVersion;
            break;
        case kRetransmitCounter:
            value = std::exchange(m_retransmitCount, 0);
            break;
        case kPowerInfo:
            value = m_board.isOn() ? 0x0101 : 0;  // the switch, and the supply behind it
            break;
        default:
            return false;
    }
    putLittleEndian(data, 0, size, value);
    return true;
}

bool Controller::obey(const Setup& setup, ByteView data) {
    // This request works without firmware, since it is the way firmware gets in. It therefore
    // comes before the check for running firmware.
    if (setup.request == kWriteMemory) {
        return setup.index == 0 && writeMemory(setup.value, data);
    }
    if (!m_runsFirmware || !knows(setup.request)) {
        return false;
    }
    if (const auto target = i2cTarget(setup, false, data.size())) {
        m_i2c.write(target->address, target->subAddress, data);
        return true;
    }
    if (!data.empty()) {
        return false;
    }
    // The index chooses the pins and the value's high byte sets their levels: index 1 with value
    // 0x0100 raises the program pin, and with value 0 lowers it. Other pins are accepted without
    // effect.
    if (setup.request == kPort && (setup.value & 0xFF) == 0) {
        if ((setup.index & kPortProgram) != 0) {
            m_board.setProgramPin(setup.value != 0);
        }
        return true;
    }
    return setup.value == 0 && setup.index == 0 && obeyCommand(setup.request);
}

bool Controller::obeyCommand(uint8_t request) {
    switch (request) {
        case kTrigger:
            m_board.requestFrame();
            return true;
        case kResetImageFifo:
        case kResetCcdFifo:
            m_board.fifo().clear();
            return true;
        case kPowerOff:
            m_board.switchOff();
            return true;
        case kPowerOn:
            m_board.switchOn();
            return true;
        default:
            return false;
    }
}

}  // namespace ox::sim
