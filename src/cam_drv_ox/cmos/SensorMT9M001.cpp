/*
 * Drives a 1280 x 1024 sensor over I2C together with its FPGA. write_groups turns the marked
 * update bits into calls of the update methods, which read the requested settings from members,
 * work out register values and write them through the register cache; a change beyond the gain
 * ends with a restart of the frame. Row and exposure times are calculated from the width and the
 * pixel clock, not read from the chip, and read_register answers from the cache as well.
 */
#include "cam_drv_ox/cmos/SensorMT9M001.h"

#include <algorithm>
#include <cmath>

#include "cam_drv_ox/PropertyRows.h"
#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

// ---- The board

constexpr CmosChip kChip = {
    .driverName = "CSensorMT9M001",
    .width = 1280,
    .height = 1024,
    .windowRule = {.columnStep = 2, .minWidth = 20, .minHeight = 3},
    .maxBinningFactor = 8,
    .device = 186,
    .access = RegisterAccess::LowByteFollows,
    .cachedRegisters = 242,
    .shiftsExternalSubAddresses = true,
    .sensorSignals = 0x93,
    .sensorFamily = 2,
    .stopsTimingGenerator = true,
    .log =
        {
            .constructed = "%s: c_QZOscilatorClk_kHz %i c_QZPixelClkPeriod_us %f \n",
            .initBegin = "+%s\n",
            .identity = "%s: MT9M001_DEVID=0x%04x \n",
            .initEnd = "-%s: Result %i\n",
            .windowAdjusted = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i\n",
            .writeCompared = "%s: i2c_cache[0x%02x] 0x%08x - data 0x%08x ( flag %i )\n",
            .writeSending = "%s: data 0x%08x \n",
            .writeFailed = "%s: FAILED. result %i \n",
        },
};

// ---- The chip's registers

struct Reg {
    enum : std::uint32_t {
        ChipVersion = 0x00,
        RowStart = 0x01,
        ColumnStart = 0x02,
        WindowHeight = 0x03,
        WindowWidth = 0x04,
        HorizontalBlanking = 0x05,
        VerticalBlanking = 0x06,
        ShutterWidth = 0x09,
        FrameRestart = 0x0B,
        Reset = 0x0D,
        ReadOptions1 = 0x1E,
        ReadOptions2 = 0x20,
        Gain = 0x35,
        BlackLevelWindow = 0x5F,
        OffsetChannel0 = 0x60,
        OffsetChannel2 = 0x61,
        OffsetControl = 0x62,
        OffsetChannel1 = 0x63,
        OffsetChannel3 = 0x64,
    };
};

// The window's origin 0, 0 lies at row 12 and column 20 of the chip.
constexpr int kFirstRow = 12;
constexpr int kFirstColumn = 20;
constexpr int kHorizontalBlanking = 19;

// Reg::ReadOptions1
constexpr int kContinuous = 0x8600;
constexpr int kSnapshot = 0x8700;

// Reg::ReadOptions2
constexpr int kPlainReadout = 0x1104;
// This and the values below repeat the bits of kPlainReadout, so they can be combined with OR:
// doubling adds 0x08 for columns and 0x10 for rows, the flips add 0x8000 and 0x4000.
constexpr int kDoubledBoth = 0x111C;
constexpr int kDoubledColumns = 0x110C;
constexpr int kDoubledRows = 0x1114;
constexpr int kRowFlip = 0x9104;
constexpr int kColumnFlip = 0x5104;

// Reg::OffsetControl
constexpr int kManualOffsets = 0x499;
constexpr int kCalibratedOffsets = 0x498;
constexpr int kMaxOffset = 255;

// Reg::BlackLevelWindow
constexpr int kBlackLevelWindowBit = 0x80;
// Laid out like a manual pair of thresholds, upper 9 and lower 4, but without
// kBlackLevelWindowBit.
constexpr int kAutomaticBlackLevelThreshold = 0x904;
constexpr int kBlackLevelSpan = 5;

// Row time: the width counts at least this much, and each row has a fixed tail.
constexpr int kMinRowWidth = 316;
// A row of 1280 columns without line delay takes 1280 + 244 = 1524 clocks, or 63.5 us at 24 MHz; a
// narrow window still counts 316 + 244 = 560.
constexpr int kRowTailClocks = 244;
constexpr int kExposureOverheadClocks = 180;
constexpr int kMaxExposureRows = 16383;
// The rolling-shutter flash lights the frame while all its rows expose.
constexpr int kFlashExtraRows = 15;

constexpr int kMinVerticalBlanking = 15;
constexpr int kMaxVerticalBlanking = 2047;
// The frame delay is counted at the oscillator's clock, whatever the pixel clock.
constexpr double kOscillatorPeriod_us = 1.0 / 48.0;

// Added to the requested factor, so the lowest gain is 2.5 and factors from 13.5 up all end at
// kMaxGain.
constexpr double kGainOffset = 1.5;
constexpr double kMaxGain = 15.0;
constexpr std::uint16_t kGainCodeMask = 0x3F;
constexpr int kHighGainRange = 0x60;
constexpr int kMiddleGainRange = 0x40;

constexpr int kRestartSettle_ms = 50;

// FPGA page 32
constexpr std::uint8_t kSensorSignals = 0x93;
constexpr std::uint8_t kCmosBoardSignal = 0x40;

std::uint8_t triggerSignalCode(TriggerMode mode) {
    switch (mode) {
        case TriggerMode::OnDemand:
        case TriggerMode::OnHighLevel:
            return 0x28;
        case TriggerMode::OnLowLevel:
            return 0x20;
        case TriggerMode::OnRisingEdge:
            return 0x08;
        default:
            return 0;
    }
}

std::uint8_t flashControlOf(FlashType type) {
    switch (type) {
        case FlashType::Standard:
            return 0x90;
        case FlashType::RollingShutterFlash:
            return 0x01;
        default:
            return 0;
    }
}

// Negative offsets go out in 16 bits: -15 becomes 0xFFF1.
int twosComplement16(int value) {
    return value & 0xFFFF;
}

}  // namespace

CSensorMT9M001::CSensorMT9M001(CSensorInterface* services) : CSensorCMOS(services, kChip) {}

int CSensorMT9M001::set_binning(int x, int y, int flags) {
    constexpr int kKnownFlags = Binning::DropColumns | Binning::DropRows;
    // Unknown flags are refused with -3, but not when a factor is out of range: then the base
    // class gets the call and decides on the answer.
    if (x >= 0 && x <= kChip.maxBinningFactor && y >= 0 && y <= kChip.maxBinningFactor &&
        (flags & ~Binning::Bayer & ~kKnownFlags) != 0) {
        return -3;
    }
    return CSensorCMOS::set_binning(x, y, flags);
}

std::uint32_t CSensorMT9M001::update_sensor() {
    const Lock lock(m_lock);
    // Must be read before the base class works off the pending updates. That call is made even
    // when idle; the result is 1 if nothing was pending, otherwise 0.
    const bool idle = pending_updates() == 0;
    CSensorCMOS::update_sensor();
    return idle ? 1 : 0;
}

int CSensorMT9M001::get_info(SensorInfo id, std::uint32_t argument) {
    return id == SensorInfo::ChipFlag ? 1 : CSensorCMOS::get_info(id, argument);
}

std::uint32_t CSensorMT9M001::read_register(std::uint32_t reg) {
    const Lock lock(m_lock);
    // No transfer takes place. A register for which the cache has no value gives kInvalidRegister.
    const std::optional<std::uint16_t> value = cache().value(reg);
    return value ? *value : kInvalidRegister;
}

void CSensorMT9M001::start_chip() {
    write_standard_footer_template();
    // Reset goes on and off again before the blanking is set, since a value written earlier might
    // not survive it.
    set_i2c_regs({{Reg::Reset, 1}, {Reg::Reset, 0}, {Reg::HorizontalBlanking, kHorizontalBlanking}});
}

// ---- Update

std::uint32_t CSensorMT9M001::write_groups() {
    using Sensor = CSensorMT9M001;
    // Clock, TriggerMode and TestAndFlash stand in the first two groups, so one such change sets
    // up both the FPGA signals and the frame.
    static constexpr UpdateGroup<Sensor> kGroups[] = {
        {Update::Clock | Update::TestAndFlash | Update::TriggerMode | Update::TriggerSource,
         &Sensor::update_trigger_and_clock},
        {Update::Clock | Update::Readout | Update::TestAndFlash | Update::TriggerMode | Update::Exposure |
             Update::Window | Update::Binning | Update::FrameDelay | Update::Mirror,
         &Sensor::update_frame},
        {Update::Gain, &Sensor::update_gain},
        {Update::ChannelGains, &Sensor::update_channel_gains},
        {Update::Offset, &Sensor::update_offset},
        {Update::BitDepth, &Sensor::update_fpga_mode_bit7},
        {Update::Lut, &Sensor::update_lut_params},
    };
    const std::uint32_t written = run_groups(kGroups);
    // The chip takes a new frame layout only after a restart.
    if ((m_needUpdate & ~Update::Gain) != 0) {
        // Forced, because the register is given the same 1 each time and the cache would otherwise
        // hold it back. A change of gain alone gets no restart.
        set_i2c_reg_cached(Reg::FrameRestart, 1, Force::Yes);
        m_services.wait_ms(kRestartSettle_ms);
    }
    return written;
}

void CSensorMT9M001::update_trigger_and_clock() {
    program_timing_ram();
    write_clock_code();
    write_fpga_test_pattern();

    // A rising edge, for example, gives 0x93 | 0x08 = 0x9B; on the CMOS board the second write
    // below makes it 0xDB.
    const std::uint8_t signals = kSensorSignals | triggerSignalCode(m_triggerMode);
    write_fpga_byte(FpgaAddress::SensorSignals, signals);
    write_fpga_byte(FpgaAddress::SensorFamily, kChip.sensorFamily);
    write_fpga_byte(FpgaAddress::SensorSignals, signals | (m_services.is_cmos_board() ? kCmosBoardSignal : 0));

    const bool triggered = m_triggerMode != TriggerMode::Continuous;
    // OnDemand is started by software: it gets the flash outputs like the other triggered modes,
    // but no trigger source.
    const bool external = triggered && m_triggerMode != TriggerMode::OnDemand;
    write_fpga_byte(FpgaAddress::TriggerRouting,
                    (triggered ? flash_output_bits() : 0) | (external ? trigger_source_code() : 0));
    write_fpga_byte(FpgaAddress::FlashControl, flashControlOf(m_flashType));
}

void CSensorMT9M001::update_frame() {
    update_window();
    update_exposure();
}

void CSensorMT9M001::update_window() {
    const std::string name = origin(__func__);
    const auto logWindow = [&](int height, int width) {
        debug("%s: m_valItop %i m_valIleft %i height %i width %i \n", name.c_str(), m_valItop, m_valIleft, height,
              width);
    };
    logWindow(m_height, m_width);
    debug("%s: m_valIqvga %i m_valIbinn_x %i m_valIbinn_y %i\n", name.c_str(), static_cast<int>(m_valIqvga),
          m_valIbinn_x, m_valIbinn_y);

    // The registers count pixels read, so these copies are doubled where two become one, while
    // m_width and m_height keep the delivered size. A halved image of 640 x 512 reads 1280 x 1024.
    int height = m_height;
    int width = m_width;
    int options2 = kPlainReadout;
    if (m_valIqvga == ReadoutMode::Halved) {
        options2 |= kDoubledBoth;
        width *= 2;
        height *= 2;
    } else if (m_valIqvga == ReadoutMode::Binned) {
        // A factor of 1 doubles its direction; any other value leaves it plain.
        if (m_valIbinn_x == 1) {
            options2 |= kDoubledColumns;
            width *= 2;
        }
        if (m_valIbinn_y == 1) {
            options2 |= kDoubledRows;
            height *= 2;
        }
    }
    options2 |= (m_mirrorTopDown ? kRowFlip : 0) | (m_mirrorLeftRight ? kColumnFlip : 0);
    const int options1 = m_triggerMode == TriggerMode::Continuous ? kContinuous : kSnapshot;

    int failed = 0;
    // Remembers a failure without stopping, so the remaining registers are still written and one
    // error is logged at the end.
    const auto note = [&failed](int result) { failed |= result < 0 ? 1 : 0; };
    const int options2Result = set_i2c_reg_cached(Reg::ReadOptions2, options2);
    note(options2Result);
    debug("%s: MT9M001_READ_OPT_2 0x%08x (res %i)\n", name.c_str(), options2, options2Result);
    const int options1Result = set_i2c_reg_cached(Reg::ReadOptions1, options1);
    note(options1Result);
    debug("%s: MT9M001_READ_OPT_1 0x%08x (res %i)\n", name.c_str(), options1, options1Result);

    int blanking = kMinVerticalBlanking;
    if (m_valIframedelay >= 1) {
        // At full width a row counts 1524 / 48 = 31.75 us. A delay of 1000 us then adds 31 rows to
        // the minimum of 15, so 46 are written.
        const double row_us = (width + m_lineDelay + kRowTailClocks) * kOscillatorPeriod_us;
        blanking = std::min(kMinVerticalBlanking + truncated(m_valIframedelay / row_us), kMaxVerticalBlanking);
        debug("%s: m_valIframedelay %i us row_time_us %lf  vert_blank_rows %i \n", name.c_str(), m_valIframedelay,
              row_us, blanking);
    }
    note(set_i2c_reg_cached(Reg::VerticalBlanking, blanking));

    logWindow(height, width);
    // Height and width go in less one: 1280 columns are written as 1279.
    note(set_i2c_regs({{Reg::RowStart, m_valItop + kFirstRow},
                       {Reg::ColumnStart, m_valIleft + kFirstColumn},
                       {Reg::WindowHeight, height - 1},
                       {Reg::WindowWidth, width - 1}}));
    if (failed != 0) {
        m_services.log_message(SensorLogLevel::Error, "%s: failed \n", name.c_str());
    }
}

void CSensorMT9M001::update_exposure() {
    const std::string name = origin(__func__);
    const double clock_us = clock_period_us();
    const double row_us = (std::max(m_width, kMinRowWidth) + m_lineDelay + kRowTailClocks) * clock_us;
    const double overhead_us = kExposureOverheadClocks * clock_us;
    // The overhead is added before the division and taken off again below. At 24 MHz and full
    // width, 20000 us make (20000 + 7.5) / 63.5 = 315.08 rows.
    const double exactRows = (m_valIexpose + overhead_us) / row_us;
    int rows = truncated(exactRows);
    if (exactRows - rows >= 0.5) {
        ++rows;
    }
    if (m_services.is_xtype_board() && m_flashType == FlashType::RollingShutterFlash) {
        // Added before the clamp, so the longer exposure still keeps to the register's limit. A
        // height of 1024 adds 1039 rows.
        rows += m_height + kFlashExtraRows;
    }
    // An exposure of 0 or less writes 0 rows, even with the flash rows added; any other gets at
    // least one.
    rows = m_valIexpose <= 0 ? 0 : std::clamp(rows, 1, kMaxExposureRows);

    debug("+%s: iExposeReg %i dExposeReg %f = (m_valIexpose %i + overheadResetDelayTime %f) / rowTime %f\n",
          name.c_str(), rows, exactRows, m_valIexpose, overhead_us, row_us);
    const int result = set_i2c_reg_cached(Reg::ShutterWidth, rows);
    debug("-%s: MT9M001_SHUTTER_WIDTH %i (res %i)\n", name.c_str(), rows, result);
    // What the whole rows amount to: 315 * 63.5 - 7.5 = 19995 us for the 20000 asked for.
    m_achievedExpose_us = truncated(rows * row_us - overhead_us);
}

void CSensorMT9M001::update_gain() {
    const std::string name = origin(__func__);
    double factor = gainFactorOf(m_valIgain);
    debug("+%s: gain_factor %f m_valIgain %f\n", name.c_str(), factor, m_valIgain);
    factor = std::max(factor, 1.0);
    const double gain = std::min(factor + kGainOffset, kMaxGain);

    int range = 0;
    int code = 0;
    if (gain >= 8.0) {
        // Steps of 1.0 from 8 up: a factor of 8.5 makes the gain 10, the code 2 and the register
        // 0x62.
        range = kHighGainRange;
        code = truncated(gain - 8.0);
        debug("%s: gain_factor %f - 8.0, gain_reg 0x%x\n", name.c_str(), gain, code);
    } else if (gain > 4.0) {
        range = kMiddleGainRange;
        // Steps of 0.25: a factor of 4.5 makes 6.0, the code 24 and the register 0x58.
        code = truncated(gain / 0.25);
        debug("%s: gain_factor %f greater than 4.0, gain_reg 0x%x\n", name.c_str(), gain, code);
    } else {
        // Steps of 0.125, lifted by a little more than one step: the lowest gain, 2.5, gives 21
        // instead of 20.
        code = truncated((gain + 0.137) / 0.125);
    }
    debug("%s: gain_reg 0x%02x  gain_bits 0x%02x\n", name.c_str(), code, range);
    // The mask and kHighGainRange share the bit 0x20, but codes in that range go no higher than 7,
    // so they do not collide.
    const int value = (code & kGainCodeMask) | range;
    const int result = set_i2c_reg_cached(Reg::Gain, value);
    debug("-%s: gain 0x%04x result %i\n", name.c_str(), value, result);
}

void CSensorMT9M001::update_offset() {
    const std::string name = origin(__func__);
    debug("+%s: m_valIoffset %i m_valIoffsetBlLev %i\n", name.c_str(), m_valIoffset, m_valIoffsetBlLev);
    if (m_valIoffset != kAutomaticOffset) {
        const int offset = std::clamp(m_valIoffset, -kMaxOffset, kMaxOffset);
        // The correction is added after the first clamp, so the sum is clamped again: 250 with a
        // correction of 20 gives 255.
        const auto channel = [&](std::size_t index) {
            return twosComplement16(
                std::clamp(truncated(offset + m_offsetCorrections[index]), -kMaxOffset, kMaxOffset));
        };
        debug("%s: set offset to %i (0x%08x)\n", name.c_str(), offset, offset);
        set_i2c_regs({{Reg::OffsetControl, kManualOffsets},
                      {Reg::OffsetChannel0, channel(0)},
                      {Reg::OffsetChannel1, channel(1)},
                      {Reg::OffsetChannel3, channel(3)},
                      {Reg::OffsetChannel2, channel(2)}});
    } else {
        debug("%s: set auomatic blacklevel calibration on\n", name.c_str());
        set_i2c_reg_cached(Reg::OffsetControl, kCalibratedOffsets);
    }

    int result = 0;
    if (m_valIoffsetBlLev != kAutomaticOffset) {
        // At most 58, so that the upper threshold, five higher, stays within six bits at 63.
        const int low = std::clamp(m_valIoffsetBlLev, 1, 58);
        const int high = low + kBlackLevelSpan;
        debug("%s: set black_level low to %i (0x%08x) and high to %i (0x%08x) \n", name.c_str(), low, low, high, high);
        set_i2c_reg_cached(Reg::BlackLevelWindow, kBlackLevelWindowBit);
        // The upper threshold fills the high byte, the lower one sits beneath the bit: 20 and 25
        // give 0x1994.
        result = set_i2c_reg_cached(Reg::BlackLevelWindow, high * 256 | kBlackLevelWindowBit | low);
    } else {
        debug("%s: set automatic black level threshold adjustment on\n", name.c_str());
        result = set_i2c_reg_cached(Reg::BlackLevelWindow, kAutomaticBlackLevelThreshold);
    }
    debug("-%s: Result: %i\n", name.c_str(), result);
}

// ---- Properties

std::string CSensorMT9M001::create_properties(bool unrecommendedClocks, bool color) {
    using namespace rows;
    using Entry = CameraEntry;
    using Aoi = CameraAoiEntry;
    // Coarser than the window rule's column step of 2. Rounding up to it raises the least height
    // from 3 to 4, while the least width of 20 already fits.
    constexpr int kStep = 4;
    constexpr int kWidth = kChip.width;
    constexpr int kHeight = kChip.height;
    const bool extended = m_services.is_xtype_board();

    // The properties must exist before tailor can narrow them to this chip.
    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    // clang-format off
    tailor(m_services, {
        limits(Entry::OffsetAutoBlackLevel,  {0,     0,      0,        1}).when(extended),
        //                                    value  min     max       step
        floatLimits(Entry::Gain_dB,          {0.0,   0.0,    23.0,     1.0}),
        floatLimits(Entry::Offset_pc,        {0.0,   -100.0, 100.0,    1.0}),
        limits(Entry::Expose_us,             {20000, 10,     10000000, 1}),
        limits(Entry::LineDelay_clk,         {0,     0,      2000,     10}),
        floatLimits(Entry::OffsetCorrection_pc, {0.0, -100.0, 100.0,   1.0}),
        limits(Aoi::W, {kWidth, ceil_to_step(kChip.windowRule.minWidth, kStep), kWidth, kStep}),
        limits(Aoi::H, {kHeight, ceil_to_step(kChip.windowRule.minHeight, kStep), kHeight, kStep}),
        limits(Aoi::X, {0, 0, kWidth - kStep, kStep}),
        limits(Aoi::Y, {0, 0, kHeight - kStep, kStep}),
        modes({BinningMode::BinningH}),
        modes({BinningMode::BinningV, BinningMode::BinningHV}).when(!color),
        modes({TriggerMode::OnDemand, TriggerMode::OnLowLevel, TriggerMode::OnHighLevel, TriggerMode::OnFallingEdge,
               TriggerMode::OnRisingEdge}),
        modes({ShutterMode::ElectronicRollingShutter}),
        digoutTriggerSources().when(can_trigger_from_digout()),
        pixelClocks({6000, 8000, 10000, 12000, 20000, 24000, 32000, 40000}),
        unrecommendedPixelClocks({48000}).when(unrecommendedClocks),
        value(Entry::PixelClock_KHz, 24000),
        modes({FlashType::Standard, FlashType::RollingShutterFlash}),
        // The offset update programs the four channels apart.
        advancedOptions({AdvancedOption::EnablePerChannelOffsetCorrection}),
    });
    // clang-format on
    return {};
}

}  // namespace ox
