// The sensor's desired state. What goes to the FPGA is in SensorTables.cpp and SensorPeripherals.cpp.
#include "cam_drv_ox/Sensor.h"

#include <algorithm>
#include <cstring>

#include "cam_drv_ox/PropertyRows.h"
#include "foundation/Error.h"

namespace ox {
namespace {

constexpr int kMaxBinningFactor = 16;
constexpr int kHardwareLutInfo = 4145;

// The FPGA versions that brought each feature.
constexpr int kOptionalRamSince = 42;
constexpr int kDigoutTriggerSince = 77;
// X-type boards have thresholds of their own, so a version number says nothing until the kind of
// board is known.
constexpr int kXTypeDigoutTriggerSince = 12;
constexpr int kXTypeHardwareLutSince = 16;

}  // namespace

CSensor::CSensor(CSensorInterface* services, const WindowRule& windowRule)
    : m_services(*services), m_windowRule(windowRule) {}

// The bits are 0: the new mode is kept, but no update becomes pending. The two setters below do
// the same with the FPGA file and type.
void CSensor::set_init_mode(int mode) {
    store(m_initMode, mode, 0);
}

void CSensor::set_custom_fpga_file(const std::string& path) {
    store(m_customFpgaFile, path, 0);
}

void CSensor::set_fpga_choice(FpgaType type) {
    store(m_fpgaChoice, type, 0);
}

// Fills the shadow tables with kUnknownWord first, so that sensor_init() does not start with table
// contents remembered from before. The lock covers both steps.
int CSensor::reinit(SensorColorMode colorMode) {
    const Lock lock(m_lock);
    for (Lut& shadow : m_lutShadow) {
        shadow.fill(kUnknownWord);
    }
    return sensor_init(colorMode);
}

// Sends nothing itself. It marks all groups as pending, while the desired values stay as they are.
int CSensor::reset() {
    const Lock lock(m_lock);
    m_needUpdate = Update::All;
    return 0;
}

// The lock is held over both calls, so no other locked call can slip in between. The result of
// stop() is dropped; only that of start() is reported.
int CSensor::restart() {
    const Lock lock(m_lock);
    stop();
    return start();
}

std::uint32_t CSensor::pending_updates() const {
    const Lock lock(m_lock);
    return m_needUpdate;
}

// ---- Properties

std::string CSensor::create_lut_properties(bool unrecommendedClocks, bool color) {
    if (has_hardware_lut()) {
        constexpr int kMapping10To8 = 0xA0008;
        m_services.setPropIEnum("ImageProcessing", "LUTOperations", "LUTImplementation", "Hardware", 0);
        m_services.setPropIEnum("ImageProcessing", "LUTOperations", "LUTMappingHardware", "10To8", kMapping10To8);
    }
    return create_properties(unrecommendedClocks, color);
}

int CSensor::create_offset_auto_black_speed_property(bool, bool) {
    using enum OffsetAutoBlackSpeed;
    const bool xType = m_services.is_xtype_board();
    // Medium is among the choices of both kinds of board, so the value in the last row is valid
    // for either. The choices come first because tailor() works in order.
    rows::tailor(m_services, {
                                 rows::modes({Medium}).when(xType),
                                 rows::modes({Fastest, VeryFast, Fast, Medium, Slow, VerySlow, Slowest}).when(!xType),
                                 rows::value(CameraEntry::OffsetAutoBlackSpeed, static_cast<int>(Medium)),
                             });
    return 0;
}

// ---- Setters

template <class Value, std::size_t Count>
int CSensor::store_values(std::array<Value, Count>& member, std::span<const Value> values, std::uint32_t bits) {
    // The same thread must be able to take this lock twice: set_lut_params() already holds it when
    // it calls this method.
    const Lock lock(m_lock);
    // Surplus values are cut off, and a shorter list replaces only the front: two values for a
    // member of four leave the last two unchanged.
    values = values.first(std::min(values.size(), Count));
    // The comparison is by bytes, so for doubles 0.0 and -0.0 count as different. An equal or
    // empty list marks nothing and returns 0.
    if (values.empty() || std::memcmp(member.data(), values.data(), values.size_bytes()) == 0) {
        return 0;
    }
    std::ranges::copy(values, member.begin());
    m_needUpdate |= bits;
    return 1;
}

// Here binning counts as a power of two: an area of 640 x 480 with x = 1 and y = 2 gives 320 x 120
// before the window is adjusted. The position is not divided.
SensorWindow CSensor::delivered_window(const SensorWindow& area, const Binning& binning) const {
    return adjusted_window({area.left, area.top, area.width / (1 << binning.x), area.height / (1 << binning.y)});
}

int CSensor::set_window(SensorWindow& window) {
    const Lock lock(m_lock);
    // The caller's window is overwritten with the adjusted one. Since the adjusted values are what
    // is compared, a request that ends in the window already set changes nothing.
    window = adjusted_window(window);
    // The operator | calls store() for all four values; with || the first change would end the
    // chain and leave the rest unstored.
    return store(m_valIleft, window.left, Update::Window) | store(m_valItop, window.top, Update::Window) |
           store(m_width, window.width, Update::Window) | store(m_height, window.height, Update::Window);
}

int CSensor::set_binning(int x, int y, int flags) {
    return store_binning({x, y, flags}, kMaxBinningFactor, "CSensor::set_binning");
}

// Returns -1 for a bad x and -2 for a bad y, and then stores nothing. Otherwise the result tells
// whether anything changed, so a caller that tests only for nonzero would take an error for a
// change.
int CSensor::store_binning(const Binning& binning, int maxFactor, const char* origin) {
    if (binning.x < 0 || binning.x > maxFactor) {
        return -1;
    }
    if (binning.y < 0 || binning.y > maxFactor) {
        return -2;
    }
    const Lock lock(m_lock);
    const int changed = store(m_valIbinn_x, binning.x, Update::Binning) |
                        store(m_valIbinn_y, binning.y, Update::Binning) |
                        store(m_binningFlags, binning.flags, Update::Binning);
    if (changed != 0) {
        debug("%s: %d %d %d\n", origin, binning.x, binning.y, binning.flags);
    }
    return changed;
}

int CSensor::set_binning_mode(ReadoutMode mode) {
    const Lock lock(m_lock);
    const int changed = store(m_valIqvga, mode, Update::Readout | Update::Binning);
    // A switch to Normal also clears the binning. The members are assigned directly because
    // Update::Binning is already passed to store() above. Asking for Normal when it is already set
    // keeps the binning, and factors meant for Normal must be set after the switch.
    if (changed != 0 && mode == ReadoutMode::Normal) {
        m_valIbinn_x = 0;
        m_valIbinn_y = 0;
        m_binningFlags = 0;
    }
    return changed;
}

int CSensor::set_offset(int offset, int blackLevel) {
    const Lock lock(m_lock);
    return store(m_valIoffset, offset, Update::Offset) | store(m_valIoffsetBlLev, blackLevel, Update::Offset);
}

int CSensor::set_trigger(TriggerMode mode) {
    debug("%s: mode %i.\n", "CSensor::set_trigger", static_cast<int>(mode));
    return store(m_triggerMode, mode, Update::TriggerMode);
}

int CSensor::set_gain(double gain_dB) {
    return store(m_valIgain, gain_dB, Update::Gain);
}

int CSensor::set_expose(int expose_us) {
    return store(m_valIexpose, expose_us, Update::Exposure);
}

int CSensor::set_test_mode(TestMode mode) {
    return store(m_testMode, mode, Update::TestAndFlash);
}

int CSensor::set_mirror_top_down(bool mirror) {
    return store(m_mirrorTopDown, mirror, Update::Mirror);
}

int CSensor::set_mirror_left_right(bool mirror) {
    return store(m_mirrorLeftRight, mirror, Update::Mirror);
}

int CSensor::set_flash_mode(int outputs) {
    return store(m_flashMode, outputs, Update::TestAndFlash);
}

int CSensor::set_flash_type(FlashType type) {
    return store(m_flashType, type, Update::TestAndFlash);
}

int CSensor::set_clock(int clock_kHz) {
    return store(m_valIclock, clock_kHz, Update::Clock);
}

int CSensor::set_frame_delay(int delay_us) {
    return store(m_valIframedelay, delay_us, Update::FrameDelay);
}

int CSensor::set_line_delay(int clocks) {
    return store(m_lineDelay, clocks, Update::LineDelay);
}

int CSensor::set_frame_rate(double rate_Hz) {
    return store(m_frameRate_Hz, rate_Hz, Update::FrameRate);
}

int CSensor::set_expose_mode(ExposeMode mode) {
    return store(m_exposeMode, mode, Update::ExposeMode);
}

int CSensor::set_trigger_source(TriggerSource source) {
    return store(m_triggerSource, source, Update::TriggerSource);
}

// The flash delay shares the exposure's bit, so a change of it makes the exposure pending too.
int CSensor::set_flash_delay(int delay_us) {
    return store(m_flashDelay_us, delay_us, Update::Exposure);
}

int CSensor::set_advanced_options(int options) {
    return store(m_advancedOptions, options, Update::AdvancedOptions);
}

int CSensor::set_timing_mode(SensorTimingMode mode) {
    return store(m_timingMode, mode, Update::Timing);
}

int CSensor::set_reprog_delay(int delay_ms) {
    return store(m_reprogDelay_ms, delay_ms, 0);
}

int CSensor::set_offset_control(int speedCode) {
    return store(m_offsetControl, speedCode, Update::Offset);
}

int CSensor::set_bit_depth(int bits) {
    return store(m_bitDepth, bits, Update::BitDepth);
}

int CSensor::set_shutter_mode(ShutterMode mode) {
    return store(m_shutterMode, mode, Update::ShutterMode);
}

int CSensor::set_adc_mode(AdcMode mode) {
    return store(m_adcMode, mode, Update::AdcMode);
}

int CSensor::set_param_block(const SensorAutoControl& block) {
    return store(m_autoControl, block, Update::AutoControl);
}

int CSensor::set_hdr_params(const HDRParameters& parameters) {
    return store(m_hdr, parameters, Update::Hdr);
}

int CSensor::set_timing_pars(std::span<const int> values) {
    return store_values(m_timingPars, values, Update::Timing);
}

int CSensor::set_digital_gains(std::span<const double> gains) {
    return store_values(m_digitalGains, gains, Update::ChannelGains);
}

int CSensor::set_analog_gains(std::span<const double> gains) {
    return store_values(m_analogGains, gains, Update::Gain);
}

int CSensor::set_user_values(std::span<const double> corrections_pc) {
    return store_values(m_offsetCorrections, corrections_pc, Update::Offset);
}

int CSensor::set_user_words(std::span<const int> words) {
    return store_values(m_calibrationWords, words, Update::Calibration);
}

int CSensor::set_lut_params(const TLutParams& parameters) {
    const Lock lock(m_lock);
    int changed = store(m_lutParams.enable, parameters.enable, Update::Lut);
    // Switching off stores the flag alone. The mode, size and tables stay, so switching on again
    // with the same parameters changes just the flag.
    if (!parameters.enable) {
        return changed;
    }
    changed |= store(m_lutParams.colorMode, parameters.colorMode, Update::Lut);
    changed |= store(m_lutParams.aspectRatio, parameters.aspectRatio, Update::Lut);
    // The size must be stored before the tables are: lut_entries_in_use() takes no argument and
    // can answer only from the stored state.
    changed |= store(m_lutParams.lutSize, parameters.lutSize, Update::Lut);

    const bool threeTables = parameters.colorMode == TLutParams::ColorMode::ThreeTables;
    const std::size_t end = threeTables ? m_luts.size() : 1;
    // OneTable visits table 0 only; ThreeTables starts at 1 and leaves table 0 as it was.
    for (std::size_t table = threeTables ? 1 : 0; table < end; ++table) {
        // A null pointer keeps the stored table. Any other must point to at least
        // lut_entries_in_use() words, which store_values() compares and copies.
        if (parameters.tables[table] != nullptr) {
            changed |= store_values(m_luts[table], {parameters.tables[table], lut_entries_in_use()}, Update::Lut);
        }
    }
    return changed;
}

int CSensor::set_footer(std::uint32_t value, std::uint32_t footerSize) {
    const Lock lock(m_lock);
    // Marked on each call, without a comparison with the template already held.
    m_needUpdate |= Update::Timing;
    return write_footer_template(value, footerSize, m_footerTemplate);
}

// ---- Questions

int CSensor::get_info(SensorInfo id, std::uint32_t) {
    const Lock lock(m_lock);
    switch (id) {
        case SensorInfo::ChipFlag:
            return 0;
        case SensorInfo::HardwareLut:
            return has_hardware_lut() ? kHardwareLutInfo : 0;
        case SensorInfo::Revision:
            return m_sensorRevision;
        default:
            return -1;
    }
}

int CSensor::get_expose() {
    const Lock lock(m_lock);
    return m_valIexpose;
}

double CSensor::get_gain() {
    const Lock lock(m_lock);
    return m_valIgain;
}

double CSensor::get_temperature() {
    return 0.0;
}

bool CSensor::allows_gain_only_update() const {
    return true;
}

bool CSensor::is_cmos_board() const {
    return m_services.is_cmos_board();
}

int CSensor::fpga_version() const {
    const Lock lock(m_lock);
    return m_fpgaVersion;
}

bool CSensor::can_use_optional_ram() const {
    // X-type boards need only the memory; others also need version 42.
    return m_services.get_usable_optional_ram_kb() >= 1 &&
           (m_services.is_xtype_board() || fpga_version() >= kOptionalRamSince);
}

// Version 40 is enough on an X-type board, which needs 12, but not on others, which need 77.
bool CSensor::can_trigger_from_digout() const {
    return fpga_version() >= (m_services.is_xtype_board() ? kXTypeDigoutTriggerSince : kDigoutTriggerSince);
}

bool CSensor::has_hardware_lut() const {
    return fpga_version_at_least_16();
}

bool CSensor::fpga_version_at_least_16() const {
    return m_services.is_xtype_board() && fpga_version() >= kXTypeHardwareLutSince;
}

std::uint32_t CSensor::read_register(std::uint32_t) {
    return 0;
}

void CSensor::write_register(std::uint32_t, std::uint32_t) {}

bool CSensor::may_read_external_i2c(std::uint8_t, std::uint32_t, std::uint32_t) const {
    return true;
}

bool CSensor::may_write_external_i2c(std::uint8_t, std::uint32_t, std::uint32_t) const {
    return true;
}

std::uint32_t CSensor::external_i2c_subaddress_offset(std::uint32_t, std::uint32_t, std::uint32_t) const {
    return 0;
}

// Covers the FPGA's devices 32 to 63. MotorFocus, 102, lies outside and counts as internal only if
// is_sensor_i2c_address() claims it.
bool CSensor::is_internal_i2c_address(std::uint32_t device) const {
    return is_sensor_i2c_address(device) || (device >= FpgaDevice::First && device <= FpgaDevice::Last);
}

// ---- Helpers

std::uint32_t CSensor::timing_list_length(const int* list) {
    // Each entry n counts as n + 1, and a negative one ends the list: 9, 4, -1 gives 10 + 5 = 15.
    // Null gives 0, but a list without a negative end would be read beyond its last entry.
    std::uint32_t length = 0;
    for (; list != nullptr && *list >= 0; ++list) {
        length += static_cast<std::uint32_t>(*list) + 1;
    }
    return length;
}

void CSensor::throw_transfer_failure(const std::string& what) {
    throw EI2CAccessFailed("Failed to write " + what);
}

void CSensor::debug(const char* format, ...) const {
    std::va_list arguments;
    va_start(arguments, format);
    m_services.vlog_message(SensorLogLevel::Debug, format, arguments);
    va_end(arguments);
}

}  // namespace ox
