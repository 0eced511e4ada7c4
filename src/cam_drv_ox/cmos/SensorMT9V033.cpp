#include "cam_drv_ox/cmos/SensorMT9V033.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cam_drv_ox/PropertyRows.h"
#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

// ---- The board

constexpr std::uint16_t kFirstVersion = 0x1313;
constexpr std::uint16_t kSecondVersion = 0x1324;
constexpr std::uint16_t kVersions[] = {kFirstVersion, kSecondVersion};

constexpr CmosChip kChip = {
    .driverName = "CSensorMT9V033",
    .width = 752,
    .height = 480,
    .windowRule = {.columnStep = 2, .minWidth = 16, .minHeight = 3},
    .maxBinningFactor = 4,
    .capabilities =
        SensorCaps::Standard | SensorCaps::AutoControlAOI | SensorCaps::AutoControlSpeed | SensorCaps::AutoControlDelay,
    .device = 144,
    .access = RegisterAccess::LowByteFromF0,
    .cachedRegisters = 255,
    .shiftsExternalSubAddresses = true,
    .identities = kVersions,
    .sensorSignals = 0x97,
    .sensorFamily = 5,
    .has27MHzClock = true,
    .log =
        {
            .identity = "%s: MT9V033_DEVID=0x%04x \n",
            .notFound = "%s: MT9V033 NOT found (%d,0x%04x)\n",
            .initEnd = "%s: result %i  \n",
            .binningOrigin = "CSensor::set_binning",
            .writeCompared = "%s: i2c_cache[0x%02x] 0x%08x - data 0x%08x ( flag %i )\n",
            .writeSending = "%s:  data 0x%08x \n",
            .writeDone = "%s: result %i \n",
            .writeFailed = "%s: failed. result %i \n",
        },
};

// ---- The chip's registers

struct Reg {
    enum : std::uint32_t {
        ColumnStart = 0x01,
        RowStart = 0x02,
        WindowHeight = 0x03,
        WindowWidth = 0x04,
        HorizontalBlanking = 0x05,
        VerticalBlanking = 0x06,
        ChipControl = 0x07,
        KneeExposures = 0x0A,
        ShutterWidth = 0x0B,
        ReadMode = 0x0D,
        HdrEnable = 0x0F,
        PreShot = 0x1B,
        AdcMode = 0x1C,
        ReadoutControl = 0x20,
        ClockTuning1 = 0x21,
        ClockTuning2 = 0x28,
        ClockTuning3 = 0x29,
        HdrTuning = 0x2C,
        KneeVoltage1 = 0x31,
        KneeVoltage2 = 0x32,
        KneeVoltage3 = 0x33,
        KneeVoltage4 = 0x34,
        Gain = 0x35,
        BlackLevelRange = 0x46,
        BlackLevelMode = 0x47,
        ManualOffset = 0x48,
        FirstTileWeight = 0x80,
        AreaTileWeight = 0x86,
        LastTileWeight = 0x98,
        TileColumns = 0x99,
        TileRows = 0x9F,
        DesiredGrey = 0xA5,
        ExposeDelay = 0xA6,
        ExposeFilter = 0xA8,
        GainDelay = 0xA9,
        GainFilter = 0xAA,
        MaxGain = 0xAB,
        MinRows = 0xAC,
        MaxRows = 0xAD,
        AutoControl = 0xAF,
        AutoPixelCount = 0xB0,
        AutoGainOutput = 0xBA,
        AutoRowsOutput = 0xBB,
        FineShutterWidth = 0xD5,
    };
};

// Reg::ChipControl
constexpr int kFreeRunning = 0x088;
constexpr int kSnapshot = 0x010;
constexpr int kOverlapped = 0x100;

// Reg::ReadMode: the row binning in bits 0 and 1, then these.
constexpr int kColumnBinningShift = 2;
constexpr int kRowFlip = 0x10;
constexpr int kColumnFlip = 0x20;

// Reg::ReadoutControl
constexpr int kStandardReadout = 0x3C5;
constexpr int kAlternateReadout = 0x3C0;

// Reg::Gain
constexpr std::uint16_t kGainMask = 0x7F;
constexpr std::uint16_t kGainHdrBit = 0x8000;
constexpr double kGainUnit = 0.0625;
constexpr int kMinGainCode = 16;
constexpr int kMaxGainCode = 64;

// Where the first pixel of the image lies in the array.
constexpr int kFirstColumn = 1;
constexpr int kFirstRow = 5;

constexpr int kMinHorizontalBlanking = 61;
constexpr int kMinRowClocks = 703;
constexpr int kMinVerticalBlanking = 45;
constexpr int kMaxVerticalBlanking = 0xFFFF;
constexpr int kMaxExposureRows = 32765;
constexpr int kMinExposureClocks = 456;

constexpr int kOnDemandPreShot_ms = 10;

struct PixelClock {
    int kHz;
    int tuning2;
    int tuning1;
    int tuning3;
};

constexpr PixelClock kPixelClocks[] = {
    {6000, 5, 7, 10},    {8000, 6, 8, 10},    {10000, 7, 9, 11},   {12000, 8, 9, 12},   {20000, 12, 216, 20},
    {24000, 14, 14, 21}, {27000, 16, 16, 22}, {32000, 18, 18, 24}, {40000, 22, 21, 26}, {48000, 25, 23, 28},
};

const PixelClock* findPixelClock(int kHz) {
    const auto* clock = std::ranges::find(kPixelClocks, kHz, &PixelClock::kHz);
    return clock != std::end(kPixelClocks) ? clock : nullptr;
}

// ---- HDR

// By the code of Reg::KneeVoltage1 and its neighbours.
constexpr auto kKneeVoltages_mV = [] {
    std::array<std::uint32_t, 64> table{};
    for (std::uint32_t code = 0; code < table.size(); ++code) {
        table[code] = code < 6 ? 200 + 200 * code : static_cast<std::uint32_t>(23.5 * code + 1620.0);
    }
    return table;
}();

// By the code in either half of the low byte of Reg::KneeExposures.
constexpr auto kKneeExposures_ppm = [] {
    std::array<std::uint32_t, 16> table{};
    for (std::uint32_t code = 0; code < table.size(); ++code) {
        table[code] = 1000000 >> code;
    }
    return table;
}();

using KneeValues = std::array<std::uint32_t, CSensorMT9V033::kKneePointCount>;

constexpr KneeValues kFixedModeExposures_ppm[CSensorMT9V033::kFixedHdrModeCount] = {
    {125000, 31250}, {62500, 15625}, {31250, 7812}, {15625, 3906}, {7812, 1953}, {3906, 488},
};
constexpr KneeValues kDefaultKneeVoltages_mV = {3030, 2630};
constexpr KneeValues kDefaultKneeExposures_ppm = {15625, 3906};

// Reg::KneeExposures
constexpr int kTwoKnees = 0x100;
constexpr int kOneKnee = 0x3F0;
constexpr int kKneesUnused = 0x164;

// The voltage codes of the step after the last knee, and of the anti-blooming level.
constexpr int kFinalVoltageCode = 23;
constexpr int kAntiBloomingCode = 3;

int find_knee_voltage_code(std::uint32_t mV) {
    const auto entry = std::ranges::lower_bound(kKneeVoltages_mV, mV);
    return entry != kKneeVoltages_mV.end() ? static_cast<int>(entry - kKneeVoltages_mV.begin()) : 0;
}

int find_knee_exposure_code(std::uint32_t ppm) {
    const auto entry = std::ranges::lower_bound(kKneeExposures_ppm, ppm, std::greater{});
    return static_cast<int>(std::min(entry, kKneeExposures_ppm.end() - 1) - kKneeExposures_ppm.begin());
}

SensorDictionary namedByNumber(std::span<const std::uint32_t> values) {
    SensorDictionary dictionary;
    for (const std::uint32_t value : values) {
        dictionary.emplace_back(std::to_string(value), value);
    }
    return dictionary;
}

// The faster the control is to be, the less it is filtered.
int controlFilterOf(int speed) {
    return speed >= 0 && speed <= 2 ? 2 - speed : 1;
}

}  // namespace

CSensorMT9V033::CSensorMT9V033(CSensorInterface* services) : CSensorCMOS(services, kChip) {}

SensorDictionary CSensorMT9V033::GetFPGAFileDictionary() {
    return {{"SlowClock", static_cast<int>(FpgaType::CmosSlowClock)}};
}

void CSensorMT9V033::dump_i2c_reg_cache() {
    const RegisterRange all{0, kChip.cachedRegisters - 1};
    write_register_dump({"mt9v033_reg.txt", "Reg=0x%02x: 0x%04x\n", all, all});
}

void CSensorMT9V033::start_chip() {
    write_standard_footer_template();
    write_start_lut();
    set_i2c_regs({
        // Reserved registers.
        {0x15, 0x8032},
        {0x22, 0x30},
        {0x2E, 4},
        {0x2B, 3},
        {0xC2, 0x0850},
        {0x13, 0x2D30},

        {Reg::ReadoutControl, kStandardReadout},
        {Reg::AutoControl, 0},
    });
    write_fpga_byte(FpgaAddress::ClockPhase, 2);
}

// ---- Update

std::uint32_t CSensorMT9V033::write_groups() {
    using Sensor = CSensorMT9V033;
    constexpr std::uint32_t kGeometry =
        Update::Clock | Update::Readout | Update::Exposure | Update::Window | Update::Binning | Update::ExposeMode;
    constexpr std::uint32_t kSignals = Update::Clock | Update::TestAndFlash | Update::TriggerMode | Update::ShutterMode;
    constexpr std::uint32_t kFrame = kGeometry | kSignals | Update::FrameDelay | Update::Mirror;
    static constexpr UpdateGroup<Sensor> kGroups[] = {
        {kFrame | Update::Hdr | Update::FrameRate, &Sensor::update_frame, kFrame},
        {kSignals | Update::TriggerSource | Update::Binning, &Sensor::update_trigger_and_clock},
        {Update::Clock | Update::Offset, &Sensor::update_clock_registers, Update::Clock},
        {Update::AdcMode, &Sensor::update_adc_mode},
        {kGeometry | Update::Hdr, &Sensor::update_hdr, Update::Hdr},
        {Update::Gain, &Sensor::update_gain},
        {Update::Offset, &Sensor::update_offset},
        {Update::ChannelGains, &Sensor::update_channel_gains},
        {Update::BitDepth, &Sensor::update_fpga_mode_bit7},
        {Update::Clock | Update::Window | Update::AutoControl, &Sensor::update_auto_control, Update::AutoControl},
        {Update::Lut, &Sensor::update_lut_params},
    };
    const std::uint32_t written = run_groups(kGroups);

    const bool alternate = (m_advancedOptions & AdvancedOption::AlternateReadoutControl) != 0;
    set_i2c_reg_cached(Reg::ReadoutControl, alternate ? kAlternateReadout : kStandardReadout);

    const bool pipelined = (m_advancedOptions & AdvancedOption::PipelinedGainExposeControl) != 0;
    if (!pipelined && (m_needUpdate & (Update::Exposure | Update::Gain)) != 0) {
        pre_shot(0);
    } else if (wants_on_demand_pre_shot()) {
        pre_shot(kOnDemandPreShot_ms);
    } else if (cache().value(Reg::PreShot)) {
        // Sends nothing, unless a failed transfer broke off the last pre-shot.
        set_i2c_reg_cached(Reg::PreShot, 0);
    }
    return written;
}

void CSensorMT9V033::idle_update() {
    if (wants_on_demand_pre_shot()) {
        pre_shot(kOnDemandPreShot_ms);
    }
}

bool CSensorMT9V033::wants_on_demand_pre_shot() const {
    return (m_advancedOptions & AdvancedOption::OnDemandTriggerPreShot) != 0 && m_triggerMode == TriggerMode::OnDemand;
}

// The chip takes a new exposure or gain only with the frame after the next. Two free-running rows use that one up.
void CSensorMT9V033::pre_shot(int extra_ms) {
    const std::optional<std::uint16_t> control = cache().value(Reg::ChipControl);
    const std::optional<std::uint16_t> blanking = cache().value(Reg::VerticalBlanking);
    const std::optional<std::uint16_t> height = cache().value(Reg::WindowHeight);
    if (!control || !blanking || !height) {
        return;  // no window was ever programmed, so there is none to come back to
    }
    set_i2c_regs({{Reg::WindowHeight, 2},
                  {Reg::PreShot, 1},
                  {Reg::VerticalBlanking, kMinVerticalBlanking},
                  {Reg::ChipControl, (*control & ~kSnapshot) | kOverlapped}});
    m_services.wait_ms(std::max(m_programmedExpose_us, 0) / 1000 + extra_ms + 2);
    set_i2c_regs({{Reg::ChipControl, *control},
                  {Reg::PreShot, 0},
                  {Reg::WindowHeight, *height},
                  {Reg::VerticalBlanking, *blanking}});
}

// ---- Window and exposure

int CSensorMT9V033::binning_shift(int factor) const {
    return m_valIqvga == ReadoutMode::Binned && factor <= 2 ? factor : 0;
}

void CSensorMT9V033::calculate_sensor_timing() {
    const int columns = m_width << binning_shift(m_valIbinn_x);
    m_horizontalBlanking = std::max(kMinHorizontalBlanking, kMinRowClocks - columns);
    m_rowTime_us = (columns + m_horizontalBlanking) * clock_period_us();
    debug("%s: tRow=%lf \n", origin(__func__).c_str(), m_rowTime_us);
}

void CSensorMT9V033::update_frame() {
    update_window();
    update_exposure();
}

void CSensorMT9V033::update_window() {
    const std::string name = origin(__func__);
    const auto logWindow = [&](int height, int width) {
        debug("%s: m_valItop %i m_valIleft %i height %i width %i \n", name.c_str(), m_valItop, m_valIleft, height,
              width);
    };
    logWindow(m_height, m_width);
    debug("%s: m_valIqvga %i m_valIbinn_x %i m_valIbinn_y %i\n", name.c_str(), static_cast<int>(m_valIqvga),
          m_valIbinn_x, m_valIbinn_y);

    const int columnShift = binning_shift(m_valIbinn_x);
    const int rowShift = binning_shift(m_valIbinn_y);
    const int columns = m_width << columnShift;
    const int rows = m_height << rowShift;
    calculate_sensor_timing();
    logWindow(rows, columns);
    const int windowResult = set_i2c_regs({{Reg::HorizontalBlanking, m_horizontalBlanking},
                                           {Reg::RowStart, m_valItop + kFirstRow},
                                           {Reg::ColumnStart, m_valIleft + kFirstColumn},
                                           {Reg::WindowHeight, rows},
                                           {Reg::WindowWidth, columns}});

    const int readMode = rowShift | columnShift << kColumnBinningShift | (m_mirrorTopDown ? kRowFlip : 0) |
                         (m_mirrorLeftRight ? kColumnFlip : 0);
    const int readModeResult = set_i2c_reg_cached(Reg::ReadMode, readMode);
    debug("%s: MT9V033_READ_MODE_A 0x%08x (res %i)\n", name.c_str(), readMode, readModeResult);

    int control = kFreeRunning | kOverlapped;
    if (m_triggerMode == TriggerMode::Continuous) {
        control = kFreeRunning | (m_exposeMode == ExposeMode::Overlapped ? kOverlapped : 0);
    } else if (m_triggerMode != TriggerMode::FramerateControlled) {
        control |= kSnapshot;
    }
    const int controlResult = set_i2c_reg_cached(Reg::ChipControl, control);
    debug("%s: MT9V033_CHIP_CTRL 0x%08x (res %i)\n", name.c_str(), control, controlResult);

    const int blankingResult = set_i2c_reg_clamped(Reg::VerticalBlanking, std::max(vertical_blanking(), hdr_blanking()),
                                                   0, kMaxVerticalBlanking);
    if (std::min({windowResult, readModeResult, controlResult, blankingResult}) < 0) {
        m_services.log_message(SensorLogLevel::Error, "%s: failed \n", name.c_str());
    }
}

int CSensorMT9V033::vertical_blanking() const {
    int pause_us = 0;
    if (m_triggerMode == TriggerMode::Continuous) {
        pause_us = m_valIframedelay;
    } else if (m_triggerMode == TriggerMode::FramerateControlled && m_frameRate_Hz > 0.0) {
        const int period_us = truncated(1000000.0 / m_frameRate_Hz);
        const int frameTime_us = truncated(m_rowTime_us * (m_height + kMinVerticalBlanking));
        pause_us = period_us - frameTime_us;
    }
    return kMinVerticalBlanking + std::clamp(truncated(pause_us / m_rowTime_us), 0, kMaxVerticalBlanking);
}

// With overlapped exposure, the stretches after the knees have to fall between two read-outs.
int CSensorMT9V033::hdr_blanking() const {
    if (!m_hdr.enable || m_exposeMode != ExposeMode::Overlapped) {
        return 0;
    }
    const double rows = cache().value(Reg::ShutterWidth).value_or(0);
    const int codes = cache().value(Reg::KneeExposures).value_or(0);
    return truncated(std::ldexp(rows, -(codes & 0xF)) + std::ldexp(rows, -((codes >> 4) & 0xF)) + 7.0);
}

void CSensorMT9V033::update_exposure() {
    calculate_sensor_timing();
    const double period_us = clock_period_us();
    int rows = truncated(m_valIexpose / m_rowTime_us);
    const int remainder_us = std::max(m_valIexpose - truncated(rows * m_rowTime_us), 0);
    int clocks = truncated(remainder_us / period_us);

    if (rows == 0) {
        clocks = std::max(clocks, kMinExposureClocks);
    }
    clocks = std::min(clocks, m_horizontalBlanking + kChip.width - 1);
    rows = std::min(rows, kMaxExposureRows);
    m_achievedExpose_us = truncated(rows * m_rowTime_us + clocks * period_us);

    set_i2c_reg_cached(Reg::FineShutterWidth, clocks);
    const int result = set_i2c_reg_cached(Reg::ShutterWidth, rows);
    debug("%s: MT9V033_SHUTTER_WIDTH %i %i(res %i)\n", origin(__func__).c_str(), rows, clocks, result);
}

int CSensorMT9V033::get_expose() {
    const Lock lock(m_lock);
    if (!m_autoControl.exposeEnabled) {
        return m_achievedExpose_us;
    }
    calculate_sensor_timing();
    return truncated(read_register(Reg::AutoRowsOutput) * m_rowTime_us);
}

// ---- Trigger and clock

void CSensorMT9V033::update_trigger_and_clock() {
    program_timing_ram();
    write_clock_code();
    write_fpga_test_pattern();

    const bool activeLow = m_triggerMode == TriggerMode::OnLowLevel || m_triggerMode == TriggerMode::OnFallingEdge;
    write_fpga_byte(FpgaAddress::SensorSignals, kChip.sensorSignals | (activeLow ? kInvertTrigger : 0));
    write_fpga_byte(FpgaAddress::SensorFamily, kChip.sensorFamily);

    const bool slowClock = findPixelClock(m_valIclock) != nullptr && m_valIclock <= 32000;
    write_fpga_byte(FpgaAddress::ClockPhase, slowClock ? 2 : 1);

    write_trigger_routing(m_triggerMode != TriggerMode::Continuous && m_triggerMode != TriggerMode::OnDemand &&
                          m_triggerMode != TriggerMode::FramerateControlled);
    write_fpga_byte(FpgaAddress::FlashControl, 1);
    m_services.i2c_write_byte(FpgaDevice::Command, fpga_binning_code());
}

// The FPGA takes part in binning columns.
std::uint32_t CSensorMT9V033::fpga_binning_code() const {
    constexpr std::uint32_t kByTwo = 0x04;
    constexpr std::uint32_t kByFour = 0x24;
    constexpr std::uint32_t kBayer = 0x02;
    constexpr std::uint32_t kCombine = 0x01;
    switch (binning_shift(m_valIbinn_x)) {
        case 1:
            return kByTwo | ((m_binningFlags & Binning::Bayer) != 0 ? kBayer : 0) |
                   ((m_binningFlags & Binning::DropColumns) == 0 ? kCombine : 0);
        case 2:
            return kByFour;
        default:
            return 0;
    }
}

void CSensorMT9V033::update_clock_registers() {
    if (const PixelClock* clock = findPixelClock(m_valIclock)) {
        set_i2c_regs({{Reg::ClockTuning2, clock->tuning2},
                      {Reg::ClockTuning1, clock->tuning1},
                      {Reg::ClockTuning3, clock->tuning3}});
    }
}

// ---- The analogue path

void CSensorMT9V033::update_adc_mode() {
    set_i2c_reg_cached(Reg::AdcMode, m_adcMode == AdcMode::Linear ? 2 : 3);
}

void CSensorMT9V033::update_gain() {
    const double factor = gainFactorOf(m_valIgain);
    const int code = std::clamp(truncated((factor + 0.17) / kGainUnit), kMinGainCode, kMaxGainCode);
    const std::string name = origin(__func__);
    debug("%s: gain_factor %f m_valIgain %f\n", name.c_str(), factor, m_valIgain);
    debug("%s: gain_reg 0x%02x\n", name.c_str(), code);
    set_i2c_reg_masked(Reg::Gain, code, kGainMask);
}

double CSensorMT9V033::get_gain() {
    const Lock lock(m_lock);
    const std::uint32_t code = read_register(m_autoControl.gainEnabled ? Reg::AutoGainOutput : Reg::Gain) & kGainMask;
    return decibelsOf(code * kGainUnit);
}

void CSensorMT9V033::update_offset() {
    constexpr int kCalibrate = 0xC0;
    constexpr int kManual = 0x01;
    const std::string name = origin(__func__);
    debug("%s: m_valIoffset %i m_valIoffsetBlLev %i\n", name.c_str(), m_valIoffset, m_valIoffsetBlLev);
    if (m_valIoffset == kAutomaticOffset) {
        debug("%s: set auomatic blacklevel calibration on\n", name.c_str());
        const int target = std::clamp(truncated(4.0 * m_valIoffsetBlLev), 3, 250);
        set_i2c_reg_cached(Reg::BlackLevelRange, (target + 3) * 256 + (target - 3), Force::Yes);
        set_i2c_reg_cached(Reg::BlackLevelMode, kCalibrate, Force::Yes);
    } else {
        set_i2c_reg_cached(Reg::BlackLevelMode, kManual);
        const int offset = std::clamp(m_valIoffset, -127, 127);
        debug("%s: set offset to %i (0x%08x) \n", name.c_str(), offset, offset);
        set_i2c_reg_cached(Reg::ManualOffset, offset, Force::Yes);
    }
}

// ---- HDR

void CSensorMT9V033::update_hdr() {
    const bool on = m_hdr.enable;
    if (on) {
        write_knee_points();
    } else {
        set_i2c_regs({{Reg::KneeVoltage4, kAntiBloomingCode}, {Reg::KneeExposures, kKneesUnused}});
    }

    if (m_identity == kFirstVersion) {
        set_i2c_reg_cached(Reg::HdrEnable, on ? 0x51 : 0x11);
    } else if (m_identity == kSecondVersion) {
        set_i2c_reg_cached(Reg::HdrEnable, on ? 1 : 0);
        set_i2c_reg_masked(Reg::Gain, on ? kGainHdrBit : 0, kGainHdrBit);
        set_i2c_reg_cached(Reg::HdrTuning, on ? 5 : 4);
    }
}

void CSensorMT9V033::write_knee_points() {
    const bool userMode = m_hdr.mode == HDRParameters::kUserMode;
    if (!userMode && m_hdr.mode >= kFixedHdrModeCount) {
        return;
    }
    const KneeValues& exposures = userMode ? m_hdr.exposure_ppm : kFixedModeExposures_ppm[m_hdr.mode];
    const KneeValues& voltages = userMode ? m_hdr.controlVoltage_mV : kDefaultKneeVoltages_mV;
    const int firstKnee = find_knee_exposure_code(exposures[0]);

    if (!userMode || m_hdr.kneePointCount == kKneePointCount) {
        set_i2c_regs({{Reg::KneeExposures, kTwoKnees + firstKnee + 16 * find_knee_exposure_code(exposures[1])},
                      {Reg::KneeVoltage1, find_knee_voltage_code(voltages[0])},
                      {Reg::KneeVoltage2, find_knee_voltage_code(voltages[1])},
                      {Reg::KneeVoltage3, kFinalVoltageCode}});
    } else {
        set_i2c_regs({{Reg::KneeExposures, kOneKnee | firstKnee},
                      {Reg::KneeVoltage1, find_knee_voltage_code(voltages[0])},
                      {Reg::KneeVoltage2, kFinalVoltageCode}});
    }
    set_i2c_reg_cached(Reg::KneeVoltage4, kAntiBloomingCode);
}

// ---- The chip's own exposure and gain control

void CSensorMT9V033::update_auto_control() {
    constexpr int kMaxAutoRows = 2047;
    constexpr int kMaxDelay_images = 15;
    const SensorAutoControl& control = m_autoControl;

    if (control.exposeEnabled) {
        calculate_sensor_timing();
        const int maxRows = std::min(truncated(control.exposeUpperLimit_us / m_rowTime_us), kMaxAutoRows);
        const int minRows = std::min(truncated(control.exposeLowerLimit_us / m_rowTime_us), maxRows);
        set_i2c_reg_clamped(Reg::MinRows, minRows, 1, kMaxExposureRows);
        set_i2c_reg_clamped(Reg::MaxRows, maxRows, 1, kMaxExposureRows);
        set_i2c_reg_cached(Reg::ExposeFilter, controlFilterOf(control.exposeSpeed));
        set_i2c_reg_clamped(Reg::ExposeDelay, control.exposeDelay_images, 0, kMaxDelay_images);
    }
    if (control.gainEnabled) {
        const int maxCode = truncated(gainFactorOf(control.gainUpperLimit_dB) / kGainUnit);
        set_i2c_reg_clamped(Reg::MaxGain, maxCode, kMinGainCode, kMaxGainCode);
        set_i2c_reg_cached(Reg::GainFilter, controlFilterOf(control.gainSpeed));
        set_i2c_reg_clamped(Reg::GainDelay, control.gainDelay_images, 0, kMaxDelay_images);
    }
    set_i2c_reg_cached(Reg::AutoControl, (control.exposeEnabled ? 0x1 : 0) | (control.gainEnabled ? 0x2 : 0));
    set_i2c_reg_clamped(Reg::DesiredGrey, control.desiredGrey_pc * 64 / 100, 6, 63);
    update_auto_control_area();
}

// The chip measures in five by five tiles. The second tile of the second row is laid over the area, and alone counts.
void CSensorMT9V033::update_auto_control_area() {
    const SensorWindow area = auto_control_area();
    const auto writeBoundaries = [this](std::uint32_t reg, int begin, int length, int size) {
        for (const int boundary : {0, begin, begin + length, size, size}) {
            set_i2c_reg_cached(reg++, boundary);
        }
    };
    writeBoundaries(Reg::TileColumns, area.left, area.width, kChip.width);
    writeBoundaries(Reg::TileRows, area.top, area.height, kChip.height);
    set_i2c_reg_cached(Reg::AutoPixelCount, std::min(area.width * 12 * area.height / 100, 65530));

    constexpr int kIgnoredTile = 0x404;
    const int areaTile = m_autoControl.exposeEnabled || m_autoControl.gainEnabled ? 0x4F6 : 0x4F4;
    for (std::uint32_t reg = Reg::FirstTileWeight; reg <= Reg::LastTileWeight; ++reg) {
        set_i2c_reg_cached(reg, reg == Reg::AreaTileWeight ? areaTile : kIgnoredTile);
    }
}

// ---- Properties

std::string CSensorMT9V033::create_properties(bool unrecommendedClocks, bool color) {
    using namespace rows;
    using Entry = CameraEntry;
    using Aoi = CameraAoiEntry;
    constexpr int kStep = 2;
    constexpr int kWidth = kChip.width;
    constexpr int kHeight = kChip.height;

    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    // clang-format off
    tailor(m_services, {
        deviceSpecificAutoControl(),
        //                                    value  min     max      step
        floatLimits(Entry::Gain_dB,          {0.0,   -1.0,   12.0,    1.0}),
        floatLimits(Entry::Offset_pc,        {0.0,   -100.0, 100.0,   1.0}),
        limits(Entry::OffsetAutoBlackLevel,  {2,     2,      2,       1}),
        limits(Entry::Expose_us,             {20000, 12,     4000000, 1}),
        limits(Entry::LineDelay_clk,         {0,     0,      0,       10}),
        limits(Aoi::W, {kWidth, ceil_to_step(kChip.windowRule.minWidth, kStep), kWidth, kStep}),
        limits(Aoi::H, {kHeight, ceil_to_step(kChip.windowRule.minHeight, kStep), kHeight, kStep}),
        limits(Aoi::X, {0, 0, kWidth - kStep, kStep}),
        limits(Aoi::Y, {0, 0, kHeight - kStep, kStep}),
        modes({BinningMode::BinningV}),
        modes({ShutterMode::FrameShutter}),
        modes({TriggerMode::OnDemand}),
        modes({ExposeMode::Overlapped}),
        value(Entry::ExposeMode, static_cast<int>(ExposeMode::Overlapped)),
        modes({TriggerMode::OnLowLevel, TriggerMode::OnHighLevel, TriggerMode::FramerateControlled}),
    });

    for (int knee = 0; knee < kKneePointCount; ++knee) {
        const std::string path = "HDRControl/HDRKneePoints/HDRKneePoint-" + std::to_string(knee);
        const Property voltage(path, "HDRControlVoltage_mV");
        const Property exposure(path, "HDRExposure_ppm");
        tailor(m_services, {
            choices(voltage, namedByNumber(kKneeVoltages_mV)),
            value(voltage, static_cast<int>(kDefaultKneeVoltages_mV[knee])),
            choices(exposure, namedByNumber(kKneeExposures_ppm)),
            value(exposure, static_cast<int>(kDefaultKneeExposures_ppm[knee])),
        });
    }

    const bool xType = m_services.is_xtype_board();
    const bool slowFpga = xType && m_fpgaChoice == FpgaType::CmosSlowClock;
    tailor(m_services, {
        pixelClocks({6000, 8000, 10000, 12000, 20000, 24000}),
        pixelClocks({27000}).when(xType),
        value(Entry::PixelClock_KHz, 27000).when(xType),
        modes({BinningMode::BinningH, BinningMode::BinningHV}).when(xType),
        pixelClocks({32000, 40000}).when(!slowFpga),
        unrecommendedPixelClocks({32000, 40000}).when(slowFpga),
        value(Entry::PixelClock_KHz, 24000).when(!xType),
        unrecommendedPixelClocks({48000}),
        modes({FlashType::Standard}),
        modes({AdcMode::Companding}),
        advancedOptions({AdvancedOption::PipelinedGainExposeControl, AdvancedOption::OnDemandTriggerPreShot}),
        digoutTriggerSources().when(can_trigger_from_digout()),
    });
    // clang-format on
    return {};
}

}  // namespace ox
