/*
 * Models a board whose picture is decided by the FPGA's timing table: readout() walks the table
 * once, adds up clocks, row shifts and trigger waits, and turns the totals into window, exposure,
 * period and trigger. The front end's registers arrive through write() and influence only the
 * gain, which readout() takes from gain(). The board type, fixed at construction, selects the
 * geometry subtracted from the raw counts and the format in which registers are written and
 * understood.
 */
#include "simulator/sensors/Ccd.h"

#include <array>
#include <cmath>

#include "simulator/board/Fpga.h"

namespace ox::sim {
namespace {

// By BoardType::sensorFamily(); the second generation has the same CCDs behind another front end.
struct Fitted {
    uint8_t family;
    CcdGeometry first;
    CcdGeometry second;
};

constexpr Fitted kFitted[] = {
    {0x00, {15, {640, 480}, 15, 9}, {15, {640, 480}, 15, 13}},
    {0x10, {13, {640, 480}, 15, 9}, {13, {640, 480}, 15, 13}},
    {0x20, {14, {1024, 768}, 14, 10}, {14, {1024, 768}, 14, 14}},
    {0x30, {11, {1360, 1024}, 19, 23}, {11, {1360, 1024}, 19, 23}},
    {0x40, {12, {1600, 1200}, 16, 17}, {12, {1600, 1200}, 16, 23}},
};
constexpr int kBorder = 8;  // dark pixels around the active array, read like the others

// A family without an entry gets the first entry's first-generation geometry.
CcdGeometry geometryOf(BoardType type) {
    for (const Fitted& fitted : kFitted) {
        if (fitted.family == type.sensorFamily()) {
            return type.isSecondGeneration() ? fitted.second : fitted.first;
        }
    }
    return kFitted[0].first;
}

// ---- Timing words

constexpr uint32_t kCount = 0x1FFF;
constexpr uint32_t kExposing = 0x80000000;
constexpr uint32_t kPixelValid = 0x40000000;
constexpr uint32_t kWaitBits = 0xC000;
constexpr uint32_t kWaitLow = 0x8000;
constexpr uint32_t kWaitHigh = 0xC000;
constexpr uint32_t kEndOfBlock = 0x20000;
constexpr uint32_t kData = 0x40000;  // header, footer and jump words

// The mask also covers kEndOfBlock and kData, so a word with either of those bits is no block
// header even if bit 16 is set.
bool startsBlock(uint32_t word) {
    return (word & 0x70000) == 0x10000;
}

// A vertical transfer shifts every column one row on; each group of them holds one word of this kind.
bool shiftsRows(uint32_t word) {
    // The mask leaves out kExposing, so a shift counts whether or not the word exposes, but it
    // includes kPixelValid, which must be clear.
    return (word & 0x77F00000) == 0x27400000;
}

// ---- The front ends

uint8_t mirrored(uint8_t byte) {
    // Bit 0 enters first and ends up on top: 0x40 becomes 0x02.
    uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        result = static_cast<uint8_t>(result << 1 | (byte >> bit & 1));
    }
    return result;
}

// First generation: gain registers 4 to 7 hold a 10-bit code, 0.045 dB a step from 0 dB at 150.
constexpr uint16_t kFirstGainRegister = 4;
constexpr double kGainStep_dB = 0.045;
constexpr int kUnityGainCode = 150;

// Second generation: registers of six bits, the gain code across 2 and 3; 9 dB of it is the chip's own.
constexpr uint16_t kSerialGainLow = 2;
constexpr uint16_t kSerialGainHigh = 3;
// Up to this code the gain follows a logarithmic curve, above it a straight line; both give about
// 18.44 dB here, so the two pieces meet without a jump.
constexpr int kLowCurveEnd = 523;
constexpr double kSerialOwnGain_dB = 9.0;

}  // namespace

Ccd::Ccd(BoardType type, const Bench&) : m_serialFrontEnd(type.isSecondGeneration()), m_geometry(geometryOf(type)) {}

uint8_t Ccd::address() const {
    return Fpga::kFrontEndBridge;
}

Size Ccd::arraySize() const {
    return {m_geometry.active.width + kBorder, m_geometry.active.height + kBorder};
}

// Looks up without inserting, because gain() tells an untouched front end by the map being empty.
// Unwritten registers read as 0.
uint16_t Ccd::registerValue(uint16_t number) const {
    const auto found = m_registers.find(number);
    return found == m_registers.end() ? 0 : found->second;
}

void Ccd::write(ByteView bytes) {
    if (bytes.size() < 2) {
        return;
    }
    if (m_serialFrontEnd) {
        // Number and value are mirrored separately, and only the low six bits are kept: the bytes
        // 0x40, 0xA8 put 0x15 into register 2.
        m_registers[mirrored(bytes[0])] = mirrored(bytes[1]) & 0x3F;
    } else {
        // The first byte is the starting register and the number advances with each value: 4, 10,
        // 20 puts 10 into register 4 and 20 into register 5.
        for (size_t i = 1; i < bytes.size(); ++i) {
            m_registers[static_cast<uint16_t>(bytes[0] + i - 1)] = bytes[i];
        }
    }
}

// The bridge takes words only.
void Ccd::read(std::span<uint8_t> bytes) {
    std::ranges::fill(bytes, 0xFF);
}

double Ccd::gain() const {
    double gain_dB = 0;
    if (m_serialFrontEnd) {
        // Six low bits and six high bits: 11 in register 2 and 8 in register 3 make 8 * 64 + 11 =
        // 523.
        const int code = registerValue(kSerialGainLow) | registerValue(kSerialGainHigh) << 6;
        const double chip_dB =
            code <= kLowCurveEnd ? 20 * std::log10((658.0 + code) / (658.0 - code)) - 0.4 : (code - 1) * 0.0354 - 0.04;
        gain_dB = chip_dB - kSerialOwnGain_dB;
    } else {
        int code = 0;
        for (uint16_t reg = kFirstGainRegister; reg < kFirstGainRegister + 4; ++reg) {
            if (m_registers.contains(reg)) {
                // The register's number supplies the top two bits and its value the low eight: 38
                // in register 6 is 2 * 256 + 38 = 550, or 400 * 0.045 = 18 dB. If several are
                // present, the highest number wins.
                code = (reg - kFirstGainRegister) << 8 | registerValue(reg);
            }
        }
        code = m_registers.empty() ? kUnityGainCode : code;
        gain_dB = (code - kUnityGainCode) * kGainStep_dB;
    }
    return std::pow(10.0, gain_dB / 20);
}

// The program as the FPGA runs it: each block repeats its lines, each line shifts as many rows as it has vertical
// transfers, and the lines that carry pixel words make the image.
std::optional<Readout> Ccd::readout(const Fpga& fpga) {
    const double megahertz = fpga.pixelClock_MHz();
    // Clocks elapsed before each word, so that the loop's length can be taken as a difference; the
    // extra last slot holds the total at the jump.
    std::array<double, Fpga::kTimingWords + 1> clocksBefore{};
    double clocks = 0;
    double exposingClocks = 0;
    int repetitions = 1;
    bool inBlock = false;
    int shifts = 0;
    bool blockReads = false;
    int pixelClocks = 0;
    int leadCount = 0;
    int rowsSinceTransfer = 0;
    int firstRow = -1;
    int rowStep = 1;
    int rows = 0;
    std::vector<uint32_t> waits;
    std::optional<size_t> loopStart;

    uint32_t previous = 0;
    for (size_t index = 0; index < Fpga::kTimingWords; ++index) {
        clocksBefore[index] = clocks;
        const uint32_t word = fpga.timingWord(index).bits;
        // The jump ends the walk; its count is the index at which the program resumes.
        if (fpga.timingWord(index).isJump()) {
            loopStart = word & kCount;
            clocksBefore[Fpga::kTimingWords] = clocks;
            break;
        }
        if (startsBlock(word)) {
            // Counts are stored less one. The header adds no clocks and skips the update of
            // previous, so the lead count of a block that opens with a pixel word comes from the
            // word before the header.
            repetitions = static_cast<int>(word & kCount) + 1;
            inBlock = true;
            shifts = 0;
            blockReads = false;
            continue;
        }
        const int times = inBlock ? repetitions : 1;
        const double wordClocks = static_cast<double>(word & kCount) + 1;
        // A word with count 99 in a block repeated 1024 times adds 100 * 1024 = 102400 clocks.
        clocks += times * wordClocks;
        if ((word & kExposing) != 0) {
            exposingClocks += times * wordClocks;
            // Exposure restarts the row count, so it holds only the rows shifted since the last
            // exposing word.
            rowsSinceTransfer = 0;
        }
        if ((word & kWaitBits) != 0 && (word & kPixelValid) == 0) {
            waits.push_back(word & kWaitBits);
        }
        if (inBlock && shiftsRows(word)) {
            ++shifts;
        }
        // Only the first pixel word of a block is measured; the word before it sets where the
        // window begins.
        if (inBlock && (word & kPixelValid) != 0 && (word & kData) == 0 && !blockReads) {
            blockReads = true;
            pixelClocks = static_cast<int>(word & kCount) + 1;
            leadCount = static_cast<int>(previous & kCount);
        }
        if (inBlock && (word & kEndOfBlock) != 0) {
            inBlock = false;
            if (blockReads) {
                // The first block that reads pixels fixes the first row and the step; later ones
                // only add lines. Blocks before it just move rows: 4 repetitions of 2 transfers
                // skip 8.
                if (rows == 0) {
                    firstRow = rowsSinceTransfer;
                    rowStep = std::max(shifts, 1);
                }
                rows += repetitions;
            } else if (rows == 0) {
                rowsSinceTransfer += repetitions * shifts;
            }
        }
        previous = word;
    }
    // Without a jump, an image line or a running clock there is no frame to describe, and the
    // divisions below need the clock.
    if (!loopStart || *loopStart > Fpga::kTimingWords || rows == 0 || megahertz == 0) {
        return std::nullopt;
    }

    const int step = fpga.clocksPerPixel();
    Readout readout;
    // Subtracting the geometry makes both starts relative to the active array: with 15 hidden
    // rows, 115 shifted rows give row 100. A pixel word of 1280 clocks at 2 clocks per pixel gives
    // 640 columns.
    readout.columns = {.start = leadCount - m_geometry.leadClocks, .size = pixelClocks / step, .step = step};
    readout.rows = {.start = firstRow - m_geometry.hiddenRows, .size = rows, .step = rowStep};
    readout.exposure_us = exposingClocks / megahertz;
    // Words ahead of the jump's target run once, so they are left out of the period.
    readout.period_us = (clocksBefore[Fpga::kTimingWords] - clocksBefore[*loopStart]) / megahertz;
    readout.gain = gain();
    // One wait means the program holds for a level. Two or more mean it watches a change, and the
    // first tells which: waiting for high first makes it a falling edge.
    if (waits == std::vector<uint32_t>{kWaitHigh}) {
        readout.trigger = Trigger::HighLevel;
    } else if (waits == std::vector<uint32_t>{kWaitLow}) {
        readout.trigger = Trigger::LowLevel;
    } else if (waits.size() >= 2) {
        readout.trigger = waits[0] == kWaitHigh ? Trigger::FallingEdge : Trigger::RisingEdge;
    }
    return readout;
}

}  // namespace ox::sim
