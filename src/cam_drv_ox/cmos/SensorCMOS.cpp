/*
 * Carries what CMOS sensor drivers share: start-up, the update cycle, and cached register access
 * over I2C, steered by a chip description given at construction. Setters mark groups as needing an
 * update, and update_sensor writes the marked groups and clears the marks. Register writes pass
 * through the cache, which drops those that would change nothing unless they are forced. A refused
 * transfer doesn't stop a sequence; it sets a flag that is turned into an exception at the end of
 * the update or of a single register write. Public operations take the sensor's lock and call each
 * other while holding it, so the lock has to be re-entrant.
 */
#include "cam_drv_ox/cmos/SensorCMOS.h"

#include "cam_drv_ox/CameraEntries.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

namespace ox {
namespace {

constexpr int kStartExpose_us = 20000;

// What FpgaAddress::InputThreshold starts with.
constexpr std::uint8_t kStartThreshold = 0x20;
constexpr std::uint8_t kChipOutOfReset = 0x01;
constexpr unsigned kResetPulse_ms = 10;

constexpr std::uint32_t kLowByteRegister = 0xF0;
// On I2C the lowest bit of the address byte tells a read from a write. It is set for reads and
// masked out wherever two device addresses are compared.
constexpr std::uint32_t kReadBit = 1;

constexpr std::uint32_t kTimingProgramStart[] = {1000, 0x00010001, 0x00028001, 0x00010001, 0x0002C001, 0x00003FFF};
constexpr std::uint32_t kTimingFooterWord = 0x40040000;  // with the footer's size
constexpr std::uint32_t kTimingProgramEnd[] = {0x00060000, 0x00040000};

// Cuts a stretch that begins at `offset` to the first `limit` pixels.
int lengthWithin(int offset, int length, int limit) {
    // With a limit of 1280, offset 1000 and length 400 give 280, and offset 1300 gives 0.
    return offset > limit ? 0 : std::min(length, limit - offset);
}

}  // namespace

template <class... Values>
void CSensorCMOS::log_text(SensorLogLevel level, const char* format, const char* operation, Values... values) const {
    // A chip description may leave a text null, which silences that message. The origin string is
    // a temporary that lives until log_message returns.
    if (format != nullptr) {
        m_services.log_message(level, format, origin(operation).c_str(), values...);
    }
}

std::string CSensorCMOS::origin(const char* operation) const {
    return std::string(m_chip.driverName) + "::" + operation;
}

CSensorCMOS::CSensorCMOS(CSensorInterface* services, const CmosChip& chip)
    : CSensorFPGA(services, chip.windowRule), m_chip(chip), m_cache(chip.cachedRegisters) {
    // Passing the driver's name as the operation as well makes the message read like a
    // constructor, name::name. The last value is the oscillator's period in microseconds.
    log_text(SensorLogLevel::Debug, chip.log.constructed, chip.driverName, kOscillator_kHz, 1000.0 / kOscillator_kHz);
}

// ---- Setters and questions

void CSensorCMOS::log_window(const char* format, const SensorWindow& window) const {
    log_text(SensorLogLevel::Debug, format, "set_window", m_valIleft, window.left, m_valItop, window.top, m_width,
             window.width, m_height, window.height);
}

int CSensorCMOS::set_window(SensorWindow& window) {
    const Lock lock(m_lock);
    log_window(m_chip.log.windowAsked, window);
    // Both messages come before the window is stored, so each prints the old value of every edge
    // beside the new one.
    log_window(m_chip.log.windowAdjusted, adjusted_window(window));
    const int changed = CSensor::set_window(window);
    if (changed != 0) {
        m_needUpdate |= Update::Exposure;  // it is counted in rows, whose length follows the window
    }
    return changed;
}

int CSensorCMOS::set_binning(int x, int y, int flags) {
    const std::string name = m_chip.log.binningOrigin != nullptr ? m_chip.log.binningOrigin : origin(__func__);
    return store_binning({x, y, flags}, m_chip.maxBinningFactor, name.c_str());
}

int CSensorCMOS::set_shutter_mode(ShutterMode mode) {
    // On chips whose window moves with the shutter mode, the window group is marked too, so that
    // it is written again.
    return store(m_shutterMode, mode,
                 m_chip.shutterModeMovesWindow ? Update::ShutterMode | Update::Window : Update::ShutterMode);
}

int CSensorCMOS::stop() {
    // A chip that doesn't stop its timing generator reports 0 here without any action, and start
    // mirrors this.
    return m_chip.stopsTimingGenerator ? CSensorFPGA::stop() : 0;
}

int CSensorCMOS::start() {
    return m_chip.stopsTimingGenerator ? CSensorFPGA::start() : 0;
}

int CSensorCMOS::get_info(SensorInfo id, std::uint32_t argument) {
    // Answered without the lock: the camera list's change handlers ask for them inside the property library's list
    // scope, which every camera's loads share, and the lock is held through a re-programming that may wait a frame.
    if (id == SensorInfo::Capabilities) {
        return m_chip.capabilities;
    }
    const Lock lock(m_lock);
    switch (id) {
        case SensorInfo::Expose_us:
            return get_expose();
        case SensorInfo::Type:
            return static_cast<int>(SensorType::CMOS);
        case SensorInfo::WindowWidth:
            return m_width;
        case SensorInfo::WindowHeight:
            return m_height;
        case SensorInfo::WindowLeft:
            return m_valIleft;
        case SensorInfo::WindowTop:
            return m_valItop;
        default:
            return CSensorFPGA::get_info(id, argument);
    }
}

int CSensorCMOS::get_expose() {
    // Also reached from get_info, which already holds the lock. The value is the achieved
    // exposure, not the requested one in m_valIexpose.
    const Lock lock(m_lock);
    return m_achievedExpose_us;
}

std::uint32_t CSensorCMOS::external_i2c_subaddress_offset(std::uint32_t device, std::uint32_t, std::uint32_t) const {
    constexpr std::uint32_t kShiftedDevice = 0x1A2;
    constexpr std::uint32_t kShift = 0x2000;
    // Device addresses 0x1A2 and 0x1A3 both match, as the read bit is masked out, and give 0x2000
    // on chips that ask for the shift. The other two arguments don't matter.
    return m_chip.shiftsExternalSubAddresses && (device & ~kReadBit) == kShiftedDevice ? kShift : 0;
}

bool CSensorCMOS::is_sensor_i2c_address(std::uint32_t device) const {
    // The chip description's address can carry the wide-sub-address flag, which is no part of the
    // bus address and is removed before the comparison.
    return (device & ~kReadBit) == (m_chip.device & ~CSensorInterface::kWideSubAddress);
}

// ---- Start-up

int CSensorCMOS::sensor_init(SensorColorMode colorMode) {
    log_text(SensorLogLevel::Debug, m_chip.log.initBegin, __func__);
    // The chip's registers are unknown at this point, so nothing remembered may hold back a write.
    // The write flags are cleared with it, as an earlier run may have broken off.
    m_cache.invalidate();
    m_forceWrites = false;
    m_writeRefused = false;
    m_identity.reset();
    m_colorMode = colorMode;
    // Must precede set_start_state, which copies the chip's size into the current window.
    m_sensorWidth = m_chip.width;
    m_sensorHeight = m_chip.height;
    set_start_state();

    bring_up_fpga(m_chip.fpgaType);
    wake_chip();

    std::uint32_t identity = 0;
    const int result = identify(identity);
    // An empty identity list accepts the chip without looking at the answer. Otherwise the read
    // has to succeed and the value has to be in the list; if not, m_identity stays empty and
    // start_chip isn't called.
    if (m_chip.identities.empty() || (result == 0 && std::ranges::count(m_chip.identities, identity) != 0)) {
        m_identity = identity;
        start_chip();
        // Marks every group, because update_sensor writes nothing but marked groups. That call can
        // throw when the chip refuses a write.
        m_needUpdate = Update::All;
        update_sensor();
    } else {
        log_text(SensorLogLevel::Debug, m_chip.log.notFound, __func__, result, identity);
    }
    log_text(SensorLogLevel::Debug, m_chip.log.initEnd, __func__, result);
    return result;
}

void CSensorCMOS::set_start_state() {
    m_valIoffsetBlLev = kAutomaticOffset;
    m_valIclock = kOscillator_kHz;
    m_valIbinn_x = 0;
    m_valIbinn_y = 0;
    m_valIleft = 0;
    m_valItop = 0;
    m_width = m_sensorWidth;
    m_height = m_sensorHeight;
    m_valIexpose = kStartExpose_us;
    m_valIframedelay = 0;
    m_lineDelay = 0;
}

void CSensorCMOS::wake_chip() {
    write_fpga_byte(FpgaAddress::InputThreshold, kStartThreshold);
    if (m_chip.pulsesResetAtStartUp) {
        // Holds the reset bit low for 10 ms with the other signals already at their final level.
        // The write that follows the block raises it.
        write_fpga_byte(FpgaAddress::SensorSignals, m_chip.sensorSignals & ~kChipOutOfReset);
        m_services.wait_ms(kResetPulse_ms);
    }
    write_fpga_byte(FpgaAddress::SensorSignals, m_chip.sensorSignals);
}

int CSensorCMOS::identify(std::uint32_t& identity) {
    read_fpga_version();
    const int result = read_i2c_reg(m_chip.identityRegister, identity);
    log_text(SensorLogLevel::Debug, m_chip.log.identity, "sensor_init", identity);
    return result;
}

void CSensorCMOS::read_fpga_version() {
    m_fpgaVersion = read_fpga_device(FpgaDevice::Version);
    debug("%s: fpga_version=0x%x\n", origin("sensor_init").c_str(), m_fpgaVersion);
}

void CSensorCMOS::write_start_lut() {
    std::array<std::uint32_t, kLutEntries> table;
    for (std::uint32_t entry = 0; entry < kLutEntries; ++entry) {
        // A falling ramp that drops by one every four entries and ends with four zeros. With 1024
        // entries it would run from 255 down to 0.
        table[entry] = (kLutEntries - 1 - entry) / 4;
    }
    write_lut(table, 0);
}

// ---- Update

std::uint32_t CSensorCMOS::update_sensor() {
    const Lock lock(m_lock);
    log_text(SensorLogLevel::Debug, m_chip.log.updateBegin, __func__, m_needUpdate);
    // Remembered here because the marks are needed again after the writes. An idle update returns
    // 1 and leaves the marks and the programmed exposure alone.
    const bool idle = m_needUpdate == 0;
    std::uint32_t written = 1;
    try {
        if (idle) {
            idle_update();
        } else {
            update_digout();
            written = write_groups();
        }
        // Reads and clears the flag in one step, so a refusal is reported once. All groups have
        // been attempted by then.
        if (std::exchange(m_writeRefused, false)) {
            throw_transfer_failure("a sensor register");
        }
    } catch (...) {
        // The sequence that broke off may have touched the registers of other groups.
        m_needUpdate = Update::All;
        // A sequence that threw between turning the force on and off would otherwise leave it on
        // for good.
        m_forceWrites = false;
        throw;
    }
    if (!idle) {
        // Reached only when nothing threw, so this records an exposure whose writes were accepted.
        m_programmedExpose_us = m_valIexpose;
        m_needUpdate = 0;
        log_text(SensorLogLevel::Debug, m_chip.log.updateEnd, __func__, written);
    }
    return written;
}

void CSensorCMOS::program_timing_ram() {
    int index = 0;
    // The first six words go to indices 0 to 5, and everything after them is appended, so the
    // order of the calls is the order of the program.
    for (const std::uint32_t word : kTimingProgramStart) {
        ccdlrf_add(index++, word);
    }
    ccdlrf_add(kAppend, m_chip.timingWordBeforeFooter);
    // Without a footer the word is left out entirely. A footer size of 2 gives 0x40040002.
    if (m_footerSize > 0) {
        ccdlrf_add(kAppend, kTimingFooterWord | m_footerSize);
    }
    ccdlrf_add(kAppend, m_chip.timingWordAfterFooter);
    for (const std::uint32_t word : kTimingProgramEnd) {
        ccdlrf_add(kAppend, word);
    }
    run_timing_program();
}

void CSensorCMOS::write_clock_code() {
    const std::optional<std::uint8_t> code = fpga_clock_code(m_valIclock);
    // A clock without a code leaves the control bits as they are, and so does 27000 kHz on a chip
    // that lacks that clock.
    if (code && (m_valIclock != 27000 || m_chip.has27MHzClock)) {
        set_ctrl_bits(FpgaControl::ClockMask, *code);
    }
}

void CSensorCMOS::write_trigger_routing(bool externalTrigger) {
    // The whole byte is rewritten, so the flash output bits are included each time. Without an
    // external trigger the source bits are 0.
    write_fpga_byte(FpgaAddress::TriggerRouting, flash_output_bits() | (externalTrigger ? trigger_source_code() : 0));
}

void CSensorCMOS::write_sensor_signals(bool tellsCmosBoard) {
    constexpr std::uint8_t kCmosBoard = 0x40;
    const bool activeLow = m_triggerMode == TriggerMode::OnLowLevel || m_triggerMode == TriggerMode::OnFallingEdge;
    // Starts from the chip's own signals, because the write replaces the byte that wake_chip set.
    // Low level and falling edge both count as active low and add the inversion.
    write_fpga_byte(FpgaAddress::SensorSignals, m_chip.sensorSignals | (activeLow ? kInvertTrigger : 0) |
                                                    (tellsCmosBoard && is_cmos_board() ? kCmosBoard : 0));
}

void CSensorCMOS::write_chip_test_pattern(std::uint32_t patternRegister) {
    constexpr struct {
        int mode;
        const char* name;
        int code;
    } kPatterns[] = {{16, "Color field", 2}, {21, "Walking 1s", 0x100}, {22, "Fade to grey color test pattern", 3}};
    // Stays 0 for a mode outside the table, while mode 21 gives 0x100. The loop doesn't stop at a
    // match, as it also enters the name of every pattern in the property.
    int code = 0;
    for (const auto& pattern : kPatterns) {
        m_services.setPropIEnum_Camera("", entryName(CameraEntry::TestMode), pattern.name, pattern.mode);
        if (static_cast<int>(m_testMode) == pattern.mode) {
            code = pattern.code;
        }
    }
    set_i2c_reg_cached(patternRegister, code);
    write_fpga_test_pattern();
}

SensorWindow CSensorCMOS::auto_control_area() const {
    const SensorAutoControl& control = m_autoControl;
    switch (control.area) {
        case SensorAutoControl::Area::Centered:
            // A quarter of the width and height, centred in the current window. For 1280 x 960
            // that is 320 x 240 at left 640 - 160 = 480 and top 480 - 120 = 360.
            return {m_width / 2 - m_width / 4 / 2, m_height / 2 - m_height / 4 / 2, m_width / 4, m_height / 4};
        case SensorAutoControl::Area::User:
            // The user's area may reach past the current window, so its size is cut at the right
            // and bottom edges.
            return {control.userLeft, control.userTop, lengthWithin(control.userLeft, control.userWidth, m_width),
                    lengthWithin(control.userTop, control.userHeight, m_height)};
        default:
            return {0, 0, m_width, m_height};
    }
}

// ---- Registers

int CSensorCMOS::set_i2c_reg_cached(std::uint32_t reg, int value, Force force, std::uint16_t mask) {
    // A register beyond the cache is rejected before any transfer, and the refusal flag isn't
    // touched.
    if (reg >= m_cache.size()) {
        return -1;
    }
    const CmosLogTexts& texts = m_chip.log;
    const std::optional<std::uint16_t> cached = m_cache.value(reg);
    log_text(SensorLogLevel::Debug, texts.writeCompared, __func__, reg, cached ? *cached : kInvalidRegister, value,
             static_cast<int>(force));

    const std::uint16_t wanted = m_cache.merged(reg, static_cast<std::uint16_t>(value), mask);
    // Compares the complete word after merging, not the bare argument. A write that is skipped
    // counts as success and returns 0.
    const bool send = force == Force::Yes || m_forceWrites || !m_cache.holds(reg, wanted);
    int result = 0;
    if (send) {
        log_text(SensorLogLevel::Debug, texts.writeSending, __func__, wanted);
        result = send_register(reg, wanted);
    }
    if (result < 0) {
        log_text(SensorLogLevel::Error, texts.writeFailed, __func__, result);
    } else {
        log_text(SensorLogLevel::Debug, texts.writeDone, __func__, result);
    }
    if (send && texts.writeNotAcknowledged != nullptr && m_services.i2c_get_error() != 0) {
        log_text(SensorLogLevel::Debug, texts.writeNotAcknowledged, __func__, result);
    }
    return result;
}

int CSensorCMOS::send_register(std::uint32_t reg, std::uint16_t value) {
    // The cache learns of the value before the transfer and is told to confirm it only after
    // success, so a refused value isn't taken for one the chip holds.
    m_cache.aboutToSend(reg, value);
    const int result = m_chip.access == RegisterAccess::SingleByte
                           ? m_services.i2c_write_reg8(m_chip.device, reg, value)
                           : m_services.i2c_write_reg16(m_chip.device, reg, value);
    if (result < 0) {
        // Kept until update_sensor or write_register turns it into an exception, which lets
        // callers ignore the results of single writes.
        m_writeRefused = true;
    } else {
        m_cache.confirm(reg);
    }
    return result;
}

int CSensorCMOS::set_i2c_reg_masked(std::uint32_t reg, int value, std::uint16_t mask) {
    return set_i2c_reg_cached(reg, value, Force::No, mask);
}

int CSensorCMOS::set_i2c_reg_clamped(std::uint32_t reg, int value, int low, int high) {
    // std::clamp requires that low isn't greater than high.
    return set_i2c_reg_cached(reg, std::clamp(value, low, high));
}

int CSensorCMOS::set_i2c_regs(std::initializer_list<RegisterValue> values) {
    int result = 0;
    // Goes on after a failure, so one refused register doesn't keep the rest from being written.
    // The order of the list is the order on the bus.
    for (const auto& [reg, value] : values) {
        if (set_i2c_reg_cached(reg, value) < 0) {
            result = -1;
        }
    }
    return result;
}

bool CSensorCMOS::set_force_write(bool on) {
    // Returns the previous setting, so a caller can restore it.
    return std::exchange(m_forceWrites, on);
}

int CSensorCMOS::read_i2c_reg(std::uint32_t reg, std::uint32_t& value) {
    const std::uint32_t device = m_chip.device | kReadBit;
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    int result = 0;
    if (m_chip.access == RegisterAccess::SingleByte) {
        result = m_services.i2c_access(m_chip.device, reg, CSensorInterface::kRead, &low);
    } else if (m_chip.access == RegisterAccess::LowByteFollows) {
        std::uint32_t swapped = 0;
        result = m_services.i2c_read_reg16(device, reg, swapped);
        // The two bytes arrive in exchanged order: 0x0024 from the bus gives high 0x24 and low
        // 0x00, which makes 0x2400.
        high = static_cast<std::uint8_t>(swapped);
        low = static_cast<std::uint8_t>(swapped >> 8);
    } else {
        // The high byte is read first from the register itself. The low byte then comes from 0xF0
        // or from the next address, depending on the chip.
        const std::uint32_t lowRegister = m_chip.access == RegisterAccess::LowByteFromF0 ? kLowByteRegister : reg + 1;
        result = m_services.i2c_access(device, reg, CSensorInterface::kRead, &high);
        result |= m_services.i2c_access(device, lowRegister, CSensorInterface::kRead, &low);
    }
    // Assigned even when a transfer failed, so the result tells whether the value means anything.
    // The two results are ORed above, and either failure shows.
    value = high * 256u + low;
    return result;
}

std::uint32_t CSensorCMOS::read_register(std::uint32_t reg) {
    // Answered without lock or transfer.
    if (reg > m_chip.lastReadableRegister) {
        return kInvalidRegister;
    }
    const Lock lock(m_lock);
    std::uint32_t value = 0;
    read_i2c_reg(reg, value);
    return value;
}

void CSensorCMOS::write_register(std::uint32_t reg, std::uint32_t value) {
    const Lock lock(m_lock);
    set_i2c_reg_cached(reg, static_cast<int>(value));
    if (std::exchange(m_writeRefused, false)) {
        throw_transfer_failure("a sensor register");
    }
}

void CSensorCMOS::write_register_dump(const RegisterDump& dump) {
    const Lock lock(m_lock);
    std::ofstream file(dump.fileName);
    // A file that can't be opened costs a warning and no exception, so a dump can't make an update
    // fail.
    if (!file) {
        log_text(SensorLogLevel::Warning, "%s: Failed to create output file.\n", "dump_i2c_reg_cache");
        return;
    }
    const auto writeLine = [&](std::uint32_t reg, std::uint32_t value) {
        char line[64];
        // The format must take two unsigned values. Output longer than the buffer is cut off, not
        // written past its end.
        std::snprintf(line, sizeof line, dump.lineFormat, reg, value);
        file << line;
    };
    if (const auto& range = dump.written) {
        file << "Written Registers\n-----------------\n";
        // The last register is included, and the step must not be 0. Registers the cache has no
        // value for are left out of the list.
        for (std::uint32_t reg = range->first; reg <= range->last; reg += range->step) {
            if (const std::optional<std::uint16_t> value = m_cache.value(reg)) {
                writeLine(reg, *value);
            }
        }
    }
    if (const auto& range = dump.readBack) {
        file << "\nRegister readback\n-----------------\n";
        for (std::uint32_t reg = range->first; reg <= range->last; reg += range->step) {
            // Takes the lock again inside the one held here, and makes bus transfers for each
            // register up to the last readable one.
            writeLine(reg, read_register(reg));
        }
    }
}

}  // namespace ox
