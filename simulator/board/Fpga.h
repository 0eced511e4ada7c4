// A configured FPGA: its registers, each an I2C address of its own, its latched memory, and what they mean.
#pragma once

#include <array>
#include <bitset>
#include <optional>

#include "simulator/Bench.h"
#include "simulator/BoardType.h"
#include "simulator/Bytes.h"
#include "simulator/board/Hrtc.h"
#include "simulator/optics/Picture.h"

namespace ox::sim {

// A word of the timing table.
struct TimingWord {
    uint32_t bits = 0;

    uint32_t count() const { return bits & 0x1FFF; }
    // Closes the program.
    bool isJump() const { return (bits & 0x40060000) == 0x00040000; }
    // Sends count() bytes of the footer. With bit 27 as well it would be a header.
    bool isFooter() const { return (bits & 0x48060000) == 0x40040000; }
};

using FooterWords = std::array<uint32_t, 64>;

class Fpga {
public:
    // The I2C address at which the analog front end of a CCD board is written through the FPGA.
    static constexpr uint8_t kFrontEndBridge = 62;
    static constexpr size_t kTimingWords = 256;

    // `sensorTypeBits` is what a CCD board's type pins read.
    Fpga(const Bench& bench, BoardType type, uint8_t sensorTypeBits);

    bool answersAt(uint8_t address) const;
    void write(uint8_t address, ByteView bytes);
    void read(uint8_t address, std::span<uint8_t> bytes);

    uint8_t lastWritten(uint8_t address) const { return m_registers[address / 2]; }
    uint8_t byteAt(uint16_t address) const { return m_memory[address]; }
    uint32_t wordAt(uint16_t address) const;

    // For the sensor.
    TimingWord timingWord(size_t index) const { return {wordAt(static_cast<uint16_t>(4 * index))}; }
    double pixelClock_MHz() const;  // 0 for a code that selects no clock
    int clocksPerPixel() const;     // above 1 while columns are binned
    uint8_t sensorMode() const;     // the polarity of the trigger, among other things; each board has its own bits

    // For taking a frame. The footer's size is only known while the timing generator runs a closed program.
    std::optional<size_t> footerSize() const;
    FooterWords footerTemplate() const;
    Processing processing() const;
    TestPattern testPattern() const;

    std::bitset<kIoCount> inputs() const;
    std::bitset<kIoCount> outputs() const;
    enum class TriggerSource { Software, Line, Hrtc };
    TriggerSource triggerSource() const;
    bool triggerLine() const;
    Hrtc::Program hrtcProgram() const;
    Hrtc& hrtc() { return m_hrtc; }

private:
    template <size_t Count>
    std::array<uint32_t, Count> wordsAt(uint16_t address) const;
    void writeRegister(uint8_t address, uint8_t value);
    uint8_t readRegister(uint8_t address);
    uint8_t& nextLatchedByte();
    uint8_t inputPins() const;
    uint8_t ramInformation() const;
    void startCounter(uint8_t command);

    const Bench& m_bench;
    const BoardType m_type;
    const uint8_t m_sensorTypeBits;
    std::array<uint8_t, 128> m_registers{};  // by 7-bit address
    Bytes m_memory;
    uint8_t m_page = 0;
    uint8_t m_offset = 0;
    bool m_ramTestStarted = false;
    uint16_t m_counterResult = 0;  // the count above a "ready" bit
    Hrtc m_hrtc;
};

}  // namespace ox::sim
