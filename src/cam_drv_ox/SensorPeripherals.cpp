// What shares the board with the sensor: digital I/O, frequency counter, lens controller and raw I2C access.
#include <cstdlib>
#include <vector>

#include "cam_drv_ox/I2CAccessGuard.h"
#include "cam_drv_ox/Sensor.h"

namespace ox {
namespace {

constexpr std::uint32_t kHighThresholdFrom_V = 7;
// The values of FpgaAddress::InputThreshold.
constexpr std::uint8_t kLowThreshold = 0;
constexpr std::uint8_t kHighThreshold = 255;

// The values of FpgaAddress::SensorAccess.
constexpr std::uint8_t kAccessTaken = 3;
constexpr std::uint8_t kAccessFree = 0;

// The bits of FpgaDevice::FrequencyCounter. When read, the count sits above the ready bit.
constexpr std::uint32_t kCounterStart = 0x80;
constexpr std::uint32_t kCounterLongGate = 0x40;
constexpr std::uint32_t kCounterSelectHighByte = 0x10;
constexpr std::uint32_t kCounterReady = 0x01;
// Together with the interval this grants about 100 ms beyond the gate time before a measurement is
// given up.
constexpr int kCounterPolls = 10;
constexpr unsigned kCounterPollInterval_ms = 10;
constexpr unsigned kShortGate_ms = 10;
constexpr unsigned kLongGate_ms = 100;
constexpr unsigned kMillisecondsPerSecond = 1000;

// Each output owns four bits of the word, of which the lower three are its code. On sets a bit in
// the byte's upper half, Debug one in the lower half, and other codes leave both clear. On for
// output 0 with Debug for output 1 gives 0x12; Debug for output 2 or 3 has no effect.
std::uint32_t digoutByte(std::uint32_t word) {
    constexpr int kOutputs = 4;
    constexpr int kDebugOutputs = 2;
    std::uint32_t byte = 0;
    for (int output = 0; output < kOutputs; ++output) {
        const std::uint32_t code = (word >> (4 * output)) & 0x7;
        if (code == CSensor::DigoutCode::On) {
            byte |= 0x10u << output;
        } else if (code == CSensor::DigoutCode::Debug && output < kDebugOutputs) {
            byte |= 0x01u << output;
        }
    }
    return byte;
}

// The blank-separated numbers after the command's first word.
std::vector<long> commandArguments(const std::string& command) {
    std::vector<long> arguments;
    // For the last argument, blank becomes npos, and the oversized length makes substr run to the
    // end of the command.
    for (std::size_t blank = command.find(' '); blank != std::string::npos;) {
        const std::size_t begin = blank + 1;
        blank = command.find(' ', begin);
        // Base 0 accepts decimal, 0x and octal notation, so "010" is 8. Text that is no number
        // counts as 0, and so does the empty piece between two adjacent blanks.
        arguments.push_back(std::strtol(command.substr(begin, blank - begin).c_str(), nullptr, 0));
    }
    return arguments;
}

}  // namespace

// ---- Digital I/O

void CSensor::update_digout() {
    if ((m_needUpdate & Update::DigitalOutputs) != 0) {
        write_digout();
    }
}

void CSensor::set_digout(std::uint32_t word) {
    // Held across the store and the transfer, so that the outputs match the word stored last.
    // write_digout takes the same lock again, which therefore has to allow nesting within a
    // thread.
    const Lock lock(m_peripheralLock);
    m_digoutWord = word;
    write_digout();
}

void CSensor::write_digout() {
    const Lock lock(m_peripheralLock);
    // Built afresh from the stored word, so a repeated call restores the outputs without the
    // caller having to know their state.
    const std::uint32_t byte = digoutByte(m_digoutWord);
    debug("Write digout=%x\n", byte);
    m_services.i2c_write_byte(FpgaDevice::DigitalOutputs, byte);
}

std::uint32_t CSensor::read_digin() {
    const std::uint32_t inputs = read_fpga_device(FpgaDevice::DigitalInputs);
    debug("Read digin=%x\n", inputs);
    return inputs;
}

void CSensor::write_mode_register(std::uint32_t threshold_V) {
    // There are just two levels: 6 V still selects the low one, 7 V and more the high one.
    write_fpga_byte(FpgaAddress::InputThreshold, threshold_V < kHighThresholdFrom_V ? kLowThreshold : kHighThreshold);
}

double CSensor::measure_frequency(std::uint32_t gateMode, std::uint32_t channel) {
    // An unsupported gate gives 0.0 without any transfer. Errors and a timeout below give the same
    // value, so a caller cannot tell them from an input without pulses.
    if (gateMode != FrequencyGate::Gate10ms && gateMode != FrequencyGate::Gate100ms) {
        return 0.0;
    }
    const bool longGate = gateMode == FrequencyGate::Gate100ms;
    const std::uint32_t selection = channel | (longGate ? kCounterLongGate : 0);
    const unsigned gate_ms = longGate ? kLongGate_ms : kShortGate_ms;

    // All inputs share one counter.
    const Lock lock(m_peripheralLock);
    // The start bit is sent as a pulse, set and then cleared, while the channel and gate bits stay
    // the same in both writes.
    m_services.i2c_write_byte(FpgaDevice::FrequencyCounter, selection | kCounterStart);
    m_services.i2c_write_byte(FpgaDevice::FrequencyCounter, selection);
    if (m_services.i2c_get_error() != 0) {
        debug("Frequency measure i2c error (channel=%d)\n", channel);
        return 0.0;
    }

    // The lock stays held during this wait and the polling, since another measurement would
    // restart the shared counter.
    m_services.wait_ms(gate_ms);
    std::uint32_t low = 0;
    for (int poll = 0; poll < kCounterPolls; ++poll) {
        low = read_fpga_device(FpgaDevice::FrequencyCounter);
        if ((low & kCounterReady) != 0) {
            break;
        }
        m_services.wait_ms(kCounterPollInterval_ms);
    }
    // Tells a loop that ran out of polls from one that ended early because the count was ready.
    if ((low & kCounterReady) == 0) {
        debug("Frequency measure timeout (channel=%d)\n", channel);
        return 0.0;
    }

    // The low byte is already in hand, so the register can now be switched to the high byte; the
    // start bit stays clear so that no new count begins.
    m_services.i2c_write_byte(FpgaDevice::FrequencyCounter, channel | kCounterSelectHighByte);
    const std::uint32_t high = read_fpga_device(FpgaDevice::FrequencyCounter);
    if (const int error = m_services.i2c_get_error(); error != 0) {
        debug("Frequency measure i2c error(%d) (channel=%d)\n", error, channel);
        return 0.0;
    }
    // The shift removes the ready bit: high 0x03 and low 0x21 make 0x321 = 801, and so a count of
    // 400. With the 10 ms gate that is 400 * 100 = 40000 per second; the 100 ms gate multiplies by
    // 10 and so resolves finer steps.
    const std::uint32_t count = (high << 8 | low) >> 1;
    debug("Read frequency(channel=%d)=%d\n", channel, count);
    return count * (kMillisecondsPerSecond / gate_ms);  // NOLINT(bugprone-integer-division): both gates divide a second
}

// ---- An application's own I2C access

bool CSensor::acquire_access() {
    if (!is_cmos_board()) {
        return false;
    }
    const Lock lock(m_peripheralLock);
    write_fpga_byte(FpgaAddress::SensorAccess, kAccessTaken);
    // Counted only after the write, so an exception from the transfer leaves the count unchanged.
    ++m_accessCount;
    return true;
}

bool CSensor::release_access() {
    if (!is_cmos_board()) {
        return false;
    }
    const Lock lock(m_peripheralLock);
    // Keeps the count from dropping below zero when a release has no matching acquire; the
    // register is then left alone.
    if (m_accessCount == 0) {
        m_services.log_message(SensorLogLevel::Error,
                               "%s: Attempt to decrement reference counter, which is already 0.\n",
                               "CSensor::release_access");
        return false;
    }
    write_fpga_byte(FpgaAddress::SensorAccess, kAccessFree);
    --m_accessCount;
    return true;
}

std::string CSensor::i2c_debug_command(const std::string& command) {
    std::vector<long> arguments = commandArguments(command);
    if (command.starts_with('w')) {
        if (arguments.size() < 3) {
            return "Err: Short cmd: w addr subaddr data";
        }
        // A 'w' command becomes an 'm' command with a repeat of 1, so that both share the code
        // below: "w 0x20 3 5" turns into 1, 32, 3, 5.
        arguments.insert(arguments.begin(), 1);
    } else if (!command.starts_with('m')) {
        return {};
    } else if (arguments.size() < 4) {
        return "Err: Short cmd: m repeat addr subaddr data";
    }

    const long repeat = arguments[0];
    if (repeat > kMaxDebugCommandRepeat) {
        // Each write is a USB transfer: a count from a typing error would hold the camera for hours.
        return "Err: Too many repeats: at most " + std::to_string(kMaxDebugCommandRepeat);
    }
    const auto device = static_cast<std::uint32_t>(arguments[1]);
    const auto subAddress = static_cast<std::uint32_t>(arguments[2]);
    // A negative number makes i2c_access read instead of write; the byte read is discarded.
    const auto data = static_cast<int>(arguments[3]);
    // A repeat of zero or less sends nothing and is still answered with "ok".
    for (long done = 0; done < repeat; ++done) {
        std::uint8_t ignored = 0;
        m_services.i2c_access(device, subAddress, data, &ignored);
    }
    return command + " ok";
}

// ---- Lens controller

bool CSensor::motor_focus_present() {
    const Lock lock(m_peripheralLock);
    // The probe runs once and its outcome is remembered, so later calls cost no transfer.
    if (m_motorFocus == MotorFocus::NotProbed) {
        const CI2CAccessGuard guard(*this);
        m_services.i2c_get_error();  // whatever is left of an earlier transfer
        // Only the acknowledge counts, not the value read. The error must be fetched straight
        // afterwards, as it describes the last transfer.
        read_fpga_device(FpgaDevice::MotorFocus);
        m_motorFocus = m_services.i2c_get_error() != 0 ? MotorFocus::Absent : MotorFocus::Present;
    }
    return m_motorFocus == MotorFocus::Present;
}

void CSensor::set_motor_focus_absent() {
    const Lock lock(m_peripheralLock);
    // Replaces the NotProbed state too, so motor_focus_present then answers false without ever
    // addressing the controller.
    m_motorFocus = MotorFocus::Absent;
}

std::string CSensor::motor_focus_command(const std::string& command) {
    // Spans the command and its answer, so that no other thread's command can slip between them.
    // Presence is not tested here; the two senders below do that first.
    const Lock lock(m_peripheralLock);
    const CI2CAccessGuard guard(*this);
    m_services.i2c_write_buffer(FpgaDevice::MotorFocus, CSensorInterface::kNoSubAddress, command);
    std::string answer;
    m_services.i2c_read_buffer(FpgaDevice::MotorFocus, CSensorInterface::kMaxReadBuffer, answer);
    return answer;
}

void CSensor::motor_focus_send_01() {
    if (motor_focus_present()) {
        motor_focus_command("<01>\r");
    }
}

void CSensor::motor_focus_send_03_02() {
    if (motor_focus_present()) {
        // The answer to the first command is read and dropped before the second one goes out.
        motor_focus_command("<03>\r");
        motor_focus_command("<02>\r");
    }
}

}  // namespace ox
