/*
 * Turns the cached gain, offset and delay settings into 8-bit register writes to the front end,
 * and fills in the steps that the base class leaves to a board. Bring-up in the base calls
 * prepare_type and then start_ccd, whose update_sensor programs everything once; later changes
 * pass through update_sensor again and run the methods of the flagged groups. The timing group
 * builds the program in the base, which calls back into program_front_end for the delays. The last
 * written delays and the state of the automatic offset are remembered between calls, so a register
 * sequence can be skipped when nothing has changed. The CCD must be identified before timing is
 * built, because its type index selects the delay table.
 */
#include "cam_drv_ox/ccd/SensorCCD.h"

#include <algorithm>

#include "cam_drv_ox/PropertyRows.h"
#include "cam_drv_ox/SensorMath.h"
#include "cam_drv_ox/ccd/CcdTables.h"
#include "foundation/Clamp.h"

namespace ox {
namespace {

// The texts and the flags belong together: with fractionalExposure off the base passes the
// exposure to exposureLog as an int, so that text must begin with %d and not %lf. oldFpgaRules
// makes the base look at the FPGA version before it writes the binning control or starts with the
// full flush.
constexpr CcdStyle kStyle = {
    .origin = "CSensorCCD::update_timing_par",
    .verboseLogs = false,
    .fractionalExposure = false,
    .overrideTable = true,
    .oldFpgaRules = true,
    .fastCenterTail = true,
    .dummyReadoutLine = false,
    .logsHeaderLength = false,
    .exposureLog = "CCD: int=%d exp_line=%d exp_remain_us=%d htime=%lf exp_clks=%d min_clks=%d\n",
    .unknownTriggerLog = "unknown TRIG_MODE = %d\n",
    .overflowLog = "ccd timing ram overflow\n",
    .clockOrigin = "CSensorCCD::set_clock",
    .clockLog = nullptr,
    .unknownClockLog = "WARNING: Unrecognized clock speed(%d MHz)\n",
    .unknownClockLevel = SensorLogLevel::Debug,
    .changedClockLog = "update set_clk clk=%d hs=%d\n",
    .initOrigin = "CSensorCCD::sensor_init",
    .illegalTypeLog = "CSensorCCD::init: illegal m_valItype!\n\n",
};

// The front end's registers.
struct Afe {
    // Gain and Offset are OR-ed with an index, so their low bits must stay clear: gain codes reach
    // registers 4 to 7, and a negative offset turns 16 into 17.
    enum : std::uint32_t {
        Control = 0,
        Gain = 4,  // + bits 8 and 9 of the gain code
        Offset = 16,
        NegativeOffset = 17,
        OffsetClear = 20,
        BlackLevel = 24,
        CalibrationSetup = 28,
        CalibrationRange = 35,
        OffsetManual = 40,
        CalibrationSpeed = 42,
        AdcDelay = 48,
        SampleDelays = 52,  // reset delay + 16 x video-sample delay
        TypeSetup = 58,
    };
};
constexpr std::uint32_t kManualOffsetControl = 96;
constexpr std::uint32_t kCalibrationOn = 128;
// What the automatic black-level calibration runs with.
constexpr std::uint32_t kCalibrationSetupValue = 10;
constexpr std::uint32_t kCalibrationRangeValue = 32;
constexpr int kCalibrationSpeedMask = 15;
constexpr int kBlackLevelMask = 255;
constexpr std::uint32_t kTypeSetupOf1024 = 192;
constexpr int kDefaultCalibrationSpeed = 7;
constexpr int kMaxOffset = 255;
// A code is the gain divided by the step, plus 150 for 0 dB. The top code 1023 therefore stands
// for (1023 - 150) x 0.045 = 39.285 dB.
constexpr double kGainStep_dB = 0.045;
constexpr int kGainCodeAt0dB = 150;
constexpr int kMaxGainCode = 1023;
constexpr int kMaxDelay = 15;
constexpr int kCapabilities = 501;

// ADC, reset and video-sample delay by type index, then by clock index.
using DelayRow = std::array<int, 3>;
// Clock index 0 is 40000 kHz, 1 is 32000 or 33000, 2 is 24000, 3 is 20000 and 4 is the rest. The
// order must match clock_index() and the typeIndex of the CCD table.
constexpr std::array<std::array<DelayRow, 5>, 5> kAdcDelays = {{
    {{{0, 15, 14}, {0, 14, 13}, {0, 4, 0}, {0, 4, 0}, {0, 4, 0}}},
    {{{0, 15, 13}, {0, 9, 12}, {0, 4, 0}, {0, 4, 0}, {0, 4, 0}}},
    {{{0, 5, 10}, {0, 7, 13}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {{{0, 12, 11}, {0, 8, 13}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
    {{{0, 8, 8}, {0, 10, 11}, {0, 3, 0}, {0, 3, 0}, {0, 3, 0}}},
}};

// The widest CCD's gain curve sits that much lower.
constexpr double kCcd1360GainOffset_dB = 2.0;

}  // namespace

CSensorCCD::CSensorCCD(CSensorInterface* services) : CSensorCCDBase(services, kStyle) {}

std::span<const CcdType> CSensorCCD::ccd_types() const {
    return kPlainCcdTypes;
}

int CSensorCCD::reset() {
    const Lock lock(m_lock);
    CSensorCCDBase::reset();
    // -1 lies outside the 0 to 15 that the delay table can yield, so the next update_adc_timing
    // finds a difference and writes both registers again.
    m_adcTimingPar = {-1, -1, -1};
    m_needUpdate = Update::All;
    return 0;
}

int CSensorCCD::get_info(SensorInfo id, std::uint32_t argument) {
    switch (id) {
        case SensorInfo::Type:
        case SensorInfo::IsCcd:
            return 1;
        case SensorInfo::Capabilities:
            return kCapabilities;
        default:
            return CSensorCCDBase::get_info(id, argument);
    }
}

// Runs after the base has set the CCD type and before start_ccd, so the gain offset is in place
// when the first update_gain uses it. A negative result makes sensor_init give up.
int CSensorCCD::prepare_type() {
    m_gainOffset_dB = ccd_type()->code == CcdCode::Ccd1360 ? kCcd1360GainOffset_dB : 0.0;
    if (ccd_type()->code == CcdCode::Ccd1024) {
        return m_services.i2c_write_reg8(FpgaDevice::AnalogFrontEnd, Afe::TypeSetup, kTypeSetupOf1024);
    }
    return 0;
}

void CSensorCCD::start_ccd() {
    m_needUpdate = Update::All;
    update_sensor();
    // update_offset writes this manual-mode sequence only when it leaves automatic calibration. At
    // the first start that has not been active, so the registers have to be put into manual mode
    // here.
    write_front_end(Afe::Control, kManualOffsetControl);
    set_offset(0, kDefaultBlackLevel);
    write_front_end(Afe::OffsetClear, 0);
    write_front_end(Afe::BlackLevel, 0);
    write_front_end(Afe::OffsetManual, 1);
}

void CSensorCCD::write_front_end(std::uint32_t reg, std::uint32_t value) {
    m_services.i2c_access(FpgaDevice::AnalogFrontEnd, reg, static_cast<int>(value), nullptr);
}

// Each row ties an update bit to the method that serves it, and a new kind of update needs a row
// here. The format text is for bits that no row covers.
std::uint32_t CSensorCCD::update_sensor() {
    const Lock lock(m_lock);
    update_digout();
    constexpr UpdateGroup<CSensorCCD> kGroups[] = {
        {Update::Timing, &CSensorCCD::update_timing},
        {Update::Gain, &CSensorCCD::update_gain},
        {Update::Offset, &CSensorCCD::update_offset},
        {Update::ChannelGains, &CSensorCCD::update_channel_gains},
        {Update::BitDepth, &CSensorCCD::update_fpga_mode_bit7},
    };
    return run_ccd_groups(kGroups, "unhandled update bits=0x%08x\n", "CSensorCCD::update_sensor");
}

// The type index must be 0 to 4; update_timing throws before this point while no CCD is known.
// Type index 0 at 32000 kHz has clock index 1 and gets the delays 0, 14 and 13.
void CSensorCCD::program_front_end() {
    const DelayRow& delays =
        kAdcDelays[static_cast<std::size_t>(m_ccdTypeIndex)][static_cast<std::size_t>(clock_index())];
    update_adc_timing(delays[0], delays[1], delays[2]);
    // The properties carry the table's delays, not the ones that calibration words or user
    // parameters made of them in update_adc_timing.
    m_services.setPropI("", entryName(CameraEntry::SensorAdcDelay), delays[0], 0, kMaxDelay, 1);
    m_services.setPropI("", entryName(CameraEntry::SensorSrDelay), delays[1], 0, kMaxDelay, 1);
    m_services.setPropI("", entryName(CameraEntry::SensorSvDelay), delays[2], 0, kMaxDelay, 1);
}

int CSensorCCD::update_adc_timing(int adcDelay, int srDelay, int svDelay) {
    std::array<int, 3> delays{};
    // A non-zero first timing parameter replaces all three delays. Otherwise the calibration words
    // shift only the reset and video-sample delays: 14 with a word of 3 gives 17 and is held at
    // 15, and 4 with -6 becomes 0.
    if (m_timingPars[0] != 0) {
        delays = {m_timingPars[1], m_timingPars[2], m_timingPars[3]};
    } else {
        delays = {adcDelay, clamp<int>(srDelay + m_calibrationWords[0], 0, kMaxDelay),
                  clamp<int>(svDelay + m_calibrationWords[1], 0, kMaxDelay)};
    }
    if (delays == m_adcTimingPar) {
        return 0;
    }
    debug("update adc timing par = %d %d %d\n", delays[0], delays[1], delays[2]);
    m_services.i2c_write_reg8(FpgaDevice::AnalogFrontEnd, Afe::AdcDelay, static_cast<std::uint32_t>(delays[0]));
    // Both delays share one byte, four bits each: reset 15 and video-sample 14 give 15 + 14 x 16 =
    // 239.
    m_services.i2c_write_reg8(FpgaDevice::AnalogFrontEnd, Afe::SampleDelays,
                              static_cast<std::uint32_t>(delays[1] | delays[2] << 4));
    m_adcTimingPar = delays;
    return 0;
}

void CSensorCCD::update_gain() {
    debug("update set_gain=%d\n", truncated(m_valIgain));
    // 9.1 dB is 202 whole steps, so the code is 352: high part 1 and low part 96, which puts 96
    // into register 5. With the 2 dB offset of the widest CCD the same gain gives code 396.
    const int code =
        std::clamp(truncated((m_valIgain + m_gainOffset_dB) / kGainStep_dB) + kGainCodeAt0dB, 0, kMaxGainCode);
    const int high = code >> 8 & 3;
    const int low = code & 0xFF;
    debug("set_gain=%f %d %d\n", m_valIgain, high, low);
    m_services.i2c_write_reg8(FpgaDevice::AnalogFrontEnd, Afe::Gain | static_cast<std::uint32_t>(high),
                              static_cast<std::uint32_t>(low));
}

void CSensorCCD::update_offset() {
    if (m_valIoffset != kAutomaticOffset) {
        // The register takes only a magnitude of 8 bits, and the sign picks the register: -40 goes
        // as 40 to register 17, and +40 as 40 to register 16.
        const int offset = clamp<int>(m_valIoffset, -kMaxOffset, kMaxOffset);
        const int magnitude = offset < 0 ? -offset : offset;
        const int negative = offset < 0 ? 1 : 0;
        debug("update set_offset=%d offs=%d sign=%d\n", offset, magnitude, negative);
        // The mode registers are rewritten only on the change from automatic to manual; a further
        // manual offset costs a single write.
        if (m_aocActive != 0) {
            debug("switch off aoc\n");
            m_aocActive = 0;
            m_valIoffset = offset;
            write_front_end(Afe::Control, kManualOffsetControl);
            write_front_end(Afe::OffsetClear, 0);
            write_front_end(Afe::BlackLevel, 0);
            write_front_end(Afe::OffsetManual, 1);
        }
        m_services.i2c_write_reg8(FpgaDevice::AnalogFrontEnd, Afe::Offset | static_cast<std::uint32_t>(negative),
                                  static_cast<std::uint32_t>(magnitude));
        return;
    }
    // A negative offset control means the default speed 7. Otherwise its low four bits count: 18
    // gives speed 2, written as 2 + 128 = 130.
    const int speed = m_offsetControl >= 0 ? (m_offsetControl & kCalibrationSpeedMask) : kDefaultCalibrationSpeed;
    debug("set autocalibration\n");
    m_aocActive = 1;
    write_front_end(Afe::BlackLevel, static_cast<std::uint32_t>(m_valIoffsetBlLev & kBlackLevelMask));
    write_front_end(Afe::CalibrationSetup, kCalibrationSetupValue);
    write_front_end(Afe::CalibrationRange, kCalibrationRangeValue);
    write_front_end(Afe::CalibrationSpeed, static_cast<std::uint32_t>(speed) | kCalibrationOn);
    // Control leaves manual mode last, when black level, range and speed are already in their
    // registers.
    write_front_end(Afe::Control, 0);
}

std::string CSensorCCD::create_properties(bool unrecommendedClocks, bool color) {
    // The CCD is identified when the camera is first switched on: until then it has no geometry, clocks or modes
    // to offer, and limits made up for it would refuse the values that a camera's stored settings bring.
    if (ccd_type() == nullptr) {
        return {};
    }
    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    const int variant = ccd_type()->variant;
    addCcdLimits(m_services, {.fullWidth = m_sensorWidth,
                              .fullHeight = m_sensorHeight,
                              .minGain_dB = -6.48,
                              .minOffset_pc = -100.0,
                              .pinsBlackLevel = false});
    using namespace rows;
    // Variants 3 and 5 get all binnings; they are also the ones for which the timing program uses
    // a double transfer when it bins Bayer rows.
    addCcdChoices(m_services, {.color = color,
                               .allBinnings = variant == 3 || variant == 5,
                               .digoutTrigger = can_trigger_from_digout(),
                               .plainBoard = true});
    tailor(m_services, {
                           unrecommendedPixelClocks({32000, 40000}).when(variant == 1 && unrecommendedClocks),
                           pixelClocks({32000, 40000}).when(variant == 2 || variant == 3 || variant == 4),
                           modes({SensorTimingMode::LowSmearLineSkip}).when(variant == 2),
                           unrecommendedPixelClocks({48000}).when(variant == 2 || variant == 3 || variant == 5),
                           modes({SensorTimingMode::FastLineSkip}).when(variant == 4),
                       });
    // Must follow tailor, because the text lists the pixel clocks that are offered by then.
    return calibrationDescription(m_services);
}

}  // namespace ox
