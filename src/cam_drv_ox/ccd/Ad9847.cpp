/*
 * Turns the wanted settings of a CCD front end into register values and sends each one as a 16-bit
 * serial word. The base class setters only store a value and mark its group in m_update_flags;
 * update_chip then writes the registers of the marked groups and clears the marks. init_chip runs
 * the start sequence and afterwards sends the whole stored state, whatever was marked before. Each
 * register write passes through write_reg, which splits 10-bit values, and write_reg8, which
 * records the value and brings the bits into the chip's order.
 */
#include "cam_drv_ox/ccd/Ad9847.h"

#include <algorithm>
#include <cmath>

#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

constexpr std::uint32_t kLogDetail = 1;
constexpr std::uint32_t kLogWarning = 2;
constexpr std::uint32_t kLogError = 3;

// A register code with this bit holds a 10-bit value across two registers.
constexpr std::uint32_t kTwoRegisters = 0x10000;
// A register takes six bits, so a 10-bit value puts its low six bits in the first register and the
// other four in the next.
constexpr std::uint32_t kRegisterBits = 6;
constexpr std::uint32_t kRegisterMask = (1u << kRegisterBits) - 1;

// The low byte of a code is the register number; write_reg strips the kTwoRegisters flag before it
// sends anything.
struct Reg {
    enum : std::uint32_t {
        OffsetMode = kTwoRegisters | 0,
        Gain = kTwoRegisters | 2,
        Offset = kTwoRegisters | 4,
        PixelMode = 6,
        Reset = 38,
        Operation = 32,
        Clamp = 15,
        Configuration = 25,
        DoutPosition = 27,
        Sync = 29,
        Standby = 22,
        Option166 = 166,
        H1Rising = 230,
        H1Falling = 231,
        H1Drive = 232,
        H2Drive = 233,
        H3Drive = 234,
        H4Drive = 235,
        RgRising = 237,
        RgFalling = 238,
        RgDrive = 239,
        SrPosition = 240,
        SvPosition = 241,
    };
};

constexpr std::uint32_t kAutomaticOffsetOff = 4;  // Reg::OffsetMode while the offset is manual
constexpr double kChipGainOffset_dB = 9.0;
constexpr double kMaxChipGain_dB = 36.0;
// Below this the gain follows the low curve, above it the straight line; both meet at code 523.
constexpr double kGainSwitch_dB = 18.44;
constexpr std::uint32_t kLastLowGainCode = 523;
// 16 is the first code at which the low curve lies above 0 dB, so a search for a positive gain
// loses nothing by starting there.
constexpr std::uint32_t kFirstLowGainSearch = 16;
constexpr double kHighGainStep_dB = 0.0354;
constexpr double kHighGainBias_dB = 0.04;
constexpr std::uint32_t kMaxGainCode = 1023;
constexpr int kMaxOffset = 256;

// Mirrors the eight bits: 0x26 becomes 0x64, and 0x01 becomes 0x80.
std::uint8_t reversed(std::uint8_t byte) {
    std::uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        result = static_cast<std::uint8_t>(result << 1 | ((byte >> bit) & 1));
    }
    return result;
}

// The denominator reaches zero at code 658; the search stops at 523 and stays clear of it.
double lowGainCurve(std::uint32_t code) {
    return 20.0 * std::log10((658.0 + code) / (658.0 - code)) - 0.4;
}

}  // namespace

// ---- The wanted state

CAdCcdAfe::CAdCcdAfe(CAfeSpiInterface* spi) : m_spi(spi) {
    // The members already hold these defaults, so without the forced update store would find
    // nothing changed and mark nothing. With it, all eight groups are pending when the constructor
    // ends.
    m_force_update = 1;
    set_gain(0.0);
    set_offset(0.0);
    set_offset_mode(kManualOffset);
    for (std::uint32_t index = 0; index < kAuxValueCount; ++index) {
        set_aux_value(0.0, index);
    }
    set_pixel_mode(1);
    set_sr_pos(0);
    set_sv_pos(0);
    set_aux_pos(0);
    set_rg_pos(0, 0);
    set_h1_pos(0, 0);
    set_dout_pos(0);
    set_rg_drv(0);
    set_h1234_drv(0);
    set_aux_word(384);
    m_force_update = 0;
}

// A mark stays until update_chip clears it. A gain that goes from 0 to 3 and back to 0 in between
// is therefore still written once.
template <class Value>
int CAdCcdAfe::store(Value& member, Value value, std::uint32_t group) {
    if (member == value && m_force_update == 0) {
        return 0;
    }
    member = value;
    m_update_flags |= group;
    return 1;
}

int CAdCcdAfe::set_gain(double gain_dB) {
    return store(m_gain_dB, gain_dB, Group::Gain);
}

int CAdCcdAfe::set_offset(double offset) {
    return store(m_offset, offset, Group::Offset);
}

int CAdCcdAfe::set_offset_mode(std::uint32_t mode) {
    return store(m_offset_mode, mode, Group::OffsetMode);
}

int CAdCcdAfe::set_aux_value(double value, std::uint32_t index) {
    return index < kAuxValueCount ? store(m_aux_values[index], value, Group::AuxValues) : 0;
}

int CAdCcdAfe::set_pixel_mode(std::uint32_t mode) {
    return store(m_pixel_mode, mode, Group::PixelMode);
}

int CAdCcdAfe::set_sr_pos(std::uint32_t position) {
    return store(m_sr_pos, position, Group::Edges);
}

int CAdCcdAfe::set_sv_pos(std::uint32_t position) {
    return store(m_sv_pos, position, Group::Edges);
}

int CAdCcdAfe::set_aux_pos(std::uint32_t position) {
    return store(m_aux_pos, position, Group::Edges);
}

// The single | makes both stores run; with || a changed rising edge would keep the falling edge
// from being stored. The same holds for set_h1_pos.
int CAdCcdAfe::set_rg_pos(std::uint32_t rising, std::uint32_t falling) {
    return store(m_rg_ris_pos, rising, Group::Edges) | store(m_rg_fal_pos, falling, Group::Edges);
}

int CAdCcdAfe::set_rg_drv(std::uint32_t strength) {
    return store(m_rg_drv, strength, Group::Drives);
}

int CAdCcdAfe::set_h1_pos(std::uint32_t rising, std::uint32_t falling) {
    return store(m_h1_ris_pos, rising, Group::Edges) | store(m_h1_fal_pos, falling, Group::Edges);
}

int CAdCcdAfe::set_h1234_drv(std::uint32_t strength) {
    return store(m_h1234_drv, strength, Group::Drives);
}

int CAdCcdAfe::set_dout_pos(std::uint32_t position) {
    return store(m_dout_pos, position, Group::Edges);
}

int CAdCcdAfe::set_aux_word(std::uint32_t word) {
    return store(m_aux_word, word, Group::AuxWord);
}

// ---- The chip

CAd9847::CAd9847(CAfeSpiInterface* spi, bool reg166Option) : CAdCcdAfe(spi), m_reg166_option(reg166Option) {
    m_reg_shadow.fill(0xFFFFFFFF);
}

template <class... Values>
void CAd9847::log(std::uint32_t level, const char* format, Values... values) const {
    // Without an interface the messages are dropped, so gain_code works on a model that has none.
    // write_reg8 has no such check and needs a valid m_spi.
    if (m_spi != nullptr) {
        m_spi->afe_log(level, format, values...);
    }
}

// The register number fills the low byte of the word and the value the high byte. Register 38 with
// value 1 becomes 0x8064. The shadow is set before the send and keeps the value as it was passed,
// while the chip gets only its low six bits.
std::uint32_t CAd9847::write_reg8(std::uint32_t reg, std::uint32_t value) {
    m_reg_shadow[reg & 0xFF] = value;
    // The chip takes both bytes least significant bit first.
    const std::uint32_t word = reversed(static_cast<std::uint8_t>(reg)) |
                               static_cast<std::uint32_t>(reversed(static_cast<std::uint8_t>(value & kRegisterMask)))
                                   << 8;
    return m_spi->spi_write(word);
}

// For gain code 1019 the first register gets 59 and the next one 15. The status joins both
// transfers, so it is 0 only if both succeeded.
std::uint32_t CAd9847::write_reg(std::uint32_t code, std::uint32_t value) {
    const std::uint32_t reg = code & 0xFF;
    std::uint32_t status = write_reg8(reg, value);
    if ((code & kTwoRegisters) != 0) {
        status |= write_reg8(reg + 1, value >> kRegisterBits);
    }
    return status;
}

// The 48 positions form four quadrants of 12 steps, but the register counts 16 per quadrant, so
// each quadrant adds another 4. Position 13 becomes 17, which is quadrant 1, step 1; position 47
// becomes 59, quadrant 3, step 11. The range is not checked here, so callers have to stay within 0
// to 47.
std::uint32_t CAd9847::edge_code(std::uint32_t position) {
    const auto p = static_cast<std::int32_t>(position);
    if (p <= 11) {
        return position;
    }
    if (p <= 23) {
        return position + 4;
    }
    if (p <= 35) {
        return position + 8;
    }
    return position + 12;
}

// Finds the smallest code whose curve reaches the gain, by counting upwards. A chip gain of 9 dB
// gives 325, because code 324 still lies at about 8.97 dB. A gain of 0 starts at code 0 and climbs
// to 16.
std::uint32_t CAd9847::calc_low_gain_code(double gain_dB) const {
    constexpr const char* kOrigin = "CAd9847::calc_low_gain_code";
    if (gain_dB < 0.0 || gain_dB >= kGainSwitch_dB) {
        log(kLogError, "%s: gain_dB %lf greater gain_switch_const %lf\n", kOrigin, gain_dB, kGainSwitch_dB);
        return 0;
    }
    std::uint32_t code = gain_dB > 0.0 ? kFirstLowGainSearch : 0;
    while (code < kLastLowGainCode && lowGainCurve(code) < gain_dB) {
        ++code;
    }
    log(kLogDetail, "%s: gain_dB %f calc_gain %f gaincode %i \n", kOrigin, gain_dB, lowGainCurve(code),
        static_cast<int>(code));
    return code;
}

// Requests from -9 to 27 dB map to chip gains from 0 to 36 dB. A request of 10 dB gives 19 dB on
// the chip, which lies on the straight line: 19.04 / 0.0354 is about 537.9, so the code is 538.
std::uint32_t CAd9847::gain_code(double gain_dB) const {
    const double g = std::clamp(gain_dB + kChipGainOffset_dB, 0.0, kMaxChipGain_dB);
    const std::uint32_t code =
        g < kGainSwitch_dB ? calc_low_gain_code(g)
                           : static_cast<std::uint32_t>(truncated((g + kHighGainBias_dB) / kHighGainStep_dB) + 1);
    return std::min(code, kMaxGainCode);
}

std::uint32_t CAd9847::update_chip() {
    constexpr const char* kOrigin = "CAd9847::update_chip";
    if (m_update_flags == 0) {
        return 1;
    }
    m_processed_flags = 0;
    // Answers whether a group is marked and at the same time notes it as processed, so a call is
    // needed even for a group that has nothing to write.
    const auto due = [this](std::uint32_t group) {
        if ((m_update_flags & group) == 0) {
            return false;
        }
        m_processed_flags |= group;
        return true;
    };

    if (due(Group::Gain)) {
        const std::uint32_t code = gain_code(m_gain_dB);
        // Repeats the clamp of gain_code only to choose the log text; it has to stay in step with
        // that function.
        if (std::clamp(m_gain_dB + kChipGainOffset_dB, 0.0, kMaxChipGain_dB) < kGainSwitch_dB) {
            log(kLogDetail, "%s: Low gain gaincode %i smaller %i\n", kOrigin, static_cast<int>(code),
                static_cast<int>(kLastLowGainCode));
        } else {
            log(kLogDetail, "%s: High gain gaincode %i greater %i\n", kOrigin, static_cast<int>(code),
                static_cast<int>(kLastLowGainCode));
        }
        write_reg(Reg::Gain, code);
    }
    // No register is written for these values, nor for the auxiliary word below. The calls just
    // clear the marks, which would otherwise raise the warning at the end.
    due(Group::AuxValues);
    if (due(Group::PixelMode)) {
        log(kLogDetail, "%s: m_pixel_mode %i\n", kOrigin, static_cast<int>(m_pixel_mode));
        write_reg(Reg::PixelMode, 0);  // every pixel mode runs the same way
    }
    if (due(Group::Offset)) {
        log(kLogDetail, "%s: m_offset %f\n", kOrigin, m_offset);
        // Negative offsets are sent as 0 and large ones as 256, which is split into 0 and 4.
        write_reg(Reg::Offset, static_cast<std::uint32_t>(std::clamp(truncated(m_offset), 0, kMaxOffset)));
    }
    if (due(Group::OffsetMode)) {
        log(kLogDetail, "%s: m_offset_mode %i\n", kOrigin, static_cast<int>(m_offset_mode));
        write_reg(Reg::OffsetMode, m_offset_mode == kManualOffset ? kAutomaticOffsetOff : 0);
    }
    if (due(Group::Edges)) {
        log(kLogDetail,
            "%s: m_h1_ris_pos %i m_h1_fal_pos %i m_rg_ris_pos %i m_rg_fal_pos %i m_sr_pos %i m_sv_pos %i m_dout_pos "
            "%i\n",
            kOrigin, static_cast<int>(m_h1_ris_pos), static_cast<int>(m_h1_fal_pos), static_cast<int>(m_rg_ris_pos),
            static_cast<int>(m_rg_fal_pos), static_cast<int>(m_sr_pos), static_cast<int>(m_sv_pos),
            static_cast<int>(m_dout_pos));
        // m_aux_pos shares this group but has no register here; changing it sends these seven
        // edges again.
        const std::pair<std::uint32_t, std::uint32_t> edges[] = {
            {Reg::H1Rising, m_h1_ris_pos},   {Reg::H1Falling, m_h1_fal_pos}, {Reg::RgRising, m_rg_ris_pos},
            {Reg::RgFalling, m_rg_fal_pos},  {Reg::SrPosition, m_sr_pos},    {Reg::SvPosition, m_sv_pos},
            {Reg::DoutPosition, m_dout_pos},
        };
        for (const auto& [reg, position] : edges) {
            write_reg(reg, edge_code(position));
        }
    }
    if (due(Group::Drives)) {
        log(kLogDetail, "%s: m_h1234_drv %i m_rg_drv %i\n", kOrigin, static_cast<int>(m_h1234_drv),
            static_cast<int>(m_rg_drv));
        for (const std::uint32_t reg : {Reg::H1Drive, Reg::H2Drive, Reg::H3Drive, Reg::H4Drive}) {
            write_reg(reg, m_h1234_drv);
        }
        write_reg(Reg::RgDrive, m_rg_drv);
    }
    due(Group::AuxWord);

    // The marks are cleared without a look at the transfer status, so the 0 returned below means
    // that groups were handled, not that the chip received them.
    m_update_flags &= ~m_processed_flags;
    if (m_update_flags != 0) {
        log(kLogWarning, "%s: Not all update flags processed: 0x%08x. Please check why!!\n", kOrigin, m_update_flags);
    }
    return 0;
}

std::uint32_t CAd9847::init_chip() {
    // The order matters: Reset goes to 0 and back to 1 before the other registers are set, and
    // Configuration is 1 only while Sync, Option166 and Standby are written.
    const std::pair<std::uint32_t, std::uint32_t> sequence[] = {
        {Reg::Reset, 0},
        {Reg::Reset, 1},
        {Reg::Operation, 53},
        {Reg::Clamp, 4},
        {Reg::Configuration, 1},
        {Reg::Sync, 1},
        {Reg::Option166, m_reg166_option ? 1u : 0u},
        {Reg::Standby, 1},
        {Reg::Configuration, 0},
    };
    for (const auto& [reg, value] : sequence) {
        write_reg(reg, value);
    }
    // Marking every group sends the stored settings again even if an earlier update had cleared
    // their marks. It also means that update_chip finds work and returns 0.
    m_update_flags = Group::All;
    const std::uint32_t result = update_chip();
    m_update_flags = 0;
    return result;
}

// Mode 0 repeats part of the start sequence and mode 1 only writes 0 to Reset. Neither sends the
// stored settings again; init_chip does that. Other modes send nothing and return 0xFFFFFFFF.
std::uint32_t CAd9847::set_operation_mode(std::uint32_t mode) {
    if (mode == 0) {
        write_reg(Reg::Reset, 1);
        write_reg(Reg::Operation, 53);
        write_reg(Reg::Clamp, 4);
        return 0;
    }
    if (mode == 1) {
        write_reg(Reg::Reset, 0);
        return 0;
    }
    return 0xFFFFFFFF;
}

}  // namespace ox
