#include "cam_drv_ox/cmos/SensorA1000.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "cam_drv_ox/CameraEntries.h"
#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

constexpr double kRowClocks = 1650;
constexpr int kMaxShutterRows = 65535;
constexpr int kMaxExtraRows = 32768;
constexpr int kMaxAutoRows = 32765;
constexpr int kMaxBlackLevel = 4095;

// The window registers count from the first active pixel.
constexpr int kFirstRow = 4;
constexpr int kFirstColumn = 2;
constexpr int kFrameBlankingRows = 25;
// The columns and rows before and after a colour window that its binning reads.
constexpr int kBayerBorder = 2;
constexpr int kEmbeddedRows = 4;

// Reg::EmbeddedRows
constexpr int kEmbeddedRowsOn = 0x1982;
constexpr int kEmbeddedRowsOff = 0x1802;
// Reg::DataFormat
constexpr std::uint16_t kBinningBorder = 0x0010;
// Reg::ReadMode
constexpr int kRowFlip = 0x4000;
constexpr int kColumnFlip = 0x8000;
// Reg::AnalogGain: the code in bits 4 and 5.
constexpr int kAnalogGainShift = 4;
constexpr std::uint16_t kAnalogGainMask = 0x0030;
// Reg::AutoCurrentGain: the analogue code in bits 8 and 9, the digital gain in the low byte.
constexpr int kCurrentAnalogShift = 8;
// The digital gain register holds this much above the fine gain, in 32nds.
constexpr int kDigitalGainBias = 3;
constexpr int kMaxDigitalGain = 255;
// Reg::BlackLevelControl
constexpr std::uint16_t kManualBlackLevel = 0x8000;
// Reg::AutoControl
constexpr int kAutoExposure = 0x01;

// FpgaAddress::SensorSignals
constexpr std::uint8_t kSensorFamily = 3;
constexpr std::uint8_t kFlashStandard = 0x42;
constexpr std::uint8_t kFlashVSync = 0x04;

struct AnalogStep {
    double leastFactor;
    int code;
    double divisor;
};
constexpr AnalogStep kAnalogSteps[] = {{8.0, 3, 8.0}, {4.0, 2, 4.0}, {2.0, 1, 2.0}, {0.0, 0, 1.0}};

struct AutoControlSetting {
    std::uint32_t reg;
    int linear;
    int hdr;
};
}  // namespace

CSensorA1000::CSensorA1000(CSensorInterface* services, const A1000Traits& traits)
    : CSensorCMOS(services, traits.chip), m_traits(traits) {}

// ---- Update

std::uint32_t CSensorA1000::write_groups() {
    using Sensor = CSensorA1000;
    constexpr std::uint32_t kSignals = Update::ShutterMode | Update::Binning | Update::TriggerSource |
                                       Update::TriggerMode | Update::TestAndFlash | Update::Clock;
    constexpr std::uint32_t kGeometry =
        Update::ExposeMode | Update::Binning | Update::Window | Update::Exposure | Update::Readout | Update::Clock;
    static_assert(kSignals == 0x804C9);
    static constexpr UpdateGroup<Sensor> kGroups[] = {
        {kFrameGroup, &Sensor::update_frame, kFrameGroup & ~(Update::AdvancedOptions | Update::AutoControl)},
        {kSignals, &Sensor::update_trigger_and_clock},
        {Update::Clock | Update::Offset, &Sensor::nothing, Update::Clock},
        {kGeometry | Update::AdvancedOptions | Update::Hdr, &Sensor::update_operation_mode, Update::Hdr},
        {Update::Gain, &Sensor::update_gain},
        {Update::Offset, &Sensor::update_offset},
        {Update::ChannelGains, &Sensor::update_channel_gains},
        {Update::BitDepth, &Sensor::update_fpga_mode_bit7},
        {kGeometry | Update::AutoControl | Update::Hdr, &Sensor::update_auto_control, Update::AutoControl},
        {Update::Lut, &Sensor::update_lut_params},
    };
    std::uint32_t written = run_groups(kGroups);
    if (!switches_operation_mode()) {
        written &= ~Update::Hdr;  // no other group reports it
    }

    if ((m_needUpdate & kFrameGroup) != 0) {
        m_services.wait_ms(static_cast<unsigned>(std::max(m_frameTime_us, 0) / 1000));
    }
    m_frameTime_us = std::max(truncated(m_rowTime_us * m_height), m_valIexpose);
    return written;
}

void CSensorA1000::calculate_sensor_timing() {
    m_rowTime_us = kRowClocks * 1 / (m_valIclock / 1000.0);
    debug("%s: tRow=%lf \n", origin(__func__).c_str(), m_rowTime_us);
}

void CSensorA1000::update_frame() {
    update_window();
    update_exposure();
}

void CSensorA1000::update_window() {
    const std::string name = origin(__func__);
    debug("%s: m_valItop %i m_valIleft %i height %i width %i \n", name.c_str(), m_valItop, m_valIleft, m_height,
          m_width);
    debug("%s: m_valIqvga %i m_valIbinn_x %i m_valIbinn_y %i\n", name.c_str(), static_cast<int>(m_valIqvga),
          m_valIbinn_x, m_valIbinn_y);

    calculate_sensor_timing();
    const int extraRows =
        m_valIframedelay >= 1 ? std::min(truncated(m_valIframedelay / m_rowTime_us), kMaxExtraRows) : 0;
    int height = m_height;
    int width = m_width;
    int binning = 0;
    int columnBorder = 0;
    int rowBorder = 0;
    if (m_valIqvga == ReadoutMode::Binned) {
        const bool bordered = m_colorMode != SensorColorMode::Grey;
        if (m_valIbinn_x == 1) {
            binning = 1;
            width *= 2;
            columnBorder = bordered ? kBayerBorder : 0;
        }
        if (m_valIbinn_y == 1) {
            binning = 2;
            height *= 2;
            rowBorder = bordered ? kBayerBorder : 0;
        }
    }

    if (m_traits.announcesBinningBorder) {
        set_i2c_reg_masked(Reg::DataFormat, columnBorder != 0 || rowBorder != 0 ? kBinningBorder : 0, kBinningBorder);
    }
    int result = set_i2c_reg_cached(Reg::DigitalBinning, binning);

    const bool embedded = (m_advancedOptions & AdvancedOption::EmbeddedImageInfo) != 0 || m_autoControl.exposeEnabled ||
                          m_autoControl.gainEnabled;
    const int imageRows = embedded ? height - kEmbeddedRows : height;
    set_i2c_reg_masked(Reg::EmbeddedRows, embedded ? kEmbeddedRowsOn : kEmbeddedRowsOff, m_traits.embeddedRowsMask);
    debug(m_traits.windowAgainLog, name.c_str(), m_valItop, m_valIleft, height, width);

    const int frameRows = height + extraRows + kFrameBlankingRows + (m_traits.announcesBinningBorder ? rowBorder : 0);
    for (const auto& [reg, value] : {RegisterValue{Reg::RowStart, m_valItop + kFirstRow},
                                     {Reg::ColumnStart, m_valIleft + kFirstColumn},
                                     {Reg::RowEnd, imageRows + m_valItop + rowBorder + kFirstRow - 1},
                                     {Reg::ColumnEnd, width + m_valIleft + columnBorder + kFirstColumn - 1}}) {
        result = std::min(result, set_i2c_reg_cached(reg, value));
    }
    set_i2c_reg_cached(Reg::FrameLength, frameRows);

    if (m_triggerMode == TriggerMode::Continuous) {
        set_trigger_enable(false);
        set_streaming(true);
    } else {
        set_streaming(false);
        set_trigger_enable(true);
    }
    set_i2c_reg_cached(Reg::ReadMode, (m_mirrorTopDown ? kRowFlip : 0) | (m_mirrorLeftRight ? kColumnFlip : 0));
    if (result < 0) {
        m_services.log_message(SensorLogLevel::Error, "%s: failed \n", name.c_str());
    }
}

void CSensorA1000::update_exposure() {
    calculate_sensor_timing();
    const double clock_us = pixel_clock_us();
    int rows = truncated(m_valIexpose / m_rowTime_us);
    const int remainder_us = std::max(truncated(m_valIexpose - rows * m_rowTime_us), 0);
    int fine = truncated(remainder_us / clock_us);
    if (rows > kMaxShutterRows) {
        rows = kMaxShutterRows;
        fine = 0;
    }
    m_achievedExpose_us = truncated(rows * m_rowTime_us + fine * clock_us);
    // The chip takes whole rows only.
    const int result = set_i2c_reg_clamped(Reg::ShutterRows, rows, m_traits.minExposureRows, kMaxShutterRows);
    debug(m_traits.shutterWidthLog, origin(__func__).c_str(), rows, fine, result);
}

void CSensorA1000::update_trigger_and_clock() {
    program_timing_ram();
    write_clock_code();
    write_chip_test_pattern(Reg::TestPattern);
    write_sensor_signals(true);
    write_fpga_byte(FpgaAddress::SensorFamily, kSensorFamily);
    const bool slowClock =
        std::ranges::count(std::initializer_list<int>{6000, 8000, 10000, 12000, 20000}, m_valIclock) != 0;
    write_fpga_byte(FpgaAddress::ClockPhase, slowClock ? 2 : 1);
    write_trigger_routing(m_triggerMode != TriggerMode::Continuous && m_triggerMode != TriggerMode::OnDemand);
    write_fpga_byte(FpgaAddress::FlashControl, m_traits.fixedFlashControl.value_or(
                                                   m_flashType == FlashType::VSync ? kFlashVSync : kFlashStandard));
    m_services.i2c_write_byte(FpgaDevice::Command, 0);  // the FPGA takes no part in binning
}

// ---- The analogue path

void CSensorA1000::update_gain() {
    const std::string name = origin(__func__);
    double factor = gainFactorOf(m_valIgain);
    debug(m_traits.gainLog, name.c_str(), factor, m_valIgain);
    factor = std::clamp(factor, 1.0, 32.0);
    const AnalogStep& step =
        *std::ranges::find_if(kAnalogSteps, [&](const AnalogStep& each) { return factor >= each.leastFactor; });
    const int fine = truncated(factor / step.divisor * 32);
    debug("%s: gain_reg 0x%02x\n", name.c_str(), step.code);
    set_i2c_reg_masked(Reg::AnalogGain, step.code << kAnalogGainShift, kAnalogGainMask);
    set_i2c_reg_cached(Reg::DigitalGain, std::min(fine + kDigitalGainBias, kMaxDigitalGain));
}

double CSensorA1000::get_gain() {
    const Lock lock(m_lock);
    int analogCode = 0;
    int digital = 0;
    double offset_dB = 0.0;
    if (m_autoControl.gainEnabled) {
        const std::uint32_t current = read_register(Reg::AutoCurrentGain);
        analogCode = static_cast<int>(current >> kCurrentAnalogShift) & 3;
        digital = static_cast<int>(current & 0xFF) - kDigitalGainBias;
        offset_dB = m_traits.autoGainOffset_dB;
    } else {
        const std::optional<std::uint16_t> analog = cache().value(Reg::AnalogGain);
        const std::optional<std::uint16_t> fine = cache().value(Reg::DigitalGain);
        if (!analog || !fine) {
            return m_valIgain;  // the gain was never programmed
        }
        analogCode = (*analog & kAnalogGainMask) >> kAnalogGainShift;
        digital = *fine - kDigitalGainBias;
    }
    if (digital <= 0) {
        return m_valIgain;  // no gain at all is no reading
    }
    return decibelsOf((1 << analogCode) * digital / 32.0) + offset_dB;
}

void CSensorA1000::update_offset() {
    const std::string name = origin(__func__);
    debug("%s: m_valIoffset %i m_valIoffsetBlLev %i\n", name.c_str(), m_valIoffset, m_valIoffsetBlLev);
    const bool automatic = m_valIoffset == kAutomaticOffset;
    if (automatic) {
        debug(m_traits.automaticOffsetLog, name.c_str());
    }
    set_i2c_reg_masked(Reg::BlackLevelControl, automatic ? 0 : kManualBlackLevel, kManualBlackLevel);
    set_i2c_reg_clamped(Reg::BlackLevel, automatic ? m_valIoffsetBlLev : m_valIoffset * 8, 0, kMaxBlackLevel);
}

// ---- The chip's own exposure and gain control

void CSensorA1000::write_auto_control_defaults() {
    constexpr AutoControlSetting kSettings[] = {
        {Reg::AutoLumaHigh, 0x29F, 0x29F},  {Reg::AutoLumaLow, 0x8C, 0x8C},   {Reg::AutoLumaHighDark, 0x2C0, 0x2C0},
        {Reg::AutoLumaLowDark, 0x5B, 0x5B}, {Reg::AutoTarget, 0x384, 0x708},  {Reg::AutoGainZone, 0x1000, 0x1000},
        {Reg::AutoDamping, 0x80, 0x64},     {Reg::AutoMaxRows, 0x3DD, 0x2A0}, {Reg::AutoMinRows, 0x2, 0x80},
    };
    if (m_hdr.enable && !m_traits.hasHdrAutoControlSettings) {
        return;
    }
    for (const AutoControlSetting& setting : kSettings) {
        set_i2c_reg_cached(setting.reg, m_hdr.enable ? setting.hdr : setting.linear);
    }
}

void CSensorA1000::update_auto_control() {
    const SensorAutoControl& control = m_autoControl;
    write_auto_control_defaults();
    calculate_sensor_timing();

    int word = 0;
    const auto writeRowLimits = [this](int minRows, int maxRows) {
        set_i2c_reg_clamped(Reg::AutoMinRows, minRows, 1, kMaxAutoRows);
        set_i2c_reg_clamped(Reg::AutoMaxRows, maxRows, 1, kMaxAutoRows);
    };
    if (control.exposeEnabled) {
        word |= kAutoExposure;
        int maxRows = truncated(control.exposeUpperLimit_us / m_rowTime_us);
        int minRows = truncated(control.exposeLowerLimit_us / m_rowTime_us);
        if (m_traits.lowerExposureLimitWins) {
            minRows = std::max(minRows, 1);
            maxRows = std::max(maxRows, minRows);
        } else {
            minRows = std::min(minRows, maxRows);
        }
        writeRowLimits(minRows, maxRows);
    }
    if (control.gainEnabled) {
        word |= m_traits.autoGainBits;
        if (!control.exposeEnabled) {
            const int rows = std::max(truncated(m_valIexpose / m_rowTime_us), 1);
            writeRowLimits(rows, rows);
        }
    }
    if (word != 0) {
        const SensorWindow area = auto_control_area();
        set_i2c_regs({{Reg::AutoAreaLeft, area.left},
                      {Reg::AutoAreaTop, area.top},
                      {Reg::AutoAreaWidth, area.width},
                      {Reg::AutoAreaHeight, area.height}});
    }
    set_i2c_reg_masked(Reg::AutoControl, word, m_traits.autoControlMask);
}

int CSensorA1000::get_expose() {
    const Lock lock(m_lock);
    if (!m_autoControl.exposeEnabled) {
        return m_achievedExpose_us;
    }
    calculate_sensor_timing();
    return truncated(read_register(Reg::AutoCurrentRows) * m_rowTime_us);
}

// ---- Questions

int CSensorA1000::get_info(SensorInfo id, std::uint32_t argument) {
    if (id == SensorInfo::Capabilities) {  // without the lock, as CSensorCMOS::get_info says
        return m_chip.capabilities | (m_triggerInputAvailable ? SensorCaps::Trigger : 0);
    }
    return CSensorCMOS::get_info(id, argument);
}

// ---- Start-up pieces

void CSensorA1000::set_streaming(bool on) {
    set_i2c_reg_cached(Reg::Control, on ? kStreaming : 0, Force::Yes, kStreaming);
}

void CSensorA1000::set_trigger_enable(bool on) {
    set_i2c_reg_cached(Reg::Control, on ? kTriggerInput : 0, Force::Yes, kTriggerInput);
}

std::optional<std::uint8_t> CSensorA1000::read_revision() {
    std::uint8_t revision = 0;
    if (m_services.i2c_access(m_chip.device | 1, Reg::Revision, CSensorInterface::kRead, &revision) != 0) {
        return std::nullopt;
    }
    m_sensorRevision = revision;
    return revision;
}

void CSensorA1000::read_fuse_id(const char* format) {
    std::array<std::uint32_t, 4> words{};
    for (std::uint32_t index = 0; index < words.size(); ++index) {
        read_i2c_reg(Reg::FuseId + 2 * index, words[index]);
    }
    debug(format, origin("sensor_init").c_str(), words[0], words[1], words[2], words[3]);
}

void CSensorA1000::check_trigger_input(std::uint16_t unusableControl) {
    std::uint32_t status = 0;
    read_i2c_reg(Reg::TriggerStatus, status);
    m_triggerInputAvailable = (status & kTriggerUnusable) == 0;
    if (!m_triggerInputAvailable) {
        set_i2c_reg_cached(Reg::Control, unusableControl, Force::Yes);
    }
}

void CSensorA1000::write_monochrome_bit() {
    const bool grey = m_colorMode == SensorColorMode::Unknown || m_colorMode == SensorColorMode::Grey;
    set_i2c_reg_masked(Reg::AnalogGain, grey ? kMonochrome : 0, kMonochrome);
}

void CSensorA1000::write_sequencer(std::span<const std::uint16_t> words) {
    constexpr int kProgramStart = 0x8000;
    set_i2c_reg_cached(Reg::SequencerAddress, kProgramStart);
    for (const std::uint16_t word : words) {
        set_i2c_reg_cached(Reg::SequencerData, word);  // the chip moves on by itself
    }
}

}  // namespace ox
