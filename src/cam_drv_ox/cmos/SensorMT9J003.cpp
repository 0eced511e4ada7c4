/*
 * Drives a rolling-shutter sensor over I2C and sets up the FPGA beside it. Start-up resets the
 * chip, starts its PLL and programs the full-resolution window; after that, write_groups turns the
 * marked update bits into calls of the update methods. A window change picks a row of kWindowModes
 * and writes it under the chip's grouped hold. The exposure is counted in rows, so it must follow
 * the window: the row time comes from the line length that the chip reports, is kept in
 * m_rowTime_us and also gives the frame time that the next frame update waits for.
 */
#include "cam_drv_ox/cmos/SensorMT9J003.h"

#include <algorithm>
#include <array>
#include <bit>

#include "cam_drv_ox/PropertyRows.h"
#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

constexpr std::uint16_t kChipVersion = 0x2C01;
constexpr std::uint16_t kVersions[] = {kChipVersion};

constexpr CmosChip kChip = {
    .driverName = "CSensorMT9J003",
    .width = 3840,
    .height = 2748,
    .windowRule = {.columnStep = 2, .minWidth = 16, .minHeight = 2},
    .maxBinningFactor = 2,
    .capabilities = SensorCaps::Exposure | SensorCaps::Gain | SensorCaps::Offset | SensorCaps::OffsetAuto |
                    SensorCaps::Binning | SensorCaps::Flash | SensorCaps::AutoControlAOI,
    .device = 0x20 | CSensorInterface::kWideSubAddress,
    .access = RegisterAccess::LowByteFromNext,
    .cachedRegisters = 16383,
    .identityRegister = 0x3000,
    .identities = kVersions,
    .fpgaType = FpgaType::CmosJ003,
    .sensorSignals = 0x97,
    .pulsesResetAtStartUp = true,
    .sensorFamily = 3,
    .log =
        {
            .initBegin = "%s:\n",
            .identity = "%s: MT9J003_DEVID=0x%04x \n",
            .notFound = "%s: MT9J003 NOT found (%d,0x%04x).\n",
            .windowAsked = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i\n",
            .windowAdjusted = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i\n",
            .writeNotAcknowledged = "%s: i2c error: %i\n",
        },
};

struct Reg {
    enum : std::uint32_t {
        ChipVersion = 0x3000,
        Revision = 0x0002,  // a byte
        CoarseIntegration = 0x0202,
        VtPixelClockDivider = 0x0300,
        VtSystemClockDivider = 0x0302,
        PrePllDivider = 0x0304,
        PllMultiplier = 0x0306,
        OpPixelClockDivider = 0x0308,
        OpSystemClockDivider = 0x030A,
        FrameLength = 0x0340,
        LineLength = 0x0342,
        OutputWidth = 0x034C,
        OutputHeight = 0x034E,
        ScalingMode = 0x0400,
        ScaleFactor = 0x0404,
        RowStart = 0x3002,
        ColumnStart = 0x3004,
        RowEnd = 0x3006,
        ColumnEnd = 0x3008,
        LineLengthReport = 0x300C,  // follows LineLength
        FineCorrection = 0x3010,
        ShutterRows = 0x3012,
        FineIntegration = 0x3014,
        PllControl = 0x3016,
        ExtraDelay = 0x3018,
        Control = 0x301A,
        ReadMode = 0x3040,
        FirstChannelGain = 0x3056,  // and the three after it, in steps of 2
        EmbeddedRows = 0x3064,
        DataFormat = 0x306E,
        TestPattern = 0x3070,
        AnalogGain = 0x30B0,
        AnalogControl = 0x30D4,
        AutoCurrentRows = 0x3164,
        AnalogControl2 = 0x3170,
        BinningControl = 0x3178,
        FuseRevision = 0x31FE,
        AnalogBias = 0x3ED8,
        AnalogControl3 = 0x3EDC,
    };
};

// Reg::Control
constexpr std::uint16_t kGroupedHold = 0x8000;
constexpr std::uint16_t kRestart = 0x0002;
constexpr int kResetChip = 0x0001;
constexpr int kStandby = 0x00D8;
constexpr int kRunning = 0x10DC;
// Reg::AnalogGain
constexpr std::uint16_t kMonochrome = 0x0080;
// Reg::ReadMode
constexpr std::uint16_t kColumnSkip = 0x01C0;
// Six bits against the three of kColumnSkip, so a skip of 7, the largest in kWindowModes, fills
// the column field: 7 shifted by 6 is 0x01C0.
constexpr std::uint16_t kRowSkip = 0x003F;
constexpr std::uint16_t kReadModeBit9 = 0x0200;
constexpr std::uint16_t kReadModeBit10 = 0x0400;
constexpr std::uint16_t kColumnBinning = 0x0800;
constexpr std::uint16_t kReadModeBit12 = 0x1000;
constexpr std::uint16_t kRowBinning = 0x2000;
// Reg::AnalogControl3, Reg::BinningControl
constexpr std::uint16_t kAnalogBit7 = 0x0080;
constexpr std::uint16_t kBinningLow = 0x0030;
constexpr std::uint16_t kBinningHigh = 0x00C0;
// Reg::DataFormat
constexpr int kFormatDefault = 0x9080;
constexpr int kFormatGrey = 0x9010;
constexpr int kFormatColour = 0x9000;
constexpr int kUnitScale = 16;
constexpr int kHalfScale = 32;

constexpr double kRowTimeUnit_us = 0.025;  // per clock of the line length
constexpr int kMaxShutterRows = 65535;
constexpr int kFrameBlankingRows = 144;
constexpr int kFirstRow = 8;
constexpr unsigned kPllSettle_ms = 250;
constexpr unsigned kSettle_ms = 200;

// FPGA
constexpr std::uint8_t kFlashStandard = 0x42;
constexpr std::uint8_t kFlashVSync = 0x04;
constexpr std::uint8_t kStartClockCode = 0x30;

// A gain is a coarse step times a fine part from 1 to just below 2. The divisor is what the coarse
// step contributes, leastFactor the smallest gain that uses it.
struct CoarseGain {
    double leastFactor;
    int code;
    double divisor;
};
// Sorted from the largest down, since update_gain takes the first row that the gain reaches. The
// last row starts at 0.0, so that the search finds one.
constexpr CoarseGain kCoarseGains[] = {
    {16.0, 0x1DC0, 16.0}, {8.0, 0x1CC0, 8.0}, {4.0, 0x1C40, 4.0}, {2.0, 0x1840, 2.0}, {0.0, 0x1040, 1.0},
};
// The fine gain counts in 64ths above the coarse step.
constexpr int kFineUnit = 64;
constexpr double kGreyChannelBoost = 1.3;

}  // namespace

// Columns and rows are the delivered size multiplied by the mode's factor: a 960 x 687 image in
// the quarter mode covers 3840 x 2748 on the chip.
struct CSensorMT9J003::Geometry {
    int left;
    int top;
    int width;  // delivered
    int height;
    int columns;  // read
    int rows;
};

struct CSensorMT9J003::WindowMode {
    int code;  // of read-out mode, binning factors and averaging; see update_window
    const char* log;
    int factor;  // columns and rows read for each delivered
    bool fullAnalogSetUp;
    int firstColumn;
    int skip;
    bool binned;
    void (CSensorMT9J003::*scale)(bool grey);
    int (*lineLength)(const Geometry&);
    int (*frameLength)(const Geometry&);
};

// Modes are found by their exact code, so a pair of unequal factors has no row. Without skipping,
// the line length follows the left edge and the columns read. Half resolution counts the delivered
// width instead: 1920 + 104 = 2024 clocks, or 50.6 us a row. Quarter resolution has a fixed 1206
// clocks, 30.15 us, whatever the width.
const CSensorMT9J003::WindowMode CSensorMT9J003::kWindowModes[] = {
    {0x000, "%s Fullres: m_valItop %i m_valIleft %i height %i width %i.\n", 1, true, 112, 1, false,
     &CSensorMT9J003::scale_fullres, [](const Geometry& g) { return g.left + g.columns + 112; },
     [](const Geometry& g) { return g.rows + kFrameBlankingRows; }},
    {0x011, "%s Half Res: m_valItop %i m_valIleft %i height %i width %i.\n", 2, false, 32, 3, true,
     &CSensorMT9J003::scale_half_res, [](const Geometry& g) { return g.width + 104; },
     [](const Geometry& g) { return g.height + kFrameBlankingRows; }},
    {0x022, "%s Quarter Res: m_valItop %i m_valIleft %i height %i width %i.\n", 4, false, 32, 7, true,
     &CSensorMT9J003::scale_quarter_res, [](const Geometry&) { return 1206; },
     [](const Geometry& g) { return g.height + kFrameBlankingRows; }},
    {0x111, "%s Half Res with scaler: m_valItop %i m_valIleft %i height %i width %i.\n", 2, true, 112, 1, false,
     &CSensorMT9J003::scale_half_res_scaler, [](const Geometry& g) { return g.left + g.columns + 112; },
     [](const Geometry& g) { return g.rows + kFrameBlankingRows; }},
};

CSensorMT9J003::CSensorMT9J003(CSensorInterface* services) : CSensorCMOS(services, kChip) {}

void CSensorMT9J003::dump_i2c_reg_cache(std::uint32_t first, std::uint32_t last, const std::string& suffix) {
    write_register_dump({.fileName = "mt9j003_reg_" + suffix + ".txt", .readBack = RegisterRange{first, last, 2}});
}

// Takes the value in units of the field, not in place: the mask's lowest set bit gives the shift,
// so 3 under the mask 0x0030 becomes 0x0030. A mask of 0 has no such bit and is refused with -1.
// The value must fit the field.
int CSensorMT9J003::set_i2c_reg_bits(std::uint32_t reg, std::uint16_t mask, int value) {
    if (mask == 0) {
        return -1;
    }
    return set_i2c_reg_masked(reg, value << std::countr_zero(mask), mask);
}

// ---- Start-up

void CSensorMT9J003::wake_chip() {
    CSensorCMOS::wake_chip();
    // The chip needs its clock before it can answer, hence the wait between this and the first
    // transfers of start_chip.
    set_ctrl_bits(FpgaControl::ClockMask, kStartClockCode);
    m_services.wait_ms(kSettle_ms);
}

void CSensorMT9J003::start_chip() {
    // Reset, then standby, each with 200 ms to take effect. Both are forced, because an equal
    // value in the cache must not hold them back.
    set_i2c_reg_cached(Reg::Control, kResetChip, Force::Yes);
    m_services.wait_ms(kSettle_ms);
    set_i2c_reg_cached(Reg::Control, kStandby, Force::Yes);
    m_services.wait_ms(kSettle_ms);

    const std::uint32_t readDevice = kChip.device | 1;
    std::uint8_t revision = 0;
    std::uint8_t fuseByte = 0;
    m_services.i2c_access(readDevice, Reg::Revision, CSensorInterface::kRead, &revision);
    m_services.i2c_access(readDevice, Reg::FuseRevision, CSensorInterface::kRead, &fuseByte);
    std::uint32_t fuseRevision = 0;
    std::uint32_t bias = 0;
    read_i2c_reg(Reg::FuseRevision, fuseRevision);
    read_i2c_reg(Reg::AnalogBias, bias);
    m_sensorRevision = revision != 0 || fuseRevision != 0 ? 1 : 0;

    // The reset may have changed registers behind the cache, so the writes up to the matching call
    // below go out even where the cache holds the same value.
    set_force_write(true);
    // A first clock to bring the chip up with. program_window_mode replaces it through write_pll,
    // for instance the multiplier 0x30 by 0x35.
    set_i2c_regs({{Reg::VtPixelClockDivider, 3},
                  {Reg::VtSystemClockDivider, 1},
                  {Reg::PrePllDivider, 3},
                  {Reg::PllMultiplier, 0x30},
                  {Reg::OpPixelClockDivider, 0x0C},
                  {Reg::OpSystemClockDivider, 1}});
    // These values are given in place, unlike in write_pll, where set_i2c_reg_bits shifts a 1 to
    // the same 0x001 and 0x100.
    set_i2c_reg_masked(Reg::PllControl, 0x001, 0x007);
    set_i2c_reg_masked(Reg::PllControl, 0x100, 0x700);
    m_services.wait_ms(10);
    // The order counts: the chip is still in standby while the numbered registers are set, and
    // kRunning near the end starts it.
    set_i2c_regs({{0x316C, 0x429},
                  {0x3174, 0x8000},
                  {0x3E40, 0xDC05},
                  {0x3E42, 0x6E22},
                  {0x3E44, 0xDC22},
                  {0x3E46, 0xFF00},
                  {0x3ED4, 0xF998},
                  {0x3ED6, 0x9789},
                  {0x3EDE, 0xE41A},
                  {0x3EE0, 0xA43F},
                  {0x3EE2, 0xA4BF},
                  {0x3EEC, 0x1C21},
                  {0x31AE, 0x301},
                  {Reg::Control, kRunning},
                  {Reg::EmbeddedRows, 0x805}});
    m_services.wait_ms(kSettle_ms);
    set_force_write(false);

    // The full-resolution mode over the default window, given a second to settle.
    constexpr int kDefaultWidth = 3664;
    // Code 0 is in the table, so the search result is used without a check. The second is spent
    // inside program_window_mode, before the grouped hold is released.
    program_window_mode(*std::ranges::find(kWindowModes, 0, &WindowMode::code), {0, 0, kDefaultWidth, kChip.height},
                        1000);
    for (std::uint32_t channel = 0; channel < 4; ++channel) {
        set_i2c_reg_cached(Reg::FirstChannelGain + 2 * channel, 0x10CD);
    }

    write_standard_footer_template();
    write_start_lut();
    write_fpga_byte(FpgaAddress::ClockPhase, 2);
    // A colour mode that is still unknown is treated as grey here.
    const bool grey = m_colorMode == SensorColorMode::Unknown || m_colorMode == SensorColorMode::Grey;
    set_i2c_reg_masked(Reg::AnalogGain, grey ? kMonochrome : 0, kMonochrome);
}

// ---- Update

std::uint32_t CSensorMT9J003::write_groups() {
    using Sensor = CSensorMT9J003;
    // What touches the frame's layout or timing: each of these bits reprograms the window and the
    // exposure together and makes this method wait out a frame below.
    constexpr std::uint32_t kFrame = Update::AdvancedOptions | Update::AutoControl | Update::ShutterMode |
                                     Update::Mirror | Update::ExposeMode | Update::FrameDelay | Update::Binning |
                                     Update::Window | Update::Exposure | Update::TriggerMode | Update::TestAndFlash |
                                     Update::Readout | Update::Clock;
    constexpr std::uint32_t kSignals = Update::ShutterMode | Update::Binning | Update::TriggerSource |
                                       Update::TriggerMode | Update::TestAndFlash | Update::Clock;
    constexpr std::uint32_t kGeometry =
        Update::ExposeMode | Update::Binning | Update::Window | Update::Exposure | Update::Readout | Update::Clock;
    // A bit may stand in several groups: Binning and Clock call for both the frame and the trigger
    // update. The groups with nothing() cover bits that need no write of their own.
    static constexpr UpdateGroup<Sensor> kGroups[] = {
        {kFrame, &Sensor::update_frame, kFrame & ~(Update::AdvancedOptions | Update::AutoControl)},
        {kSignals, &Sensor::update_trigger_and_clock},
        {Update::Clock | Update::Offset, &Sensor::nothing, Update::Clock},
        {Update::Gain, &Sensor::update_gain},
        {Update::Offset, &Sensor::nothing},
        {Update::ChannelGains, &Sensor::update_channel_gains},
        {Update::BitDepth, &Sensor::update_fpga_mode_bit7},
        {kGeometry | Update::AutoControl | Update::Hdr, &Sensor::nothing, Update::AutoControl},
        {Update::Lut, &Sensor::update_lut_params},
    };
    const std::uint32_t written = run_groups(kGroups);
    // m_frameTime_us still belongs to the previous call, so the wait covers a frame begun under
    // the old settings. It is 0 before the first update, which therefore does not wait.
    if ((m_needUpdate & kFrame) != 0) {
        m_services.wait_ms(static_cast<unsigned>(std::max(m_frameTime_us, 0) / 1000));
    }
    // A frame lasts as long as its rows or its exposure, whichever is longer. 2748 rows of 94.4 us
    // make 259411 us, well above an exposure of 20000 us.
    m_frameTime_us = std::max(truncated(m_rowTime_us * m_height), m_valIexpose);
    return written;
}

// The chip reports the line length that it runs with. Should it answer nothing, the one programmed counts.
void CSensorMT9J003::calculate_sensor_timing() {
    std::uint32_t lineLength = 0;
    read_i2c_reg(Reg::LineLengthReport, lineLength);
    if (lineLength == 0) {
        lineLength = cache().value(Reg::LineLength).value_or(0);
    }
    // With nothing in the cache either, the row time becomes 0, which update_exposure checks
    // before it divides. In full resolution at the default width, 3664 + 112 = 3776 clocks give
    // 94.4 us.
    m_rowTime_us = lineLength * kRowTimeUnit_us;
    debug("%s: tRow=%lf \n", origin(__func__).c_str(), m_rowTime_us);
}

void CSensorMT9J003::update_frame() {
    // The window goes first: it changes the line length, and update_exposure converts microseconds
    // into rows with the new one.
    update_window();
    update_exposure();
}

void CSensorMT9J003::update_exposure() {
    calculate_sensor_timing();
    // Whole rows, rounded down: 20000 us at 94.4 us a row are 211. Long exposures meet the
    // register's limit: 8 s at 30.15 us would need over 265000 rows and get 65535.
    int rows = m_rowTime_us > 0.0 ? std::min(truncated(m_valIexpose / m_rowTime_us), kMaxShutterRows) : 0;
    // Reported by get_expose while the exposure is manual: 211 rows of 94.4 us are 19918 us, not
    // the 20000 asked for.
    m_achievedExpose_us = truncated(rows * m_rowTime_us);
    const int result = set_i2c_reg_clamped(Reg::ShutterRows, rows, 1, kMaxShutterRows);
    debug("%s: MT9J003_SHUTTER_WIDTH %i (res %i)\n", origin(__func__).c_str(), rows, result);
}

int CSensorMT9J003::get_expose() {
    const Lock lock(m_lock);
    if (!m_autoControl.exposeEnabled) {
        return m_achievedExpose_us;
    }
    // With automatic exposure the chip chooses the rows itself, so they are read back and
    // converted with a freshly read row time.
    const std::uint32_t rows = read_register(Reg::AutoCurrentRows);
    calculate_sensor_timing();
    return truncated(rows * m_rowTime_us);
}

// ---- Window modes

void CSensorMT9J003::update_window() {
    const std::string name = origin(__func__);
    debug("%s: m_valItop %i m_valIleft %i height %i width %i \n", name.c_str(), m_valItop, m_valIleft, m_height,
          m_width);
    debug("%s: m_valIqvga %i m_valIbinn_x %i m_valIbinn_y %i\n", name.c_str(), static_cast<int>(m_valIqvga),
          m_valIbinn_x, m_valIbinn_y);
    calculate_sensor_timing();

    int code = 0;
    if (m_valIqvga == ReadoutMode::Binned) {
        // A factor of 1 halves the image and 2 quarters it; other factors count as 0, as if that
        // direction were not binned.
        const auto factorCode = [](int factor) { return factor == 1 || factor == 2 ? factor : 0; };
        // Horizontal in the lowest hex digit, vertical in the next: factors 1 and 1 give 0x011,
        // and with averaging 0x111, the scaler mode. Averaging without binning makes 0x100, which
        // has no row in the table.
        code = factorCode(m_valIbinn_x) | factorCode(m_valIbinn_y) << 4;
    }
    if ((m_binningFlags & Binning::Average) != 0) {
        code |= 0x100;
    }
    const auto* mode = std::ranges::find(kWindowModes, code, &WindowMode::code);
    if (mode == std::end(kWindowModes)) {
        return;  // the chip keeps the window it has
    }
    debug(mode->log, name.c_str(), m_valItop, m_valIleft, m_height, m_width);
    program_window_mode(*mode, {m_valIleft, m_valItop, m_width, m_height});
}

// The steps partly overwrite each other, so their order matters: defaults first, then what the
// mode changes, and the restart last.
void CSensorMT9J003::program_window_mode(const WindowMode& mode, const SensorWindow& window, unsigned settle_ms) {
    const Geometry geometry{
        window.left, window.top, window.width, window.height, mode.factor * window.width, mode.factor * window.height};
    // The hold keeps the chip from running with half of the new settings. An early return added
    // below would leave it held.
    set_i2c_reg_bits(Reg::Control, kGroupedHold, 1);
    // Also undoes the binning: after a binned mode, the binning fields go back to 0 here, since an
    // unbinned mode does not touch them further down.
    if (mode.fullAnalogSetUp) {
        write_analog_defaults();
        write_scaler_defaults();
    }
    // Costs 250 ms at each window change, even when the PLL values stay the same.
    write_pll();
    // The ends are inclusive, hence the - 1: the default window takes columns 112 to 3775 and rows
    // 8 to 2755.
    set_i2c_regs({{Reg::ColumnStart, geometry.left + mode.firstColumn},
                  {Reg::ColumnEnd, geometry.left + geometry.columns + mode.firstColumn - 1},
                  {Reg::RowStart, geometry.top + kFirstRow},
                  {Reg::RowEnd, geometry.top + geometry.rows + kFirstRow - 1}});
    write_read_mode(mode.skip, mode.binned);
    set_i2c_reg_cached(Reg::AnalogControl2, 0x71);
    if (mode.binned) {
        write_binning_analog_settings();
    }
    (this->*mode.scale)(m_colorMode == SensorColorMode::Grey);
    set_i2c_regs({{Reg::OutputWidth, geometry.width},
                  {Reg::OutputHeight, geometry.height},
                  {Reg::LineLength, mode.lineLength(geometry)},
                  {Reg::FrameLength, mode.frameLength(geometry)}});
    // Equal in all modes. The exposure asked for goes to ShutterRows, which update_exposure writes
    // later.
    set_i2c_regs({{Reg::FineCorrection, 0x48},
                  {Reg::FineIntegration, 0x20A},
                  {Reg::ExtraDelay, 0},
                  {Reg::CoarseIntegration, 0x2C2},
                  {Reg::AnalogControl, 0xB080}});
    set_i2c_reg_bits(Reg::Control, kRestart, 1);
    if (settle_ms != 0) {
        m_services.wait_ms(settle_ms);
    }
    set_i2c_reg_bits(Reg::Control, kGroupedHold, 0);
}

void CSensorMT9J003::write_pll() {
    set_i2c_regs({{Reg::VtPixelClockDivider, 4},
                  {Reg::VtSystemClockDivider, 1},
                  {Reg::PrePllDivider, 1},
                  {Reg::PllMultiplier, 0x35},
                  {Reg::OpPixelClockDivider, 8},
                  {Reg::OpSystemClockDivider, 1}});
    set_i2c_reg_bits(Reg::PllControl, 0x007, 1);
    set_i2c_reg_bits(Reg::PllControl, 0x700, 1);
    m_services.wait_ms(kPllSettle_ms);
}

// Puts both binning fields to 0, where write_binning_analog_settings makes them 3 and 1, together
// 0x0070. Bit 7 of AnalogControl3 is set in either case.
void CSensorMT9J003::write_analog_defaults() {
    set_i2c_reg_bits(Reg::AnalogControl3, kAnalogBit7, 1);
    set_i2c_reg_bits(Reg::BinningControl, kBinningLow, 0);
    set_i2c_reg_bits(Reg::BinningControl, kBinningHigh, 0);
}

// A base for the mode's scale method, which runs later and replaces the scaling mode. The data
// format set here lasts in full resolution, since scale_fullres does not write one.
void CSensorMT9J003::write_scaler_defaults() {
    set_i2c_regs({{Reg::ScalingMode, 2}, {Reg::DataFormat, kFormatDefault}});
}

void CSensorMT9J003::write_binning_analog_settings() {
    set_i2c_reg_bits(Reg::AnalogControl3, kAnalogBit7, 1);
    set_i2c_reg_bits(Reg::BinningControl, kBinningLow, 3);
    set_i2c_reg_bits(Reg::BinningControl, kBinningHigh, 1);
}

// Works field by field, so that bits outside the masks stay alone. Full resolution, with skip 1,
// gives 0x0241 in these fields; half resolution, with skip 3 and binning, gives 0x2AC3.
void CSensorMT9J003::write_read_mode(int skip, bool binned) {
    set_i2c_reg_bits(Reg::ReadMode, kColumnSkip, skip);
    set_i2c_reg_bits(Reg::ReadMode, kRowSkip, skip);
    set_i2c_reg_bits(Reg::ReadMode, kReadModeBit10, 0);
    set_i2c_reg_bits(Reg::ReadMode, kColumnBinning, binned ? 1 : 0);
    set_i2c_reg_bits(Reg::ReadMode, kReadModeBit9, 1);
    set_i2c_reg_bits(Reg::ReadMode, kReadModeBit12, 0);
    set_i2c_reg_bits(Reg::ReadMode, kRowBinning, binned ? 1 : 0);
}

void CSensorMT9J003::scale_fullres(bool) {
    set_i2c_regs({{Reg::ScalingMode, 0}, {Reg::ScaleFactor, kUnitScale}});
}

// The read-out has already halved the image, so the scaler stays at unit scale.
void CSensorMT9J003::scale_half_res(bool grey) {
    set_i2c_regs(
        {{Reg::ScalingMode, 2}, {Reg::DataFormat, grey ? kFormatGrey : kFormatColour}, {Reg::ScaleFactor, kUnitScale}});
}

void CSensorMT9J003::scale_quarter_res(bool grey) {
    set_i2c_regs({{Reg::ScalingMode, grey ? 2 : 0},
                  {Reg::DataFormat, grey ? kFormatGrey : kFormatColour},
                  {Reg::ScaleFactor, kUnitScale}});
}

void CSensorMT9J003::scale_half_res_scaler(bool grey) {
    set_i2c_regs(
        {{Reg::DataFormat, grey ? kFormatGrey : kFormatColour}, {Reg::ScalingMode, 2}, {Reg::ScaleFactor, kHalfScale}});
}

// ---- Trigger, clock and gain

void CSensorMT9J003::update_trigger_and_clock() {
    program_timing_ram();
    write_chip_test_pattern(Reg::TestPattern);
    write_sensor_signals(true);
    write_fpga_byte(FpgaAddress::SensorFamily, kChip.sensorFamily);
    write_fpga_byte(FpgaAddress::ClockPhase, 3);  // whatever the pixel clock: the chip makes its own
    // The trigger input is routed in the modes that wait for an outside signal; continuous running
    // and software requests need none.
    write_trigger_routing(m_triggerMode != TriggerMode::Continuous && m_triggerMode != TriggerMode::OnDemand);
    write_fpga_byte(FpgaAddress::FlashControl, m_flashType == FlashType::VSync ? kFlashVSync : kFlashStandard);
    m_services.i2c_write_byte(FpgaDevice::Command, 0);  // the FPGA takes no part in binning
}

void CSensorMT9J003::update_gain() {
    const std::string name = origin(__func__);
    const double factor = gainFactorOf(m_valIgain);
    // The chip's channels in the order of its gain registers.
    std::array<double, 4> channels = {factor * m_analogGains[1], factor * m_analogGains[3], factor * m_analogGains[0],
                                      factor * m_analogGains[2]};
    // The boost comes before the clamp, so high gains can reach the limit: 30 becomes 39 and is
    // cut to 32.
    if (m_colorMode == SensorColorMode::Grey) {
        channels[1] *= kGreyChannelBoost;
        channels[2] *= kGreyChannelBoost;
    }
    // Held, so that the four channels change together.
    set_i2c_reg_bits(Reg::Control, kGroupedHold, 1);
    for (std::uint32_t k = 0; k < channels.size(); ++k) {
        debug("%s: color=%d, gain_factor %f m_valIgain %f\n", name.c_str(), k, channels[k], m_valIgain);
        const double channel = std::clamp(channels[k], 1.0, 32.0);
        const CoarseGain& coarse =
            *std::ranges::find_if(kCoarseGains, [&](const CoarseGain& each) { return channel >= each.leastFactor; });
        // A gain of 6.0 uses the coarse step 4: 6 / 4 * 64 = 96, of which 64 are the step itself,
        // leaving 32 and the code 0x1C60.
        const int fine = truncated(channel / coarse.divisor * kFineUnit);
        debug("%s: color=%d, gain_reg 0x%02x\n", name.c_str(), k, coarse.code);
        // At 32.0 the fine part would be 64, one more than fits, and is cut to 63: 0x1DFF.
        set_i2c_reg_cached(Reg::FirstChannelGain + 2 * k, coarse.code + std::clamp(fine - kFineUnit, 0, 63));
    }
    set_i2c_reg_bits(Reg::Control, kGroupedHold, 0);
}

double CSensorMT9J003::get_gain() {
    const Lock lock(m_lock);
    return m_valIgain;
}

// ---- Properties

std::string CSensorMT9J003::create_properties(bool unrecommendedClocks, bool color) {
    using namespace rows;
    using Entry = CameraEntry;
    using Aoi = CameraAoiEntry;
    constexpr int kWidth = kChip.width;
    constexpr int kHeight = kChip.height;

    // The base class creates the properties first and tailor then adjusts their limits and
    // choices, so this order must stay.
    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    // clang-format off
    tailor(m_services, {
        //                                    value  min  max   step
        limits(Entry::OffsetAutoBlackLevel,  {0,     0,   1023, 1}),
        floatLimits(Entry::Offset_pc,        {0.0,   0.0, 100.0, 1.0}),
        deviceSpecificAutoControl(),
        floatLimits(Entry::Gain_dB,          {0.0,   0.0, 32.0, 0.1}),
        limits(Entry::Expose_us,             {20000, 10,  8000000, 1}),
        limits(Entry::LineDelay_clk,         {0,     0,   2000, 10}),
        limits(Aoi::W, {3200, 16, kWidth, 64}),
        limits(Aoi::H, {kHeight, 6, kHeight, 4}),
        limits(Aoi::X, {0, 0, kWidth - 2, 2}),
        limits(Aoi::Y, {0, 0, kHeight - 2, 2}),
        choices(Entry::BinningMode, {{"BinningHV", static_cast<int>(BinningMode::BinningHV)},
                                     {"BinningHVAvg", static_cast<int>(BinningMode::BinningAverageHV)},
                                     {"Binning3H3V", static_cast<int>(BinningMode::Binning3H3V)}}),
        modes({ShutterMode::ElectronicRollingShutter}),
        advancedOptions({AdvancedOption::LowLight, AdvancedOption::EmbeddedImageInfo}),
        choices(Entry::TestMode, {{"Color field", 16}, {"Walking 1s", 21}, {"Fade to grey color test pattern", 22}}),
        pixelClocks({6000, 8000, 10000, 12000, 20000, 24000}),
        pixelClocks({27000}).when(m_services.is_xtype_board()),
        pixelClocks({32000, 40000}),
        value(Entry::PixelClock_KHz, 10000),
        unrecommendedPixelClocks({48000}),
        modes({FlashType::Standard}),
        modes({FlashType::VSync}).when(is_cmos_board()),
        modes({AdcMode::Companding}),
        digoutTriggerSources().when(can_trigger_from_digout()),
    });
    // clang-format on
    return {};
}

}  // namespace ox
