/*
 * Emulates the registers and latched memory of an FPGA and translates their raw bytes into clock,
 * trigger, footer and processing settings. Bytes go to a register by I2C address, or through a
 * page and offset pointer into 64 KiB of memory. The settings are decoded afresh at each query, so
 * no copy has to be kept in step with the bytes. Some commands consist of two successive writes,
 * which makes a register's previous value part of the state. Voltages, frequencies and RAM test
 * outcome are read from the Bench at the time of the query.
 */
#include "simulator/board/Fpga.h"

#include <algorithm>

namespace ox::sim {
namespace {

// An address with two names means one thing when written and another when read.
enum Register : uint8_t {
    kCounter = 46,
    kLatchedData = 48,
    kLatchedOffset = 50,
    kLatchedPage = 52,
    kRamTestStatus = 52,
    kControl = 54,
    kCommand = 56,
    kRamTestErrors = 56,
    kOutputs = 58,
    kInputs = 58,
    kHrtcMode = 60,
    kHardwareInformation = 60,
    kVersion = 62,
};

// Addresses in the latched memory, page in the high byte and offset in the low one: page 0x20 with
// offset 0x06 is kMode.
enum Latched : uint16_t {
    kTriggerRouting = 0x2001,
    kSensorMode = 0x2003,
    kInputThreshold = 0x2004,
    kMode = 0x2006,
    kChannelGains = 0x2008,
    kFooterTemplate = 0x8000,
    kHrtcProgram = 0xA000,
    kLookUpTables = 0xC000,
};

constexpr size_t kLookUpTableStride = 0x800;

enum ControlBits : uint8_t { kRun = 0x01, kGreyRamp = 0x02, kMovingColour = 0x04, kClockCode = 0xF8 };
enum ModeBits : uint8_t { kLookUp = 0x02, kLookUpByColour = 0x04, kTenBits = 0x80 };
// The two RAM test values are compared with the whole byte, whereas kBinColumns is tested as a
// single bit.
enum CommandBits : uint8_t { kRamTestArm = 3, kRamTestGo = 8, kBinColumns = 0x04 };
enum CounterBits : uint8_t { kChannel = 0x03, kHighByte = 0x10, kLongGate = 0x40, kStart = 0x80 };

// The trigger routing: bits 2 and 3 choose among the outputs if bit 0 is set, else among these.
constexpr uint8_t kRouteFromOutput = 0x01;
// The order matters: the values are those of the two-bit field, and the inputs' routes are used as
// their indices.
enum Route { kRouteSoftware, kRouteInput0, kRouteInput1, kRouteHrtc };

constexpr uint8_t kRamTestFinished = 0xF0;
constexpr uint8_t kHighThreshold = 255;
constexpr double kLowThresholdVolts = 2.0;
constexpr double kHighThresholdVolts = 10.0;

struct Clock {
    uint8_t code;
    double megahertz;
};

// Found by the control register's bits under kClockCode. Code 0x00 is a valid entry, so an FPGA
// whose control register was not written yet runs at 24 MHz.
constexpr Clock kClocks[] = {{0x30, 6},  {0x20, 8},  {0x50, 10}, {0x10, 12}, {0x40, 20},
                             {0x00, 24}, {0x88, 27}, {0xC8, 32}, {0xC0, 40}, {0x80, 48}};

}  // namespace

// The memory spans the whole range of a 16-bit address, so a single byte lookup needs no bounds
// check. Gains start at unity because zeroed memory would mean a gain of 0.
Fpga::Fpga(const Bench& bench, BoardType type, uint8_t sensorTypeBits)
    : m_bench(bench), m_type(type), m_sensorTypeBits(sensorTypeBits), m_memory(0x10000) {
    for (size_t channel = 0; channel < kChannels; ++channel) {
        putLittleEndian(m_memory, kChannelGains + 2 * channel, 2, kUnityGain);
    }
}

bool Fpga::answersAt(uint8_t address) const {
    return (address >= kLatchedData && address <= kVersion) || (address == kCounter && m_type.hasInputCounter());
}

void Fpga::write(uint8_t address, ByteView bytes) {
    for (const uint8_t byte : bytes) {
        // Must come before the byte is stored: writeRegister compares the new value with the
        // previous one through lastWritten.
        writeRegister(address, byte);
        m_registers[address / 2] = byte;
    }
}

void Fpga::read(uint8_t address, std::span<uint8_t> bytes) {
    std::ranges::generate(bytes, [&] { return readRegister(address); });
}

void Fpga::writeRegister(uint8_t address, uint8_t value) {
    if (address == kLatchedData) {
        nextLatchedByte() = value;
    } else if (address == kLatchedOffset) {
        m_offset = value;
    } else if (address == kLatchedPage) {
        // The test starts when 8 directly follows 3 in this register; another value in between
        // breaks the sequence.
        m_page = value;
    } else if (address == kCommand && value == kRamTestGo && lastWritten(kCommand) == kRamTestArm) {
        m_ramTestStarted = true;
    } else if (address == kHrtcMode) {
        m_hrtc.setRunning(value != 0);
    } else if (address == kCounter && (value & kStart) != 0) {
        // Counting takes two writes: one with kStart set clears the result, the next with it clear
        // measures, using the channel and gate bits of that second byte.
        m_counterResult = 0;
    } else if (address == kCounter && (lastWritten(kCounter) & kStart) != 0) {
        startCounter(value);
    }
}

uint8_t Fpga::readRegister(uint8_t address) {
    const bool ramTested = m_ramTestStarted && m_bench.ramTestFinishes;
    switch (address) {
        case kCounter:
            // The result has 16 bits but a read gives 8, so kHighByte in the last command selects
            // the half.
            return static_cast<uint8_t>(m_counterResult >> ((lastWritten(kCounter) & kHighByte) != 0 ? 8 : 0));
        case kLatchedData:
            return nextLatchedByte();
        case kRamTestStatus:
            return ramTested ? kRamTestFinished : 0;
        case kRamTestErrors:
            return ramTested ? m_bench.ramErrors : 0;
        case kInputs:
            return inputPins();
        case kHardwareInformation:
            return ramInformation() | m_sensorTypeBits;
        case kVersion:
            return m_bench.fpgaVersion;
        default:
            return lastWritten(address);
    }
}

// The pointer wraps inside its page.
uint8_t& Fpga::nextLatchedByte() {
    // Reads and writes share this pointer and both advance it. The offset has 8 bits, so in page
    // 0x20 the byte after 0x20FF is 0x2000, and the page stays as it is.
    return m_memory[m_page << 8 | m_offset++];
}

uint32_t Fpga::wordAt(uint16_t address) const {
    // Rounds down to a multiple of 4, so 0x8006 yields the word at 0x8004.
    return littleEndian(m_memory, address & ~3U, 4);
}

// The whole range must fit below 0x10000, as the address is neither wrapped nor checked here.
template <size_t Count>
std::array<uint32_t, Count> Fpga::wordsAt(uint16_t address) const {
    std::array<uint32_t, Count> words;
    for (size_t i = 0; i < Count; ++i) {
        words[i] = littleEndian(m_memory, address + 4 * i, 4);
    }
    return words;
}

uint8_t Fpga::ramInformation() const {
    if (m_type.isSecondGeneration() || m_type.isSecondBoardLevel()) {
        return 0x80;
    }
    return m_type.isFirstBoardLevel() ? 0x20 : 0x00;
}

// The gate is over as soon as it opens.
void Fpga::startCounter(uint8_t command) {
    const int channel = command & kChannel;
    // With comparators two channels belong to one input: 0 and 1 to input 0, 2 and 3 to input 1.
    const int input = m_type.hasComparators() ? channel / 2 : channel;
    const double gatesPerSecond = (command & kLongGate) != 0 ? 10 : 100;
    // At 5000 Hz the long gate counts 5000 / 10 = 500, and the result is 500 << 1 | 1 = 1001. The
    // limit of 32767 keeps the shifted count within 16 bits.
    const auto count = static_cast<unsigned>(std::clamp(m_bench.inputHertz[input] / gatesPerSecond, 0.0, 32767.0));
    m_counterResult = static_cast<uint16_t>(count << 1 | 1);
}

uint8_t Fpga::inputPins() const {
    if (!m_type.hasComparators()) {
        return static_cast<uint8_t>(inputs().to_ulong());
    }
    uint8_t pins = 0;
    for (int input = 0; input < 2; ++input) {
        const double volts = m_bench.inputVolts[input];
        // Two bits per input, one for each threshold. With 5 V at input 0 and 24 V at input 1 the
        // pins read 1 | 3 << 2 = 0x0D.
        pins |= ((volts > kLowThresholdVolts ? 1 : 0) | (volts > kHighThresholdVolts ? 2 : 0)) << 2 * input;
    }
    return pins;
}

std::bitset<kIoCount> Fpga::inputs() const {
    // The latched byte picks the one threshold used for trigger levels; inputPins reports both
    // regardless. Boards without comparators stay at the low one.
    const bool high = m_type.hasComparators() && byteAt(kInputThreshold) == kHighThreshold;
    std::bitset<kIoCount> levels;
    for (int input = 0; input < (m_type.hasComparators() ? 2 : kIoCount); ++input) {
        levels[input] = m_bench.inputVolts[input] > (high ? kHighThresholdVolts : kLowThresholdVolts);
    }
    return levels;
}

// The outputs sit in the upper four bits: 0x50 sets outputs 0 and 2.
std::bitset<kIoCount> Fpga::outputs() const {
    return lastWritten(kOutputs) >> 4;
}

// A routing byte of 0x04 selects input 1 and 0x0C the HRTC, but 0x0D selects output 3, because bit
// 0 turns the same field into an output number.
Fpga::TriggerSource Fpga::triggerSource() const {
    const int route = byteAt(kTriggerRouting) >> 2 & 3;
    if ((byteAt(kTriggerRouting) & kRouteFromOutput) != 0 || route == kRouteInput0 || route == kRouteInput1) {
        return TriggerSource::Line;
    }
    return route == kRouteHrtc ? TriggerSource::Hrtc : TriggerSource::Software;
}

// Reads low for the software and HRTC sources, which have no line to watch.
bool Fpga::triggerLine() const {
    const int route = byteAt(kTriggerRouting) >> 2 & 3;
    if ((byteAt(kTriggerRouting) & kRouteFromOutput) != 0) {
        return outputs()[route];
    }
    return triggerSource() == TriggerSource::Line && inputs()[route - kRouteInput0];
}

Hrtc::Program Fpga::hrtcProgram() const {
    return wordsAt<std::tuple_size_v<Hrtc::Program>>(kHrtcProgram);
}

double Fpga::pixelClock_MHz() const {
    const auto* clock = std::ranges::find(kClocks, lastWritten(kControl) & kClockCode, &Clock::code);
    return clock == std::end(kClocks) ? 0 : clock->megahertz;
}

int Fpga::clocksPerPixel() const {
    const uint8_t command = lastWritten(kCommand);
    // The upper four bits count from 2: 0x04 gives 2 clocks per pixel, 0x14 gives 3.
    return (command & kBinColumns) != 0 ? (command >> 4) + 2 : 1;
}

uint8_t Fpga::sensorMode() const {
    return byteAt(kSensorMode);
}

// Adds up the footer words before the first jump, so a word 0x40040010 contributes 16 bytes. Empty
// if kRun is clear, as the loop is then not entered, or if no jump turns up in 256 words. A closed
// program without footer words gives 0, which is a valid size.
std::optional<size_t> Fpga::footerSize() const {
    size_t size = 0;
    for (size_t i = 0; i < kTimingWords && (lastWritten(kControl) & kRun) != 0; ++i) {
        const TimingWord word = timingWord(i);
        if (word.isJump()) {
            return size;
        }
        size += word.isFooter() ? word.count() : 0;
    }
    return std::nullopt;
}

FooterWords Fpga::footerTemplate() const {
    return wordsAt<std::tuple_size_v<FooterWords>>(kFooterTemplate);
}

Processing Fpga::processing() const {
    const uint8_t mode = byteAt(kMode);
    Processing processing;
    processing.tenBits = (mode & kTenBits) != 0;
    for (size_t channel = 0; channel < kChannels; ++channel) {
        processing.gains[channel] = littleEndian(m_memory, kChannelGains + 2 * channel, 2) & 0x3FFF;
    }
    if ((mode & kLookUp) != 0) {
        auto& tables = processing.lookUp.emplace();
        for (size_t colour = 0; colour < tables.size(); ++colour) {
            // Unless tables are chosen by colour, every colour gets a copy of the first one, so
            // users of the result need not tell the cases apart.
            const size_t table = (mode & kLookUpByColour) != 0 ? colour : 0;
            std::copy_n(&m_memory[kLookUpTables + table * kLookUpTableStride], kLevels, tables[colour].begin());
        }
    }
    return processing;
}

TestPattern Fpga::testPattern() const {
    const uint8_t control = lastWritten(kControl);
    // The moving colour pattern wins if both bits are set.
    if ((control & kMovingColour) != 0) {
        return TestPattern::MovingColour;
    }
    return (control & kGreyRamp) != 0 ? TestPattern::GreyRamp : TestPattern::None;
}

}  // namespace ox::sim
