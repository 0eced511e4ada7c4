#include "cam_drv_ox/cmos/SensorMT9P031.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "cam_drv_ox/PropertyRows.h"
#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

// ---- The board

// Register 0 holds 0x1801. The identity is taken as the service hands it over, its bytes exchanged.
constexpr std::uint16_t kChipIdentity = 0x0118;
constexpr std::uint16_t kIdentities[] = {kChipIdentity};

constexpr CmosChip kChip = {
    .driverName = "CSensorMT9P031",
    .width = 2592,
    .height = 1944,
    .windowRule = {.columnStep = 2, .minWidth = 16, .minHeight = 3},
    // The blanking and row-bin tables end at binning by four.
    .maxBinningFactor = 2,
    .device = 186,
    .access = RegisterAccess::LowByteFollows,
    .cachedRegisters = 255,
    .lastReadableRegister = 255,
    .shiftsExternalSubAddresses = true,
    .identityRegister = 0,
    .identities = kIdentities,
    .sensorSignals = 0x93,
    .sensorFamily = 4,
    .log =
        {
            .identity = "%s: MT9P031_DEVID=0x%04x \n",
            .notFound = "%s: MT9P031 NOT found (%d,0x%04x)\n",
            .initEnd = "%s: result %i  \n",
            .binningOrigin = "CSensor::set_binning",
            .writeCompared = "%s: i2c_cache[0x%02x] 0x%08x - data 0x%08x ( flag %i )\n",
            .writeSending = "%s: data 0x%08x \n",
            .writeDone = "%s: result %i \n",
            .writeFailed = "%s: failed. result %i \n",
        },
};

// ---- The chip's registers

struct Reg {
    enum : std::uint32_t {
        RowStart = 0x01,
        ColumnStart = 0x02,
        RowSize = 0x03,
        ColumnSize = 0x04,
        HorizontalBlanking = 0x05,
        VerticalBlanking = 0x06,
        OutputControl = 0x07,
        ShutterWidthUpper = 0x08,
        ShutterWidthLower = 0x09,
        Restart = 0x0B,
        ShutterDelay = 0x0C,
        Reset = 0x0D,
        ReadMode1 = 0x1E,
        ReadMode2 = 0x20,
        RowAddressMode = 0x22,
        ColumnAddressMode = 0x23,
        GlobalReset = 0x30,
        GlobalGain = 0x35,
        Reserved42 = 0x42,
        Reserved43 = 0x43,
        BlackLevelTarget = 0x49,
        TestPattern = 0xA0,
    };
};

// Reg::OutputControl: the chip holds its outputs while the frame layout changes.
constexpr int kOutputHeld = 0x1F83;
constexpr int kOutputRunning = 0x1F82;

// Reg::ReadMode1
constexpr int kReadMode1Base = 0x4200;
constexpr int kSnapshot = 0x100;
constexpr int kExposeWhileHigh = 0x140;
constexpr int kGlobalResetBit = 0x80;
constexpr int kStandardFlash = 0x12;
constexpr int kRollingShutterFlash = 0x16;

// Reg::ReadMode2
constexpr std::uint16_t kSumColumns = 0x20;
constexpr std::uint16_t kBlackLevelCalibration = 0x40;

// Address modes by binning index: binned, or with the dropping flag skipped.
constexpr int kAddressModes[2][3] = {{0x00, 0x11, 0x33}, {0x00, 0x01, 0x03}};

constexpr int kFirstRow = 54;
constexpr int kFirstColumn = 16;
constexpr int kMaxHorizontalBlanking = 4095;
constexpr int kMinVerticalBlanking = 8;
constexpr int kMaxVerticalBlanking = 2047;
constexpr int kMaxShutterRows = 0xFFFFF;
constexpr int kMaxOffset = 1023;

// The least horizontal blanking, by binning y, then binning x.
constexpr int kMinHorizontalBlanking[3][3] = {{450, 430, 420}, {796, 776, 766}, {1488, 1468, 1458}};
// The chip's row binning code, by binning y: 3 stands for four rows.
constexpr int kRowBinCodes[] = {0, 1, 3};

// The shutter delay of user parameter 10 replaces the computed one.
constexpr std::size_t kShutterDelayParameter = 10;

constexpr unsigned kRestartPause_ms = 2;
constexpr unsigned kSettle_ms = 100;

// FPGA page 32
constexpr std::uint8_t kSensorSignals = 0x93;
constexpr std::uint8_t kActiveLowTrigger = 0x08;
constexpr std::uint8_t kCmosBoardSignal = 0x40;

// Delays at which the chip's shutter misbehaves, with how far to move them. k is the columns cut off the array.
struct DelayStep {
    int delay;
    int step;
};
constexpr DelayStep kDelaySteps0[] = {{1443, 1}, {1563, 1}, {1587, 1}, {1592, 2}, {1593, 1}};
constexpr DelayStep kDelaySteps1[] = {{775, 1},  {895, 1},  {919, 1},  {924, 2},  {925, 1},
                                      {1121, 1}, {1241, 1}, {1265, 1}, {1270, 2}, {1271, 1}};
constexpr DelayStep kDelaySteps2[] = {{441, 1},  {561, 1},  {585, 1},  {590, 2},  {591, 1},  {787, 1},
                                      {907, 1},  {931, 1},  {936, 2},  {937, 1},  {1133, 1}, {1253, 1},
                                      {1277, 1}, {1282, 2}, {1283, 1}, {1479, 1}, {1599, 1}};
constexpr std::span<const DelayStep> kDelaySteps[] = {kDelaySteps0, kDelaySteps1, kDelaySteps2};

struct FixedRegister {
    std::uint32_t reg;
    std::uint32_t value;
};
// Written in this order; 0x7D is left alone.
constexpr FixedRegister kFixedRegisters[] = {
    {0x70, 0x0079}, {0x71, 0x7800}, {0x72, 0x7800}, {0x73, 0x0300}, {0x74, 0x0300}, {0x75, 0x3C00},
    {0x76, 0x4E3D}, {0x77, 0x4E3D}, {0x78, 0x774F}, {0x79, 0x7900}, {0x7A, 0x7900}, {0x7B, 0x7800},
    {0x7C, 0x7800}, {0x7E, 0x7800}, {0x7F, 0x7800}, {0x29, 0x7800}, {0x3E, 0x0087}, {0x3F, 0x0007},
    {0x41, 0x0003}, {0x48, 0x0018}, {0x5F, 0x1C16}, {0x57, 0x0007}, {0x2A, 0xFF74},
};
constexpr std::uint32_t kFixedBlockRegister = 2;

std::atomic<int> s_dumpCount{0};

}  // namespace

CSensorMT9P031::CSensorMT9P031(CSensorInterface* services) : CSensorCMOS(services, kChip) {}

void CSensorMT9P031::write_register(std::uint32_t reg, std::uint32_t value) {
    if (reg != kFixedBlockRegister) {
        CSensorCMOS::write_register(reg, value);
        return;
    }
    const Lock lock(m_lock);
    write_fixed_registers();
}

int CSensorMT9P031::write_fixed_registers() {
    for (const auto& [reg, value] : kFixedRegisters) {
        CSensorCMOS::write_register(reg, value);
    }
    return 0;
}

void CSensorMT9P031::dump_i2c_reg_cache() {
    const RegisterRange all{0, kChip.cachedRegisters - 1};
    write_register_dump(
        {"mt9p031_reg_" + std::to_string(s_dumpCount++) + ".txt", "Subaddr=0x%02x data=0x%04x\n", all, all});
}

int CSensorMT9P031::identify(std::uint32_t& identity) {
    read_fpga_version();
    identity = 0;
    const int result = m_services.i2c_read_reg16(kChip.device | 1, kChip.identityRegister, identity);
    debug(kChip.log.identity, origin("sensor_init").c_str(), identity);
    return result;
}

void CSensorMT9P031::start_chip() {
    write_standard_footer_template();
    set_i2c_regs(
        {{Reg::Reset, 1}, {Reg::Reset, 0}, {Reg::ReadMode2, kSumColumns}, {Reg::Reserved42, 0}, {Reg::Reserved43, 7}});
}

// ---- Update

std::uint32_t CSensorMT9P031::write_groups() {
    using Sensor = CSensorMT9P031;
    constexpr std::uint32_t kSignals = Update::Clock | Update::TestAndFlash | Update::TriggerMode;
    static constexpr UpdateGroup<Sensor> kGroups[] = {
        {kSignals | Update::Readout | Update::Exposure | Update::Window | Update::Binning | Update::FrameDelay |
             Update::LineDelay | Update::Mirror | Update::ShutterMode,
         &Sensor::update_frame},
        {kSignals | Update::TriggerSource | Update::ShutterMode, &Sensor::update_trigger_and_clock},
        {Update::Gain, &Sensor::update_gain},
        {Update::ChannelGains, &Sensor::update_channel_gains},
        {Update::Offset, &Sensor::update_offset},
        {Update::BitDepth, &Sensor::update_fpga_mode_bit7},
        {Update::Lut, &Sensor::update_lut_params},
    };
    calculate_sensor_timing();
    const std::uint32_t written = run_groups(kGroups);
    if (written != 0 && (m_needUpdate & ~Update::Gain) != 0 && m_triggerMode == TriggerMode::Continuous) {
        m_services.wait_ms(kSettle_ms);
    }
    return written;
}

void CSensorMT9P031::calculate_sensor_timing() {
    const double period_s = 1.0 / (m_valIclock * 1000.0);
    const int blanking = kMinHorizontalBlanking[m_valIbinn_y][m_valIbinn_x];
    const int rowBin = kRowBinCodes[m_valIbinn_y];
    const int clocks = std::max(m_width / 2 + std::max(m_lineDelay + 1, blanking), 41 + 346 * (rowBin + 1) + 99);
    m_rowTime_s = 2 * period_s * clocks;
    debug("%s: tRow=%lf \n", origin(__func__).c_str(), m_rowTime_s);
}

void CSensorMT9P031::update_frame() {
    update_window();
    update_exposure();
}

void CSensorMT9P031::update_window() {
    const std::string name = origin(__func__);
    int height = m_height;
    int width = m_width;
    debug("%s: m_valItop %i m_valIleft %i height %i width %i \n", name.c_str(), m_valItop, m_valIleft, height, width);
    debug("%s: m_valIqvga %i m_valIbinn_x %i m_valIbinn_y %i\n", name.c_str(), static_cast<int>(m_valIqvga),
          m_valIbinn_x, m_valIbinn_y);

    set_i2c_reg_cached(Reg::OutputControl, kOutputHeld);
    int rowMode = 0;
    int columnMode = 0;
    if (m_valIqvga == ReadoutMode::Binned) {
        const bool dropColumns = (m_binningFlags & Binning::DropColumns) != 0;
        const bool dropRows = (m_binningFlags & Binning::DropRows) != 0;
        columnMode = kAddressModes[dropColumns ? 1 : 0][m_valIbinn_x];
        rowMode = kAddressModes[dropRows ? 1 : 0][m_valIbinn_y];
        width <<= m_valIbinn_x;
        height <<= m_valIbinn_y;
        const bool averaged = (m_binningFlags & Binning::Average) != 0;
        set_i2c_reg_masked(Reg::ReadMode2, averaged ? 0 : kSumColumns, kSumColumns);
    } else {
        set_i2c_reg_masked(Reg::ReadMode2, kSumColumns, kSumColumns);
    }

    const bool globalReset = m_shutterMode == ShutterMode::GlobalResetRelease;
    int mode1 = kReadMode1Base;
    if (m_triggerMode == TriggerMode::Continuous || m_triggerMode == TriggerMode::FramerateControlled) {
        mode1 |= globalReset ? kSnapshot : 0;
    } else if (m_triggerMode == TriggerMode::OnHighExpose) {
        mode1 |= kExposeWhileHigh;
    } else {
        mode1 |= kSnapshot;
    }
    mode1 |= globalReset ? kGlobalResetBit : 0;
    if (m_flashType == FlashType::Standard) {
        mode1 |= kStandardFlash;
    } else if (m_flashType == FlashType::RollingShutterFlash) {
        mode1 |= kRollingShutterFlash;
    }
    set_i2c_regs({{Reg::RowAddressMode, rowMode},
                  {Reg::ColumnAddressMode, columnMode},
                  {Reg::GlobalReset, globalReset ? 1 : 0},
                  {Reg::ReadMode1, mode1}});

    m_services.wait_ms(kRestartPause_ms);
    set_i2c_regs({{Reg::Restart, 0},
                  {Reg::Restart, 1},
                  {Reg::RowStart, m_valItop + kFirstRow},
                  {Reg::ColumnStart, m_valIleft + kFirstColumn},
                  {Reg::RowSize, height - 1},
                  {Reg::ColumnSize, width - 1}});

    const int blanking = kMinHorizontalBlanking[m_valIbinn_y][m_valIbinn_x];
    set_i2c_reg_clamped(Reg::HorizontalBlanking, m_lineDelay + blanking, blanking, kMaxHorizontalBlanking);
    set_i2c_reg_clamped(Reg::VerticalBlanking,
                        truncated(m_valIframedelay / (m_rowTime_s * 1000000.0)) + kMinVerticalBlanking,
                        kMinVerticalBlanking, kMaxVerticalBlanking);
    set_i2c_regs({{Reg::OutputControl, kOutputRunning}, {Reg::Restart, 0}, {Reg::Restart, 1}});
}

void CSensorMT9P031::update_exposure() {
    const double clock_us = 1.0 / (m_valIclock / 1000.0);
    const double row_us = m_rowTime_s * 1000000.0;
    const int rowBin = kRowBinCodes[m_valIbinn_y];
    const double resetDelay_us = (208 * (rowBin + 1) + 98 + 1232 - 94) * 2 * clock_us;
    const double exactRows = (m_valIexpose + resetDelay_us) / row_us;
    int rows = truncated(exactRows);
    if (exactRows > rows) {
        ++rows;
    }
    int delay = std::max(truncated((rows - exactRows) * row_us / (2 * clock_us)), 0);
    rows = m_valIexpose > 0 ? std::clamp(rows, 1, kMaxShutterRows) : 0;
    debug("%s: iExposeReg %i dExposeReg %f = (m_valIexpose %i + oRDelT %f + SD %d) / rowTime %f\n",
          origin(__func__).c_str(), rows, exactRows, m_valIexpose, resetDelay_us, delay, row_us);

    if (m_shutterMode == ShutterMode::GlobalResetRelease) {
        delay = 0;
    }
    set_i2c_regs({{Reg::ShutterWidthUpper, rows >> 16}, {Reg::ShutterWidthLower, rows & 0xFFFF}});
    delay = adjust_shutter_delay(delay);
    if (m_triggerMode != TriggerMode::Continuous) {
        delay = 0;
    }
    const int fixedDelay = m_timingPars[kShutterDelayParameter];
    const int result = set_i2c_reg_cached(Reg::ShutterDelay, fixedDelay != 0 ? fixedDelay : delay);
    debug("%s: MT9P031_SHUTTER_WIDTH %i (res %i)\n", origin(__func__).c_str(), rows, result);
    m_achievedExpose_us = truncated(rows * row_us - resetDelay_us - 2 * delay * clock_us);
}

int CSensorMT9P031::adjust_shutter_delay(int delay) const {
    if (m_valIbinn_x < 0 || m_valIbinn_x >= static_cast<int>(std::size(kDelaySteps))) {
        return delay;
    }
    const int cutOff = (kChip.width - (m_width << m_valIbinn_x)) / (2 << m_valIbinn_x);
    for (const auto& [listed, step] : kDelaySteps[m_valIbinn_x]) {
        if (m_lineDelay + listed - cutOff == delay) {
            return delay + step;
        }
    }
    return delay;
}

void CSensorMT9P031::update_trigger_and_clock() {
    program_timing_ram();
    write_clock_code();
    write_fpga_byte(FpgaAddress::ClockPhase, m_valIclock == 48000 ? 0 : 1);

    set_i2c_reg_cached(Reg::TestPattern, 0);
    std::uint8_t fpgaPattern = 0;
    if (m_testMode == TestMode::GreyRamp) {
        fpgaPattern = FpgaControl::GreyRamp;
    } else if (m_testMode == TestMode::MovingColor) {
        fpgaPattern = FpgaControl::MovingColor;
    } else if (m_testMode != TestMode::Off) {
        set_i2c_reg_cached(Reg::TestPattern, (static_cast<int>(m_testMode) & 15) * 8 | 1);
    }
    set_ctrl_bits(FpgaControl::TestPatternMask, fpgaPattern);

    write_fpga_byte(FpgaAddress::SensorSignals, kSensorSignals |
                                                    (m_triggerMode == TriggerMode::OnLowLevel ? kActiveLowTrigger : 0) |
                                                    (m_services.is_cmos_board() ? kCmosBoardSignal : 0));
    write_fpga_byte(FpgaAddress::SensorFamily, kChip.sensorFamily);
    write_trigger_routing(m_triggerMode != TriggerMode::Continuous && m_triggerMode != TriggerMode::OnDemand &&
                          m_triggerMode != TriggerMode::FramerateControlled);
    write_fpga_byte(FpgaAddress::FlashControl, m_flashType == FlashType::Standard ? 0x42 : 0x40);
}

void CSensorMT9P031::update_gain() {
    const std::string name = origin(__func__);
    const double factor = gainFactorOf(m_valIgain);
    debug("%s: gain_factor %f m_valIgain %f\n", name.c_str(), factor, m_valIgain);
    const double gain = std::min(std::max(factor, 1.0) + 1.15, 32.0);
    int digital = 0;
    int analog = 0;
    int multiplier = 0;
    if (gain >= 8.0) {
        digital = truncated(gain) - 8;
        analog = 32;
        multiplier = 1;
    } else if (gain > 4.0) {
        analog = truncated(gain * 4.0);
        multiplier = 1;
    } else {
        analog = truncated(gain * 8.0 + 0.4);
    }
    const int code = analog | multiplier * 64 | digital * 256;
    debug("%s: gain_reg 0x%02x\n", name.c_str(), code);
    set_i2c_reg_cached(Reg::GlobalGain, code);
}

void CSensorMT9P031::update_offset() {
    const std::string name = origin(__func__);
    debug("%s: m_valIoffset %i m_valIoffsetBlLev %i\n", name.c_str(), m_valIoffset, m_valIoffsetBlLev);
    if (m_valIoffset == kAutomaticOffset) {
        debug("%s: set auomatic blacklevel calibration on\n", name.c_str());
        set_i2c_reg_masked(Reg::ReadMode2, kBlackLevelCalibration, kBlackLevelCalibration);
        set_i2c_reg_cached(Reg::BlackLevelTarget, m_valIoffsetBlLev & 0xFFFF);
    } else {
        const int offset = std::clamp(m_valIoffset, 0, kMaxOffset);
        debug("%s: set offset to %i (0x%08x) \n", name.c_str(), offset, offset);
        set_i2c_reg_masked(Reg::ReadMode2, 0, kBlackLevelCalibration);
        set_i2c_reg_cached(Reg::BlackLevelTarget, offset);
    }
}

// ---- Properties

std::string CSensorMT9P031::create_properties(bool unrecommendedClocks, bool color) {
    using namespace rows;
    using Entry = CameraEntry;
    using Aoi = CameraAoiEntry;
    using enum BinningMode;
    constexpr int kColumnStep = 16;
    constexpr int kRowStep = 8;
    constexpr int kWidth = kChip.width;
    constexpr int kHeight = kChip.height;
    const bool extended = m_services.is_xtype_board();

    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    // clang-format off
    tailor(m_services, {
        limits(Entry::OffsetAutoBlackLevel,  {0,     0,      0,        1}).when(extended),
        //                                    value  min     max       step
        floatLimits(Entry::Gain_dB,          {0.0,   0.0,    32.0,     1.0}),
        floatLimits(Entry::Offset_pc,        {0.0,   0.0,    100.0,    1.0}).when(extended),
        floatLimits(Entry::Offset_pc,        {0.0,   -100.0, 100.0,    1.0}).when(!extended),
        limits(Entry::Expose_us,             {20000, 10,     10000000, 1}),
        limits(Entry::LineDelay_clk,         {0,     0,      4000,     1}),
        limits(Entry::FrameDelay_us,         {0,     0,      200000,   100}),
        limits(Aoi::W, {kWidth, ceil_to_step(kChip.windowRule.minWidth, kColumnStep), kWidth, kColumnStep}),
        limits(Aoi::H, {kHeight, ceil_to_step(kChip.windowRule.minHeight, kRowStep), kHeight, kRowStep}),
        limits(Aoi::X, {0, 0, kWidth - kColumnStep, kColumnStep}),
        limits(Aoi::Y, {0, 0, kHeight - kRowStep, kRowStep}),
        modes({BinningH, BinningV, BinningHV, Binning3H3V, BinningAverageH, BinningAverageV, BinningAverageHV,
               BinningAverage3H3V, DroppingH, DroppingV, DroppingHV, Dropping3H3V}),
        modes({ShutterMode::ElectronicRollingShutter, ShutterMode::GlobalResetRelease}),
        modes({TriggerMode::OnDemand, TriggerMode::OnLowLevel, TriggerMode::OnHighLevel, TriggerMode::OnHighExpose,
               TriggerMode::FramerateControlled}),
        pixelClocks({6000, 8000, 10000, 12000, 20000, 24000, 32000, 40000}),
        pixelClocks({48000}).when(unrecommendedClocks),
        unrecommendedPixelClocks({48000}).when(!unrecommendedClocks),
        digoutTriggerSources().when(can_trigger_from_digout()),
        modes({FlashType::Standard, FlashType::RollingShutterFlash}),
        choices(Entry::TestMode, {{"Color field", 16}, {"Horizontal gradient", 17}, {"Vertical gradient", 18},
                                  {"Diagonal", 19}, {"Classic", 20}, {"Walking 1s", 21},
                                  {"Monochrome horizontal bars", 22}, {"Monochrome vertical bars", 23},
                                  {"Vertical color bars", 24}}),
        value(Entry::PixelClock_KHz, 40000),
    });
    // clang-format on
    return {};
}

}  // namespace ox
