#include "cam_drv_ox/cmos/SensorKAC2.h"

#include <algorithm>
#include <cstdlib>

#include "cam_drv_ox/PropertyRows.h"
#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

// ---- The board

constexpr std::uint16_t kChipIdentity = 0x48;  // "H"
constexpr std::uint16_t kIdentities[] = {kChipIdentity};

constexpr CmosChip kChip = {
    .driverName = "CSensorKAC2",
    .width = 1280,
    .height = 1024,
    // The chip starts a row at every fourth column only; the window it reads wins over the one asked for.
    .windowRule = {.leftStep = 4},
    .maxBinningFactor = 16,
    .device = 170,
    .access = RegisterAccess::SingleByte,
    .cachedRegisters = 144,
    .identityRegister = 0,
    .identities = kIdentities,
    .sensorSignals = 0x81,
    .sensorFamily = 1,
    .stopsTimingGenerator = true,
    .timingWordBeforeFooter = 0x0000000A,
    .timingWordAfterFooter = 0x40060004,
    .log =
        {
            .constructed = nullptr,
            .initBegin = nullptr,
            .identity = "%s: KAC2_DEVID=0x%x\n",
            .notFound = "%s: KAC2 NOT found (%d,%d)\n",
            .initEnd = nullptr,
            .updateBegin = nullptr,
            .updateEnd = nullptr,
            .windowAsked = nullptr,
            .windowAdjusted = nullptr,
            .writeFailed = nullptr,
        },
};

// ---- The chip's registers

struct Reg {
    enum : std::uint32_t {
        Identity = 0,
        GainRange = 9,
        ColourMode = 16,
        RowReadout = 17,
        ColumnReadout = 19,
        IntegrationMode = 21,
        RowWindow = 25,     // start, end, remainders
        ColumnWindow = 28,  // start, end, remainders
        IntegrationHigh = 32,
        IntegrationLow = 33,
        RowCountHigh = 36,
        RowCountLow = 37,
        TriggerControl = 48,
        FrameRowsHigh = 49,
        FrameRowsLow = 50,
        OffsetControl = 64,
        BlackLevelControl = 65,
        FirstChannelGain = 66,
        LastChannelGain = 69,
        Reserved74 = 74,
        Reserved82 = 82,
        TriggerPolarity = 83,
        Reserved84 = 84,
        Offset = 131,
    };
};

constexpr int kPlainReadout = 4;
constexpr int kBinnedReadout = 7;
constexpr int kFullFrameIntegration = 0;
constexpr int kPartialIntegration = 8;
constexpr int kManualOffsetControl = 8;
constexpr int kAutomaticOffsetControl = 4;
constexpr int kAutomaticBlackLevel = 8;
constexpr int kOffsetSign = 0x80;
constexpr int kMaxOffset = 127;
constexpr int kNormalGainRange = 6;
constexpr int kHighGainRange = 14;
constexpr double kGainStep_dB = 0.125;
constexpr int kGainCodes = 128;

// The array's first pixel.
constexpr int kFirstColumn = 4;
constexpr int kFirstRow = 4;
// Row times in pixel clocks beyond the width: of full-frame and of partial integration.
constexpr int kFullRowTail = 174;
constexpr int kPartialRowTail = 140;
constexpr int kMaxTriggeredRows = 32767;
constexpr int kMaxIntegrationRows = 32765;

constexpr unsigned kSettle_ms = 100;

struct TriggerRegisters {
    int control;
    int polarity;
};
// By trigger mode, from Continuous to OnRisingEdge.
constexpr TriggerRegisters kTriggerRegisters[] = {{0, 9}, {0x28, 13}, {0x28, 9}, {0x28, 13}, {0x38, 9}, {0x38, 13}};

}  // namespace

CSensorKAC2::CSensorKAC2(CSensorInterface* services) : CSensorCMOS(services, kChip) {}

std::uint32_t CSensorKAC2::update_sensor() {
    const Lock lock(m_lock);
    const bool idle = pending_updates() == 0;
    const std::uint32_t written = CSensorCMOS::update_sensor();
    return idle ? 0 : written;
}

// The exposure last given to the chip: unlike the rest of the family, the KAC2 works out no achieved exposure.
int CSensorKAC2::get_expose() {
    const Lock lock(m_lock);
    return m_valIexpose;
}

void CSensorKAC2::wake_chip() {
    write_fpga_byte(FpgaAddress::SensorSignals, kChip.sensorSignals);
    write_fpga_byte(FpgaAddress::SensorFamily, kChip.sensorFamily);
}

// The chip is asked before the FPGA's version.
int CSensorKAC2::identify(std::uint32_t& identity) {
    const int result = read_i2c_reg(Reg::Identity, identity);
    debug("%s: KAC2_DEVID=0x%x\n", origin("sensor_init").c_str(), identity);
    read_fpga_version();
    return result;
}

// These bypass the cache, so that the first update sends all that it touches.
void CSensorKAC2::start_up_write(std::uint32_t reg, std::uint8_t value) {
    m_services.i2c_access(kChip.device, reg, value, nullptr);
}

void CSensorKAC2::start_chip() {
    write_standard_footer_template();
    start_up_write(Reg::GainRange, 7);
    start_up_write(Reg::GainRange, kNormalGainRange);
    start_up_write(Reg::ColourMode, m_colorMode == SensorColorMode::BayerMosaic ? 1 : 0);
    start_up_write(Reg::Reserved74, 0);
    start_up_write(Reg::Reserved84, 0x90);
    start_up_write(Reg::Reserved82, 0x60);
    start_up_write(Reg::OffsetControl, kManualOffsetControl);
    start_up_write(Reg::BlackLevelControl, 0x80);
}

// ---- Update

std::uint32_t CSensorKAC2::write_groups() {
    using Sensor = CSensorKAC2;
    static constexpr UpdateGroup<Sensor> kGroups[] = {
        {Update::Timing, &Sensor::update_timing},
        {Update::Gain, &Sensor::update_gain},
        {Update::Offset, &Sensor::update_offset},
        {Update::ChannelGains, &Sensor::update_channel_gains},
        {Update::BitDepth, &Sensor::update_fpga_mode_bit7, 0},
        {Update::Lut, &Sensor::update_lut_params, 0},
    };
    const std::uint32_t written = run_groups(kGroups);
    if (written != 0 && (m_needUpdate & ~Update::Gain) != 0) {
        m_services.wait_ms(kSettle_ms);
    }
    return written;
}

void CSensorKAC2::write_pair(std::uint32_t high, std::uint32_t low, int value) {
    const int highPart = value >> 7 & 0xFF;
    const bool sent = !cache().holds(high, static_cast<std::uint16_t>(highPart));
    set_i2c_reg_cached(high, highPart);
    set_i2c_reg_cached(low, value & 0x7F, sent ? Force::Yes : Force::No);
}

void CSensorKAC2::write_window_bytes(std::uint32_t first, int start, int end, int startMask) {
    const int remainders = (start & startMask) << 3 | (end & 7);
    const bool sent = !cache().holds(first + 1, static_cast<std::uint16_t>(end >> 3 & 0xFF));
    set_i2c_reg_cached(first, start >> 3 & 0xFF);
    set_i2c_reg_cached(first + 1, end >> 3 & 0xFF);
    set_i2c_reg_cached(first + 2, remainders & 0xFF, sent ? Force::Yes : Force::No);
}

void CSensorKAC2::update_timing() {
    update_timing_par();
}

int CSensorKAC2::update_timing_par() {
    const std::string name = origin(__func__);
    const int mode = static_cast<int>(m_triggerMode);
    debug("%s: m_valIupdate_timing_par %d %d %d %d %d %d\n", name.c_str(), m_valIexpose, mode, m_valIleft, m_valItop,
          m_width, m_height);
    program_timing_ram();

    int columnCode = kPlainReadout;
    int rowCode = kPlainReadout;
    int columns = m_width;
    int rows = m_height;
    if (m_valIqvga == ReadoutMode::Halved) {
        columns = 2 * m_width;
        columnCode = kBinnedReadout;
        rowCode = kBinnedReadout;
    } else if (m_valIqvga == ReadoutMode::Binned) {
        if (m_valIbinn_x > 0) {
            columnCode = kBinnedReadout;
            columns = 2 * m_width;
        }
        if (m_valIbinn_y > 0) {
            rowCode = kBinnedReadout;
            rows = 2 * m_height;
        }
    }
    set_i2c_reg_cached(Reg::ColumnReadout, columnCode);
    set_i2c_reg_cached(Reg::RowReadout, rowCode);
    write_clock_code();
    write_fpga_test_pattern();

    if (mode < 0 || mode >= static_cast<int>(std::size(kTriggerRegisters))) {
        debug("%s: Unknown TRIG_MODE = %d\n", name.c_str(), mode);
        return -1;
    }
    set_i2c_reg_cached(Reg::TriggerControl, kTriggerRegisters[mode].control);
    set_i2c_reg_cached(Reg::TriggerPolarity, kTriggerRegisters[mode].polarity);

    const int left = m_valIleft + kFirstColumn;
    const int top = m_valItop + kFirstRow;
    // The column start keeps only its fourth column; a start between them is not taken.
    write_window_bytes(Reg::ColumnWindow, left, left + columns - 1, 4);
    write_window_bytes(Reg::RowWindow, top, top + rows - 1, 7);

    const double clock_MHz = m_valIclock / 1000.0;
    const double fullRow_us = (m_width + kFullRowTail) / clock_MHz;
    const double partialRow_us = (m_width + kPartialRowTail) / clock_MHz;
    int exposureRows = truncated(m_valIexpose / fullRow_us) + 1;

    if (m_triggerMode != TriggerMode::Continuous) {
        write_pair(Reg::IntegrationHigh, Reg::IntegrationLow, 0);
        write_pair(Reg::RowCountHigh, Reg::RowCountLow, 0);
        exposureRows = std::min(exposureRows, kMaxTriggeredRows);
        write_pair(Reg::FrameRowsHigh, Reg::FrameRowsLow, exposureRows);
    } else {
        // A window without rows still counts one.
        const int readRows = std::clamp(exposureRows - 2, 1, std::max(m_height, 1));
        write_pair(Reg::RowCountHigh, Reg::RowCountLow, readRows);
        write_pair(Reg::FrameRowsHigh, Reg::FrameRowsLow, readRows);
        const int delayRows = truncated(m_valIframedelay / fullRow_us);
        const int extraRows = std::max(exposureRows - m_height, 0) + delayRows;
        const bool partial = extraRows <= 2 || delayRows != 0;
        int integration =
            partial ? extraRows + 1 : truncated((m_valIexpose - readRows * partialRow_us) / partialRow_us);
        if (integration > kMaxIntegrationRows) {
            m_services.log_message(SensorLogLevel::Warning, "KAC2 integration time clipped to %d lines\n",
                                   kMaxIntegrationRows);
            integration = kMaxIntegrationRows;
        }
        write_pair(Reg::IntegrationHigh, Reg::IntegrationLow, integration);
        set_i2c_reg_cached(Reg::IntegrationMode, partial ? kPartialIntegration : kFullFrameIntegration);
        debug(partial ? "%s: KAC2 partinteg %d %d %d %d %f\n" : "%s: KAC2 ffinteg %d %d %d %d %f\n", name.c_str(),
              integration, readRows, m_height, m_valIexpose, partial ? fullRow_us : partialRow_us);
    }
    write_trigger_routing(m_triggerMode != TriggerMode::Continuous && m_triggerMode != TriggerMode::OnDemand);
    return 0;
}

void CSensorKAC2::update_gain() {
    const std::string name = origin(__func__);
    // The line has always shown the gain in whole decibels.
    debug("%s: update set_gain=%d\n", name.c_str(), truncated(m_valIgain));
    int code = std::max(truncated(m_valIgain / kGainStep_dB), 0);
    const bool high = code > kGainCodes;
    if (high) {
        code -= kGainCodes;
    }
    code = std::min(code, kGainCodes);
    for (std::uint32_t reg = Reg::FirstChannelGain; reg <= Reg::LastChannelGain; ++reg) {
        set_i2c_reg_cached(reg, code);
    }
    set_i2c_reg_cached(Reg::GainRange, high ? kHighGainRange : kNormalGainRange);
    debug("%s: set_gain=%f %d %d\n", name.c_str(), m_valIgain, code, high ? 1 : 0);
}

void CSensorKAC2::update_offset() {
    const std::string name = origin(__func__);
    if (m_valIoffset == kAutomaticOffset) {
        debug("%s: set autocalibration on\n", name.c_str());
        set_i2c_regs({{Reg::BlackLevelControl, kAutomaticBlackLevel},
                      {Reg::Offset, 0},
                      {Reg::OffsetControl, kAutomaticOffsetControl}});
    } else {
        const int offset = std::clamp(m_valIoffset, -kMaxOffset, kMaxOffset);
        debug("%s: update set_offset=%d \n", name.c_str(), offset);
        set_i2c_regs({{Reg::OffsetControl, kManualOffsetControl},
                      {Reg::Offset, (std::abs(offset) & 0x7F) | (offset < 0 ? kOffsetSign : 0)}});
    }
}

// ---- Properties

std::string CSensorKAC2::create_properties(bool unrecommendedClocks, bool color) {
    using namespace rows;
    using Entry = CameraEntry;
    using Aoi = CameraAoiEntry;
    constexpr int kStep = 4;
    constexpr int kWidth = kChip.width;
    constexpr int kHeight = kChip.height;

    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    // clang-format off
    tailor(m_services, {
        limits(Entry::OffsetAutoBlackLevel,  {0,     0,      0,        1}).when(m_services.is_xtype_board()),
        //                                    value  min     max       step
        floatLimits(Entry::Gain_dB,          {0.0,   0.0,    15.0,     kGainStep_dB}),
        floatLimits(Entry::Offset_pc,        {0.0,   -100.0, 100.0,    1.0}),
        limits(Entry::Expose_us,             {20000, 100,    10000000, 50}),
        limits(Entry::LineDelay_clk,         {0,     0,      2000,     10}),
        limits(Aoi::W, {kWidth, 200, kWidth, kStep}),
        limits(Aoi::H, {kHeight, kStep, kHeight, kStep}),
        limits(Aoi::X, {0, 0, kWidth - kStep, kStep}),
        limits(Aoi::Y, {0, 0, kHeight - kStep, kStep}),
        modes({BinningMode::BinningH, BinningMode::BinningV, BinningMode::BinningHV}),
        modes({TriggerMode::OnDemand, TriggerMode::OnLowLevel, TriggerMode::OnHighLevel, TriggerMode::OnFallingEdge,
               TriggerMode::OnRisingEdge}),
        modes({ShutterMode::ElectronicRollingShutter}),
        digoutTriggerSources().when(can_trigger_from_digout()),
        pixelClocks({6000, 8000, 10000, 12000, 20000, 24000}),
        value(Entry::PixelClock_KHz, 24000),
        modes({FlashType::RollingShutterFlash}),
    });
    // clang-format on
    return {};
}

}  // namespace ox
