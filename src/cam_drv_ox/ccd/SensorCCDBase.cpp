// The timing program of a CCD board: a flush of the whole CCD, an optional trigger wait, the exposure in whole lines
// plus a remainder of pixel clocks, the charge transfer, the readout of the window line by line, and a jump back to
// the loop start.
#include "cam_drv_ox/ccd/SensorCCDBase.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cam_drv_ox/SensorMath.h"
#include "foundation/Error.h"

namespace ox {
namespace {

// The bits of a timing word beside its count.
struct Word {
    // The wait bits travel in the "last" argument of a line and so reach its closing word. End
    // marks the closing word of a line's final pass.
    static constexpr std::uint32_t WaitLow = 0x8000;
    static constexpr std::uint32_t WaitHigh = 0xC000;
    static constexpr std::uint32_t End = 0x20000;
    static constexpr std::uint32_t Jump = 0x375C0000;
    static constexpr std::uint32_t NoLineStart = 0x20000000;  // cleared in one line-start word of a readout line
    static constexpr std::uint32_t Erase = 0x8000000;
    static constexpr std::uint32_t PixelValid = 0x40000000;
    static constexpr std::uint32_t Exposing = 0x80000000;
    static constexpr std::uint32_t Header = 0x6EC40000;
    static constexpr std::uint32_t Footer = 0x66C40000;
};

// 8191 fills the 13 bits below 0x2000, the bit in which the Extra words of the line forms differ
// from their Base words.
constexpr int kExtraClocks = 8191;
constexpr int kFlushLinesBeyondHeight = 36;
constexpr int kTailLines = 64;
constexpr int kSkipLinesBeyondWindow = 4;
constexpr int kMaxBinningFactor = 16;
// The switch doubles as a bit mask for the blocks and, when it is below -1, as a divisor for the
// transfer words.
constexpr int kOverrideSwitch = 10;  // the timing parameter that switches the override table on
constexpr int kFirstOverride = 11;   // field k comes from parameter kFirstOverride + k
constexpr int kFooterTailWords = 6;  // words of a readout beyond the footer
constexpr std::uint32_t kPlainHeaderLength = 512;
constexpr std::uint8_t kStartOfProgram = 128;  // written to kTimingControl before every build
constexpr std::uint32_t kTimingControl = 0x2002;
constexpr std::uint8_t kControlAtStart = 0x17;
constexpr std::uint8_t kControlAll = 0xFF;
constexpr std::uint8_t kHighSpeedBit = 0x80;
constexpr std::uint8_t kTestAndSpeedMask = 0x86;
constexpr int kBinningSinceFpga = 12;
constexpr int kFullStartSinceFpga = 2;

// Binning control, FpgaDevice::Command
constexpr int kBinColumns = 0x04;
constexpr int kBinBayer = 0x02;
constexpr int kBinAverage = 0x01;
// The factor field holds the binning setting less one, above the four flag bits.
constexpr int kBinFactorShift = 4;
constexpr int kHalvedBinning = 0x04;

// The vertical-transfer words of line form A, and those of them that take the erase bit.
constexpr std::uint32_t kVerticalA[] = {0x27400000, 0x27E00000, 0x27A00000, 0x27B00000,
                                        0x27B00000, 0x27100000, 0x27500000};
constexpr std::uint32_t kVerticalB[] = {0x27800000, 0x27900000, 0x27100000, 0x27300000,
                                        0x27200000, 0x27600000, 0x27400000};
constexpr std::uint32_t kVerticalBClose = 0x27C0000A;

struct FormA {
    static constexpr std::uint32_t Start = 0x37590000;
    static constexpr std::uint32_t Base = 0x37580000;
    static constexpr std::uint32_t Extra = 0x37582000;
    static constexpr std::uint32_t AfterVertical = 0x26580000;
};
struct FormB {
    static constexpr std::uint32_t Start = 0x37C10000;
    static constexpr std::uint32_t Base = 0x37C00000;
    static constexpr std::uint32_t Extra = 0x37C02000;
    static constexpr std::uint32_t Second = 0x37C00003;
    static constexpr std::uint32_t EraseWord = 0x27C0003C;
    static constexpr std::uint32_t Closing = 0x27C00008;
    static constexpr std::uint32_t AfterVertical = 0x26C00000;
    static constexpr std::uint32_t BeforeWindow = 0x27C00001;
    static constexpr std::uint32_t Blocked = 0x80000;  // when B0 is not 0
};
struct FormB2 {
    static constexpr std::uint32_t Start = 0x37C90000;
    static constexpr std::uint32_t Base = 0x37C80000;
    static constexpr std::uint32_t Extra = 0x37C82000;
    static constexpr std::uint32_t Second = 0x37C80003;
    static constexpr std::uint32_t LineStart = 0x17C80000;
    static constexpr std::uint32_t AfterVertical = 0x36C80000;
};
// From this length on, a pixel line of form B2 spends 4 clocks in a word of its own before the
// line start.
constexpr int kSplitLineStartFrom = 11;

constexpr std::uint32_t kAfterReadout[] = {0x26C80002, 0x26C0000A, 0x26C03FFF, 0x26C0000A};
constexpr std::uint32_t kAfterFooter[] = {0x66C60004, 0x26C60000};
constexpr std::uint32_t kHeaderTail[] = {0x6EC60020, 0x2EC60002};

// A word of a transfer sequence: its bits, and a count that the divisor divides.
struct TransferWord {
    std::uint32_t bits;
    int dividend = 0;
};

struct TransferSequence {
    std::uint32_t firstWord;
    int firstClocks;  // added to the exposure's remainder
    std::vector<TransferWord> words;
};

// Copies the parts into one vector, so the result does not depend on the lists that it was made
// from.
std::vector<TransferWord> joined(std::initializer_list<std::initializer_list<TransferWord>> parts) {
    std::vector<TransferWord> words;
    for (const auto& part : parts) {
        words.insert(words.end(), part.begin(), part.end());
    }
    return words;
}

// Picks the word sequence that moves the image into the storage rows. Only Vga, Uxga and Sxga have
// a separate double form; Xga and VgaFastSkip give the same sequence either way.
TransferSequence transferSequence(CcdTransfer transfer, bool doubleTransfer) {
    using W = TransferWord;
    const std::initializer_list<W> vgaShift = {{0x3740000B}, {0x37E0000B}, {0x37A0000B},
                                               {0x37B0000B}, {0x3710000B}, {0x3750000B}};
    const std::initializer_list<W> uxgaShift = {{0x37800011}, {0x37900011}, {0x37100011}, {0x37300011},
                                                {0x37200011}, {0x37600011}, {0x37400011}};
    // The Uxga shift without its first two words, for places where the sequence has already
    // written its own variants of those.
    const std::initializer_list<W> uxgaRest = {{0x37100011}, {0x37300011}, {0x37200011}, {0x37600011}, {0x37400011}};
    const std::initializer_list<W> sxgaShift = {{0x37400038}, {0x37E00038}, {0x37A00038},
                                                {0x37B00038}, {0x37100038}, {0x37500038}};
    switch (transfer) {
        case CcdTransfer::Vga:
            if (doubleTransfer) {
                return {0x37580000, 43,
                        joined({vgaShift,
                                vgaShift,
                                {{0x37480017}, {0x37480000, 827}, {0x35480001}, {0x3558003B}, {0x375800E4}}})};
            }
            return {0x37580000, 43,
                    joined({vgaShift, {{0x37480017}, {0x37480000, 899}, {0x31480001}, {0x3158003B}, {0x375800E4}}})};
        case CcdTransfer::Xga:
            return {0x37580000,
                    44,
                    {{0x37400027},
                     {0x37E00013},
                     {0x37A00027},
                     {0x37B00013},
                     {0x37100013},
                     {0x37500017},
                     {0x37480024},
                     {0x37480000, 1450},
                     {0x31480002},
                     {0x31580000, 100},
                     {0x375800E4}}};
        case CcdTransfer::Uxga:
            if (doubleTransfer) {
                return {0x37C80000, 51,
                        joined({uxgaShift,
                                {{0x37C00011}},
                                uxgaShift,
                                {{0x37C00011}, {0x37800041}, {0x37980257}, {0x35980095}, {0x37980035}},
                                uxgaRest,
                                {{0x37C00011}},
                                uxgaShift,
                                {{0x37C0004D}, {0x37800011}, {0x37900035}, {0x33980095}, {0x37980035}},
                                uxgaRest,
                                {{0x37C00011}},
                                uxgaShift,
                                {{0x37C00011}, {0x37C801F4}}})};
            }
            return {0x37C80000, 51,
                    joined({uxgaShift,
                            {{0x37C00011}, {0x3780003B}, {0x37980000, 895}, {0x31980095}, {0x37980000, 669}},
                            uxgaRest,
                            {{0x37C0004D}, {0x37C806B3}}})};
        case CcdTransfer::VgaFastSkip:
            return {0x37580000,
                    34,
                    {{0x3740000B},
                     {0x37C0000B},
                     {0x3780000B},
                     {0x3790000B},
                     {0x3710000B},
                     {0x3710000B},
                     {0x37180020},
                     {0x37180000, 827},
                     {0x31180000, 124},
                     {0x37180000, 100},
                     {0x3758002F}}};
        case CcdTransfer::Sxga:
            if (doubleTransfer) {
                return {0x37580000, 34,
                        joined({sxgaShift,
                                sxgaShift,
                                {{0x37400000, 827}, {0x33400002}, {0x33500000, 100}, {0x37500038}},
                                sxgaShift,
                                sxgaShift,
                                {{0x37400038}, {0x35400002}, {0x35500000, 100}, {0x37500070}}})};
            }
            return {0x37580000, 34,
                    joined({sxgaShift, {{0x37400000, 827}, {0x31400002}, {0x31500000, 100}, {0x3750002F}}})};
    }
    return {0x37580000, 0, {}};
}

}  // namespace

CSensorCCDBase::CSensorCCDBase(CSensorInterface* services, const CcdStyle& style)
    : CSensorFPGA(services), m_style(style) {}

// ---- Bringing the CCD up

int CSensorCCDBase::sensor_init(SensorColorMode) {
    bring_up_fpga(FpgaType::Automatic);
    // Bring-up starts with the user's front-end timing and the override table both switched off.
    m_timingPars[0] = 0;
    m_timingPars[kOverrideSwitch] = 0;

    const std::uint8_t typeByte = read_fpga_device(FpgaDevice::BoardType);
    m_services.log_message(SensorLogLevel::Debug, "%s: sensor type = 0x%x\n", m_style.initOrigin, typeByte);
    // Only the low four bits name the CCD: a type byte of 0x35 is looked up as code 5.
    const int code = typeByte & 0x0F;
    const auto type = std::ranges::find(ccd_types(), code, &CcdType::code);
    if (type == ccd_types().end()) {
        m_services.log_message(SensorLogLevel::Error, "%s", m_style.illegalTypeLog);
        // The null type is what later calls test: update_timing throws on it, and the property
        // lists stay empty.
        m_ccdTypeIndex = -1;
        m_type = nullptr;
        return -3;
    }
    // Points into the driver's own table, which therefore has to outlive this object.
    m_type = &*type;
    m_ccdTypeIndex = type->typeIndex;
    m_ccdWidth = type->width;
    m_ccdHeight = type->height;
    m_readoutXOffset = type->readoutXOffset;
    m_minClks = type->minClks;
    // The blocks are copied because the timing build writes window and exposure lengths into them.
    // Clearing them first keeps slots of a CCD identified earlier from being taken for this one's.
    m_timingBlocks = {};
    m_hasBlock = {};
    for (const auto& [slot, block] : type->blocks) {
        m_timingBlocks[slot] = block;
        m_hasBlock[slot] = true;
    }
    constexpr int kBorder = 8;
    // The addressable area is 8 columns and rows larger than the CCD's nominal size: a width of
    // 1024 gives 1032, and windows are limited to that.
    m_sensorWidth = m_ccdWidth + kBorder;
    m_sensorHeight = m_ccdHeight + kBorder;
    if (prepare_type() < 0) {
        m_services.log_message(SensorLogLevel::Error, "%s** error: ccd resolution %dx%d not supported yet\n",
                               "oxslibccd: ", m_ccdWidth, m_ccdHeight);
        return -3;
    }

    write_ctrl_register();
    // This write also tells whether the controller answers; any result but 0 ends the bring-up
    // before a program is built.
    const int result = set_ctrl_bits(kControlAll, kControlAtStart);
    m_fpgaVersion = read_fpga_device(FpgaDevice::Version);
    debug("fpga_version=0x%x\n", m_fpgaVersion);
    if (result != 0) {
        m_services.log_message(SensorLogLevel::Error, "CCD Controller NOT found (%d)\n", result);
        return result;
    }
    debug("OXS CCD %dx%d found\n", m_ccdWidth, m_ccdHeight);
    write_standard_footer_template();
    // Comes last because it builds and starts the first timing program, which needs the type, the
    // blocks, the sizes and the FPGA version.
    start_ccd();
    return result;
}

// ---- Clock and generator

int CSensorCCDBase::set_clock(int clock_kHz) {
    // Returns 1 when the clock changed and 0 when it was already set. A clock in neither list,
    // such as 25000 kHz, is logged and replaced by 12000; only a real change flags the update.
    const Lock lock(m_lock);
    if (m_style.clockLog != nullptr) {
        log_as(SensorLogLevel::Debug, m_style.clockLog, m_style.clockOrigin, clock_kHz);
    }
    constexpr int kNormal[] = {6000, 8000, 10000, 12000, 20000, 24000};
    constexpr int kHighSpeed[] = {32000, 40000, 48000};
    constexpr int kFallback_kHz = 12000;
    bool highSpeed = std::ranges::count(kHighSpeed, clock_kHz) != 0;
    if (!highSpeed && std::ranges::count(kNormal, clock_kHz) == 0) {
        log_as(m_style.unknownClockLevel, m_style.unknownClockLog, m_style.clockOrigin, clock_kHz);
        clock_kHz = kFallback_kHz;
        highSpeed = false;
    }
    if (clock_kHz == m_valIclock && highSpeed == m_highSpeed) {
        return 0;
    }
    m_valIclock = clock_kHz;
    m_highSpeed = highSpeed;
    m_needUpdate |= Update::Clock;
    log_as(SensorLogLevel::Debug, m_style.changedClockLog, m_style.clockOrigin, clock_kHz, highSpeed ? 1 : 0);
    return 1;
}

// Gives the column shared by the front-end tables and skipScale. Every clock without a case, 12000
// and 48000 kHz among them, gives 4.
int CSensorCCDBase::clock_index() const {
    switch (m_valIclock) {
        case 40000:
            return 0;
        case 32000:
        case 33000:
            return 1;
        case 24000:
            return 2;
        case 20000:
            return 3;
        default:
            return 4;
    }
}

std::span<const std::uint32_t> CSensorCCDBase::built_program() const {
    // The counter goes on past the end of the table while the copy does not, hence the limit. The
    // span views the member itself, so the next build changes what it shows.
    const Lock lock(m_lock);
    return std::span(m_built).first(static_cast<std::size_t>(std::min(m_builtWords, kTimingTableWords)));
}

// ---- Lines

int CSensorCCDBase::block_clocks(const CcdBlock& block) {
    int clocks = 0;
    for (const int field : block) {
        if (field < 0) {
            break;
        }
        clocks += field + 1;
    }
    return clocks;
}

bool CSensorCCDBase::override_active() const {
    return m_style.overrideTable && m_timingPars[kOverrideSwitch] != 0;
}

int CSensorCCDBase::field(const CcdBlock& block, std::size_t k, int scale, bool useOverride) const {
    // A block takes overrides only when its mask shares a bit with the switch; a switch of -1 has
    // every bit set and so reaches each block with a non-zero mask. Field 2 then comes from
    // parameter 13. The scale applies either way.
    if (useOverride && override_active() && (m_timingPars[kOverrideSwitch] & block[CcdField::Mask]) != 0) {
        return m_timingPars[kFirstOverride + k] * scale;
    }
    return block[k] * scale;
}

void CSensorCCDBase::add(int index, std::uint32_t word) {
    // The position is taken before the word is added, because appending moves the cursor. Words
    // past the table are left out of the copy but still counted, so that the check at the end of
    // the build sees the overflow.
    const int position = index >= 0 ? index : ccdlrf_cursor();
    ccdlrf_add(index, word);
    if (position < kTimingTableWords) {
        m_built[static_cast<std::size_t>(position)] = word;
    }
    m_builtWords = ccdlrf_cursor();
}

// Long runs of clocks are split into words of at most kMaxWordClocks.
void CSensorCCDBase::add_chunks(int clocks, std::uint32_t base, std::uint32_t end, std::uint32_t last) {
    // Each word holds its clocks less one. Only the final chunk gets the end bit, while the bits
    // in last go into every chunk. With no clocks nothing is written, so callers pass the field
    // plus one and always get a closing word.
    while (clocks > 0) {
        const int chunk = std::min(clocks, kMaxWordClocks);
        clocks -= chunk;
        add(kAppend, static_cast<std::uint32_t>(chunk - 1) | base | (clocks == 0 ? (end | last) : last));
    }
}

// first is the number of repetitions less one. The low byte of repeat is the number of vertical
// shifts in the first pass, and its second byte the number of further passes: 0x0102 means two
// passes, with two shifts and then one. all goes into every word, firstGroup into the vertical
// part, and last into the closing word. Scale and override reach only the A forms.
int CSensorCCDBase::ccd_add_line(int index, int first, int repeat, std::uint32_t all, std::uint32_t firstGroup,
                                 std::uint32_t flags, std::uint32_t last, int extra, const CcdBlock& block, int scale,
                                 bool useOverride) {
    switch (m_type->form) {
        case CcdLineForm::A:
        case CcdLineForm::A5:
            add_line_a(first, repeat, all, firstGroup, flags, last, extra, block, scale, useOverride, index);
            break;
        case CcdLineForm::B:
        case CcdLineForm::B2:
            add_line_b(first, repeat, all, firstGroup, flags, last, extra, block, index);
            break;
    }
    return ccd_lrf_fits();
}

void CSensorCCDBase::add_line_a(int first, int repeat, std::uint32_t all, std::uint32_t firstGroup, std::uint32_t flags,
                                std::uint32_t last, int extra, const CcdBlock& block, int scale, bool useOverride,
                                int index) {
    // s follows scale and override, while plain takes the block's own value. The window part of a
    // line uses plain, so an override cannot move the window.
    const auto s = [&](std::size_t k) { return static_cast<std::uint32_t>(field(block, k, scale, useOverride)); };
    const auto plain = [&](int value) { return static_cast<std::uint32_t>(value * scale); };
    const std::uint32_t pixels = flags & Word::PixelValid;
    const int passes = 1 + ((repeat >> 8) & 0xFF);
    // The erase bit goes into the first six vertical words, on the widest CCD only into the fourth to sixth.
    const std::size_t firstErased = m_type->form == CcdLineForm::A5 ? 3 : 0;
    constexpr std::size_t kLastErased = 5;

    add(index, static_cast<std::uint32_t>(first) | all | FormA::Start);
    for (int pass = 0; pass < passes; ++pass) {
        const std::uint32_t end = pass == passes - 1 ? Word::End : 0u;
        add(kAppend, s(0) | all | FormA::Base);
        if (extra > 0) {
            add(kAppend, static_cast<std::uint32_t>(extra) | all | FormA::Extra);
        }
        // The line delay lengthens only lines that deliver pixels; flush, exposure and skip lines
        // keep their length.
        if (pixels != 0 && m_lineDelay > 0) {
            add(kAppend, static_cast<std::uint32_t>(m_lineDelay) | all | FormA::Base);
        }
        std::uint32_t lineStart = s(2) | all | FormA::Base;
        // A pixel line has the bit cleared in exactly this word; the other lines keep it set
        // throughout.
        if (pixels != 0) {
            lineStart &= ~Word::NoLineStart;
        }
        add(kAppend, lineStart);
        add(kAppend, s(3) | all | FormA::Base);
        // Binning shows up here: several shifts in the first pass add that many rows into one
        // readout line.
        const int shifts = pass == 0 ? (repeat & 0xFF) : 1;
        for (int shift = 0; shift < shifts; ++shift) {
            for (std::size_t k = 0; k < std::size(kVerticalA); ++k) {
                const bool erased = pass == 0 && shift == 0 && k >= firstErased && k <= kLastErased;
                add(kAppend, s(CcdField::Vertical + k) | kVerticalA[k] | all | (erased ? firstGroup : 0));
            }
        }
        // Any non-zero flag selects the window layout, but only PixelValid marks pixels. A flag of
        // 1 thus gives a line shaped like a readout line without valid pixels.
        if (flags != 0) {
            add(kAppend, plain(block[11]) | all | FormA::AfterVertical);
            add(kAppend, plain(block[CcdField::BeforeWindow]) | all | FormA::Base);
            add(kAppend, plain(block[CcdField::Long]) | all | pixels | FormA::Base);
            const int after = block[CcdField::AfterWindow];
            // The word is written even when nothing lies right of the window, because it carries
            // the end bit. Lengths 0 and 1 both give a count of 0.
            add(kAppend, (after > 0 ? plain(after - 1) : 0) | all | FormA::Base | end | last);
        } else {
            add(kAppend, s(11) | all | FormA::AfterVertical);
            add(kAppend, s(CcdField::BeforeWindow) | all | FormA::Base);
            add_chunks(block[CcdField::Long] * scale + 1, all | FormA::Base, end, last);
        }
    }
}

// Fields are used as they stand, without scale or override.
void CSensorCCDBase::add_line_b(int first, int repeat, std::uint32_t all, std::uint32_t firstGroup, std::uint32_t flags,
                                std::uint32_t last, int extra, const CcdBlock& block, int index) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(block[k]); };
    const std::uint32_t pixels = flags & Word::PixelValid;
    const int passes = 1 + ((repeat >> 8) & 0xFF);
    const bool second = m_type->form == CcdLineForm::B2;
    // Only form B knows this bit; it then goes into the start word and the horizontal words alike.
    const std::uint32_t blocked = !second && block[0] != 0 ? FormB::Blocked : 0u;
    const std::uint32_t base = (second ? FormB2::Base : FormB::Base) | blocked;

    add(index, static_cast<std::uint32_t>(first) | all | (second ? FormB2::Start : FormB::Start) | blocked);
    for (int pass = 0; pass < passes; ++pass) {
        const std::uint32_t end = pass == passes - 1 ? Word::End : 0u;
        add(kAppend, b(0) | all | base);
        if (extra > 0) {
            add(kAppend, static_cast<std::uint32_t>(extra) | all | (second ? FormB2::Extra : FormB::Extra) | blocked);
        }
        if (pixels != 0 && m_lineDelay > 0) {
            add(kAppend, static_cast<std::uint32_t>(m_lineDelay) | all | base);
        }
        if (second) {
            // The split keeps the total: a field of 11 stands for 12 clocks, written as count 3
            // and count 7, that is 4 + 8 clocks.
            if (pixels != 0 && block[2] >= kSplitLineStartFrom) {
                add(kAppend, all | FormB2::Second);
                add(kAppend, (b(2) - 4) | all | FormB2::LineStart);
            } else {
                add(kAppend, b(2) | all | FormB2::LineStart | (pixels != 0 ? 0u : Word::NoLineStart));
            }
        } else {
            // Form B also splits off 4 clocks, but after the line start. The subtraction is
            // unsigned, so field 2 has to be at least 4.
            std::uint32_t lineStart = (b(2) - 4) | all | base;
            if (pixels != 0) {
                lineStart &= ~Word::NoLineStart;
            }
            add(kAppend, lineStart);
            add(kAppend, all | FormB::Second | blocked);
        }
        const int shifts = pass == 0 ? (repeat & 0xFF) : 1;
        for (int shift = 0; shift < shifts; ++shift) {
            for (std::size_t k = 0; k < std::size(kVerticalB); ++k) {
                add(kAppend, b(3 + k) | kVerticalB[k] | all);
            }
            add(kAppend, kVerticalBClose | all);
        }
        // Here the erase bit has a word of its own after the shifts, where the A forms put it into
        // the vertical words.
        add(kAppend, all | FormB::EraseWord | firstGroup);
        add(kAppend, all | FormB::Closing);
        if (second) {
            add(kAppend, b(11) | all | FormB2::AfterVertical);
            add(kAppend, b(CcdField::BeforeWindow) | all | base);
        } else {
            add(kAppend, b(11) | all | FormB::AfterVertical | blocked);
            add(kAppend, all | FormB::BeforeWindow | blocked);
            // The word before this one has already spent 2 clocks, so both together last as long
            // as the single word of form B2. The field must be at least 2.
            add(kAppend, (b(CcdField::BeforeWindow) - 2) | all | base);
        }
        if (flags != 0) {
            add(kAppend, b(CcdField::Long) | all | pixels | base);
            const int after = block[CcdField::AfterWindow];
            add(kAppend, (after > 0 ? static_cast<std::uint32_t>(after - 1) : 0) | all | base | end | last);
        } else {
            add_chunks(block[CcdField::Long] + 1, all | base, end, last);
        }
    }
}

void CSensorCCDBase::ccd_add_transfer(std::uint32_t all, bool doubleTransfer, int remainderClocks, int divisor) {
    const TransferSequence sequence = transferSequence(m_type->transfer, doubleTransfer);
    const int d = std::max(divisor, 1);
    // The part of the exposure that does not fill a whole line is spent in this first word, on top
    // of the clocks that the sequence itself asks for.
    add(kAppend, static_cast<std::uint32_t>(remainderClocks + sequence.firstClocks) | sequence.firstWord | all);
    for (const TransferWord& word : sequence.words) {
        // Only words with a dividend are shortened by the divisor: 899 with a divisor of 2 becomes
        // 449.
        add(kAppend, word.bits | (word.dividend != 0 ? static_cast<std::uint32_t>(word.dividend / d) : 0) | all);
    }
}

void CSensorCCDBase::ccd_add_jump(int index) {
    add(kAppend, static_cast<std::uint32_t>(index) | Word::Jump);
}

// ---- The program

void CSensorCCDBase::update_timing() {
    // The build follows m_type without testing it and uses the type index for table rows, so an
    // unidentified CCD has to be stopped here.
    if (m_type == nullptr) {
        throw EDriver("The CCD has not been identified", Result::NotInitialised);
    }
    const int result =
        update_timing_par(m_valIexpose, static_cast<int>(m_triggerMode), m_valIleft, m_valItop, m_width, m_height);
    if (result < 0) {
        // The images of the old program would not be the ones asked for.
        throw EDriver("The timing program cannot be built for these settings", Result::UnsupportedParameter);
    }
}

// Works out line times and exposure, programs front end, clock and binning, then appends the words
// in the order in which they run, uploads them and starts the generator. It returns -1 for an
// unknown trigger mode or a program that is too long, in both cases before the upload.
int CSensorCCDBase::update_timing_par(double expose, int triggerMode, int left, int top, int width, int height) {
    const char* name = m_style.origin;
    if (m_style.verboseLogs) {
        debug("%s: x %d y %d w %d h %d\n", name, left, top, width, height);
    }
    // A board may lower the stored clock here, so this has to come before the clock period is
    // derived from it.
    prepare_clock();

    // ---- Setup
    const bool useOverride = override_active();
    // A switch of -4 divides the marked transfer words by 4; -1 and positive values leave them as
    // they are.
    const int divisor = useOverride && m_timingPars[kOverrideSwitch] < -1 ? -m_timingPars[kOverrideSwitch] : 1;
    std::size_t transferSlot = CcdSlot::Transfer;
    // A skip mode counts only if the CCD has a block for it; otherwise the ordinary transfer block
    // is used.
    if (m_timingMode == SensorTimingMode::FastLineSkip && m_hasBlock[CcdSlot::FastSkip]) {
        transferSlot = CcdSlot::FastSkip;
    } else if (m_timingMode == SensorTimingMode::LowSmearLineSkip && m_hasBlock[CcdSlot::LowSmear]) {
        transferSlot = CcdSlot::LowSmear;
    }
    const CcdBlock& blockT = m_timingBlocks[transferSlot];
    const CcdBlock& exposureBlock = m_timingBlocks[CcdSlot::Exposure];
    CcdBlock& longBlock = m_timingBlocks[CcdSlot::LongExposure];
    CcdBlock& readoutBlock = m_timingBlocks[CcdSlot::Readout];
    const CcdBlock& flushBlock = m_timingBlocks[CcdSlot::Flush];

    // Microseconds per pixel clock: 8000 kHz gives 0.125. A clock of 0 gives 0, which linesIn and
    // the remainder below turn into 0 instead of dividing by it.
    const double clk = m_valIclock != 0 ? 1000.0 / m_valIclock : 0.0;
    // block_clocks counts the Unemitted field as its value plus one. An exposure line keeps 3 of
    // those clocks in its length, while the transfer line below keeps none.
    const int hclks = block_clocks(exposureBlock) - (exposureBlock[CcdField::Unemitted] - 2);
    const double htime = clk * hclks;
    const int tclks = block_clocks(blockT) - (blockT[CcdField::Unemitted] + 1);
    const auto linesIn = [&](double time_us, double line_us) {
        return line_us > 0.0 ? truncated(time_us / line_us) : 0;
    };

    // ---- Exposure
    if (m_style.fractionalExposure) {
        expose = std::max(expose - m_minClks * clk, 0.0);
    } else {
        expose = std::max(truncated(expose) - truncated(m_minClks * clk), 0);
    }
    int lines = linesIn(expose, htime);
    // With 8000 kHz and a line of 60 us, 1000 us are 16 lines and 40 us over, which become 320
    // clocks for the transfer's first word.
    const int remainder_us = truncated(expose - lines * htime);
    int remainderClocks = clk > 0.0 ? truncated(remainder_us / clk) : 0;
    const bool longExposure = truncated(expose) > kLongExposure_us;
    // Long exposures stretch the line instead of adding ever more lines. For 4000000 us at 8000
    // kHz the field becomes 2000 / 0.125 = 16000. The other fields add to that, so the line count
    // is worked out again from the real length, and the remainder is dropped.
    if (longExposure) {
        constexpr int kLongLines = 2000;
        longBlock[CcdField::Long] =
            m_style.fractionalExposure
                ? truncated(expose / 2000.0 / clk)
                // whole microseconds a line, as the board counts them
                : truncated((truncated(expose) / kLongLines) / clk);  // NOLINT(bugprone-integer-division)
        const double htimeLong = clk * (block_clocks(longBlock) - (longBlock[CcdField::Unemitted] + 1));
        lines = linesIn(expose, htimeLong);
        remainderClocks = 0;
        debug("CCD: Use long timing table: ht13=%d htime_long=%lf lines=%d\n", longBlock[CcdField::Long], htimeLong,
              lines);
    }
    // Kept because the overlapped mode lowers lines further down and needs the full count for the
    // first frame.
    const int totalLines = lines;
    if (m_style.fractionalExposure) {
        debug(m_style.exposureLog, expose, lines, remainder_us, htime, remainderClocks, m_minClks);
    } else {
        debug(m_style.exposureLog, truncated(expose), lines, remainder_us, htime, remainderClocks, m_minClks);
    }
    write_fpga_byte(kTimingControl, kStartOfProgram);

    // ---- Front end, clock
    program_front_end();
    // Stretches the skipped lines above the window by an amount that depends on the clock, so it
    // must be read after the clock is settled.
    const int scale = m_type->skipScale[static_cast<std::size_t>(clock_index())];
    if (const std::optional<std::uint8_t> code = fpga_clock_code(m_valIclock)) {
        set_ctrl_bits(FpgaControl::ClockMask, *code);
    }

    // ---- Window
    const int maxW = m_sensorWidth;
    const int maxH = m_sensorHeight;
    // The position is limited first and the size then to what is left: on a sensor 1032 wide, left
    // 1000 and width 100 give a width of 32.
    left = std::min(left, maxW);
    top = std::min(top, maxH);
    width = std::min(width, maxW - left);
    height = std::min(height, maxH - top);
    int bitsPerPixel = 8;
    // Receives width and height by address and may change them, so the row count is taken only
    // afterwards.
    m_services.set_capture_pars(&width, &height, &bitsPerPixel);
    const int windowRows = std::max(height, 0);
    // From here on height is the row count less one: 480 rows give windowRows 480 and readLines
    // 479.
    if (height > 0) {
        --height;
    }
    const int readLines = height;
    int capW = width;
    int capX = left;
    int capY = top;
    int readRows = height;
    int vshift = 1;
    int topSkip = m_type->vskip;
    bool doubleTransfer = false;

    // ---- Binning
    if (!m_style.oldFpgaRules || m_fpgaVersion >= kBinningSinceFpga) {
        int binnctrl = 0;
        if (m_valIqvga == ReadoutMode::Halved) {
            vshift = 2;
            binnctrl = kHalvedBinning;
            capW = 2 * width;
            capX = 2 * left;
        } else if (m_valIqvga == ReadoutMode::Binned) {
            const int x = m_valIbinn_x;
            const int y = m_valIbinn_y;
            if (x > 0) {
                if (x > kMaxBinningFactor) {
                    m_services.log_message(SensorLogLevel::Warning, "illegal binning_x = %d\n", x);
                } else {
                    // The setting is the number of extra columns per output pixel. x = 1 reads
                    // twice the width and gives control 5 with averaging; x = 3 reads four times
                    // the width and gives 37.
                    capW = width * (x + 1);
                    binnctrl = ((x - 1) << kBinFactorShift) | kBinColumns;
                    binnctrl |= (m_binningFlags & Binning::Bayer) != 0 ? kBinBayer : 0;
                    binnctrl |= (m_binningFlags & Binning::DropColumns) == 0 ? kBinAverage : 0;
                }
            }
            if (y > 0) {
                readRows = height * (y + 1);
                if (y > kMaxBinningFactor) {
                    m_services.log_message(SensorLogLevel::Warning, "illegal binning_y = %d\n", y);
                } else {
                    vshift = y + 1;
                    const bool bayer = (m_binningFlags & Binning::Bayer) != 0;
                    if (bayer && m_type->variant == 3) {
                        doubleTransfer = true;
                        // Rounds the first row down to a multiple of four, so 10 becomes 8; the
                        // double transfer on these CCDs goes with such a start.
                        capY &= ~3;
                    } else if (bayer && m_type->variant == 5) {
                        doubleTransfer = true;
                        --topSkip;
                        capY &= ~3;
                    } else {
                        doubleTransfer = (m_binningFlags & Binning::DropRows) != 0;
                    }
                }
            }
        }
        debug("binnctrl=0x%x vshift=0x%x w_c=%d h_c=%d\n", binnctrl, vshift, capW, readLines);
        // Written even when it is 0, so that an earlier binning is switched off.
        m_services.i2c_write_byte(FpgaDevice::Command, static_cast<std::uint32_t>(binnctrl));
    }

    // ---- Test pattern and speed
    std::uint8_t control = 0;
    if (m_testMode == TestMode::GreyRamp) {
        control |= FpgaControl::GreyRamp;
    } else if (m_testMode == TestMode::MovingColor) {
        control |= FpgaControl::MovingColor;
    }
    if (m_highSpeed) {
        control |= kHighSpeedBit;
    }
    // The mask covers the test pattern and speed bits together, so those not set in control are
    // cleared.
    set_ctrl_bits(kTestAndSpeedMask, control);
    debug("hclks=%d, htime=%f usec expose=%d\n", hclks, htime, lines);

    // ---- Which rows are erased while they are read. Counts of rows; every row of the window is read.
    std::uint32_t eraseFlag = Word::Erase;
    int rowsErased = windowRows;
    int rowsKept = 0;
    int preExp = 0;
    int yrest = maxH - readRows - capY;
    const bool continuous = triggerMode == static_cast<int>(TriggerMode::Continuous);
    // In overlapped mode the next exposure already runs while the current image is read. The time
    // after the window, tRead, is taken off first; the remaining lines fall on the last window
    // rows, which are then read without erasing. This works only if the exposure is longer than
    // tRead.
    if (!longExposure && m_exposeMode == ExposeMode::Overlapped && continuous) {
        const int tRead = truncated(tclks * clk * yrest + (static_cast<int>(m_footerSize) + kFooterTailWords) * clk);
        if (tRead < expose) {
            expose -= tRead;
            eraseFlag = 0;
            lines = linesIn(expose, htime);
            // With 100 lines left and readLines 479, the last 101 of 480 rows are kept, 379 are
            // erased and no separate exposure lines remain. With 600 lines left, all 480 rows are
            // kept and 121 exposure lines follow.
            const int heightNoErase = std::max(std::min(lines, readLines), 1);
            const int heightErase = std::max(readLines - heightNoErase - 1, 0);
            lines = std::max(lines - heightNoErase, 0);
            // The first frame has no earlier readout to expose in, so these lines are run once
            // before the loop.
            preExp = std::max(totalLines - lines, 0);
            rowsKept = std::min(heightNoErase + 1, windowRows);
            rowsErased = windowRows - rowsKept;
            debug("TRIG Overlapped expose lines =%d ImageHeightNoErase=%d ImageHeightErase=%d, pre_exp=%d\n", lines,
                  heightNoErase, heightErase, preExp);
        } else {
            debug("NOT USING TRIG Overlapped expose lines =%d ImageHeightNoErase=%d ImageHeightErase=%d, pre_exp=%d\n",
                  lines, 0, readLines, 0);
        }
    }
    // Without a shutter nothing is erased and no exposure lines are written; the charge gathers
    // for as long as one loop takes.
    if (m_exposeMode == ExposeMode::NoShutter && continuous) {
        rowsKept = windowRows;
        rowsErased = 0;
        preExp = 0;
        eraseFlag = 0;
        lines = 0;
    }

    // ---- Program start: flush the whole CCD
    int loopStart = 0;
    if (m_style.oldFpgaRules && m_fpgaVersion < kFullStartSinceFpga) {
        add(0, FormA::Base);
    } else {
        // Index 0 restarts the table from its beginning; the lines after it are appended.
        ccd_add_line(0, m_ccdHeight + kFlushLinesBeyondHeight, 1, 0, 0, 0, 0, 0, flushBlock, 1, false);
        ccd_add_line(kAppend, m_ccdHeight + kFlushLinesBeyondHeight, 1, 0, Word::Erase, 0, 0, 0, blockT, 1, false);
        if (preExp > 0) {
            ccd_add_line(kAppend, preExp - 1, 1, 0, 0, 0, 0, 0, exposureBlock, 1, false);
        }
        // The jump at the end comes back here, so the flush and the first frame's exposure run
        // only once.
        loopStart = ccdlrf_cursor();
    }

    // ---- Trigger wait
    if (m_style.verboseLogs) {
        debug("%s: TRIG_MODE = %d\n", name, triggerMode);
    }
    // A wait is a single flush line with the erase bit, so the CCD is kept clear until the trigger
    // comes.
    const auto wait = [&](std::uint32_t last) {
        ccd_add_line(kAppend, 0, 1, 0, Word::Erase, 0, last, 0, flushBlock, 1, false);
    };
    switch (static_cast<TriggerMode>(triggerMode)) {
        case TriggerMode::Continuous:
            if (!useOverride) {
                ccd_add_line(kAppend, 0, 1, 0, eraseFlag, 0, 0, 0, flushBlock, 1, false);
            }
            break;
        case TriggerMode::OnDemand:
        case TriggerMode::OnHighLevel:
            wait(Word::WaitHigh);
            break;
        case TriggerMode::OnLowLevel:
            wait(Word::WaitLow);
            break;
        case TriggerMode::OnFallingEdge:
            // An edge is two waits in a row: first for the level before it, then for the level
            // after it.
            wait(Word::WaitHigh);
            wait(Word::WaitLow);
            break;
        case TriggerMode::OnRisingEdge:
            wait(Word::WaitLow);
            wait(Word::WaitHigh);
            break;
        case TriggerMode::OnHighExpose:
            wait(Word::WaitLow);
            wait(Word::WaitHigh);
            // The exposure lasts as long as the signal stays high: this line is marked as exposing
            // and waits for low. So lines is set to 0, and the delays and exposure lines below are
            // skipped.
            ccd_add_line(kAppend, 0, 1, Word::Exposing, 0, 0, Word::WaitLow, 0, exposureBlock, 1, false);
            lines = 0;
            break;
        default:
            log_as(SensorLogLevel::Warning, m_style.unknownTriggerLog, name, triggerMode);
            return -1;
    }

    // ---- Delays and exposure
    if (static_cast<TriggerMode>(triggerMode) != TriggerMode::OnHighExpose) {
        const int d1 = std::min(linesIn(m_flashDelay_us, htime), kMaxLinesPerBlock);
        if (m_valIframedelay > 0) {
            const int d2 = std::min(linesIn(m_valIframedelay, htime), kMaxLinesPerBlock);
            ccd_add_line(kAppend, d2, 1, 0, eraseFlag, 0, 0, 0, exposureBlock, 1, useOverride);
        }
        if (!useOverride) {
            if (d1 > 0) {
                ccd_add_line(kAppend, d1 - 1, 1, Word::Exposing, eraseFlag, 0, 0, 0, exposureBlock, 1, false);
            }
            ccd_add_line(kAppend, 1, 1, Word::Exposing, eraseFlag, 0, 0, 0, blockT, 1, false);
        }
        debug("%s: expose_lines: %d.\n", name, lines);
        const CcdBlock& lineBlock = longExposure ? longBlock : exposureBlock;
        // One block repeats at most kMaxLinesPerBlock lines, so longer exposures take several
        // blocks, each with its count less one.
        while (lines > 0) {
            const int n = std::min(lines, kMaxLinesPerBlock);
            ccd_add_line(kAppend, n - 1, 1, Word::Exposing, 0, 0, 0, 0, lineBlock, 1, useOverride);
            lines -= n;
            debug("%s: %d, addr_cnt: %d\n.", name, lines, ccdlrf_cursor());
        }
    }
    if (m_style.verboseLogs) {
        debug("%s: After expose before frametrans %i\n", name, ccdlrf_cursor());
    }
    ccd_add_transfer(Word::Exposing, doubleTransfer, remainderClocks, divisor);

    // ---- Readout
    readoutBlock[CcdField::BeforeWindow] = capX + m_readoutXOffset;
    readoutBlock[CcdField::Long] = capW - 1;
    readoutBlock[CcdField::AfterWindow] = maxW - capW - capX;
    if (yrest < 0) {
        m_services.log_message(SensorLogLevel::Error, "%s: warning yrest < 0 \n", name);
        yrest = 0;
    }
    if (m_style.verboseLogs) {
        debug("%s: After frametrans before skip first lines %i\n", name, ccdlrf_cursor());
    }
    // Runs quickly past the rows above the window; this is the only line that uses the
    // clock-dependent scale.
    ccd_add_line(kAppend, capY + topSkip + kSkipLinesBeyondWindow, 1, 0, Word::Erase, 0, 0, 0, blockT, scale,
                 useOverride);
    if (m_style.dummyReadoutLine) {
        // The flag 1 gives this line the layout of a readout line without marking pixels as valid.
        ccd_add_line(kAppend, 0, 1, 0, Word::Erase, 1, 0, 0, readoutBlock, 1, false);
    } else {
        ccd_add_line(kAppend, 0, 1, 0, Word::Erase, 0, 0, 0, useOverride ? blockT : exposureBlock, 1, useOverride);
    }

    const std::uint32_t headerLength = m_footerValue;
    if (headerLength > 0) {
        if (m_style.logsHeaderLength) {
            m_services.log_message(SensorLogLevel::Warning, "%s: m_HeaderLength %i greater than 0 not supported.\n",
                                   name, static_cast<int>(headerLength));
        }
        add(kAppend, (headerLength - 1) | Word::Header);
    }
    if (headerLength != 0 && headerLength != kPlainHeaderLength) {
        for (const std::uint32_t word : kHeaderTail) {
            add(kAppend, word);
        }
    }
    if (m_style.verboseLogs) {
        debug("%s: After skip first lines before visible lines %i\n", name, ccdlrf_cursor());
    }
    // Erased rows come first and kept rows last, because the next exposure may begin only in the
    // later rows. The two counts always add up to windowRows, so the image height does not depend
    // on the exposure mode.
    if (rowsErased > 0) {
        ccd_add_line(kAppend, rowsErased - 1, vshift, 0, Word::Erase, Word::PixelValid, 0, kExtraClocks, readoutBlock,
                     1, useOverride);
    }
    if (rowsKept > 0) {
        ccd_add_line(kAppend, rowsKept - 1, vshift, 0, eraseFlag, Word::PixelValid, 0, kExtraClocks, readoutBlock, 1,
                     useOverride);
    }
    if (m_style.verboseLogs) {
        debug("%s: After visible lines before strange fixes %i\n", name, ccdlrf_cursor());
    }
    for (const std::uint32_t word : kAfterReadout) {
        add(kAppend, word);
    }
    if (m_footerSize > 0) {
        add(kAppend, m_footerSize | Word::Footer);
    }
    for (const std::uint32_t word : kAfterFooter) {
        add(kAppend, word);
    }
    if (m_style.verboseLogs) {
        debug("%s: After strange fixes before rest of array %i\n", name, ccdlrf_cursor());
    }

    // ---- Tail and loop
    int tail = yrest > 0 ? yrest + kTailLines : kTailLines;
    if (m_style.fastCenterTail && m_shutterMode == ShutterMode::FrameShutterWithFastCenterReadout &&
        m_type->vblck > 0) {
        // In the fast centre readout only the rows by which the lower rest exceeds the upper one
        // are added: 300 below and 200 above add 100 to vblck.
        tail = m_type->vblck + std::max(yrest - capY, 0);
    }
    // Uses eraseFlag because in overlapped mode this tail already belongs to the next exposure;
    // its duration was taken off as tRead.
    ccd_add_line(kAppend, tail, 1, 0, eraseFlag, 0, 0, 0, blockT, 1, useOverride);
    if (m_style.verboseLogs) {
        debug("%s: After rest of array before restart %i\n", name, ccdlrf_cursor());
    }
    ccd_add_jump(loopStart);
    debug("%s: addr_cnt: %d\n", name, ccdlrf_cursor());
    // One check at the end is enough, since the cursor goes on counting past the table; a program
    // that is too long is never uploaded.
    if (ccd_lrf_fits() < 0) {
        log_as(SensorLogLevel::Error, m_style.overflowLog, name);
        return -1;
    }
    if (ccdlrf_update(ccdlrf_cursor()) < 0) {
        throw_transfer_failure("the timing table");
    }

    // On demand no outside trigger source is routed, and the flash outputs are set in the same
    // byte.
    const std::uint8_t routing =
        (static_cast<TriggerMode>(triggerMode) == TriggerMode::OnDemand ? 0 : trigger_source_code()) |
        flash_output_bits();
    write_fpga_byte(FpgaAddress::TriggerRouting, routing);
    // The generator is started only when the table and the routing are in place.
    set_ctrl_bits(FpgaControl::Run, FpgaControl::Run);
    m_services.wait_ms(static_cast<unsigned>(std::max(m_reprogDelay_ms, 0)));
    return 0;
}

}  // namespace ox
