/*
 * Routes I2C traffic to sensor, lens or FPGA, and turns frame requests into frames that wait in a
 * FIFO for their trigger. A request is planned from the registers as they stand and pushed;
 * fireTriggers then exposes what the trigger source allows, at once or after a later write or
 * input change. The sensor exists only while the power is on, and I2C needs a loader that reports
 * the configuration as done. Losing power or a low program pin replaces the FPGA and empties the
 * FIFO.
 */
#include "simulator/board/Board.h"

#include <utility>

namespace ox::sim {
namespace {

// More than any sensor has; keeps wild registers from exhausting the memory.
constexpr int64_t kMostPixels = int64_t{1} << 25;

// Levels look at the line as it is now, edges need its state before as well. A line that was high
// already satisfies HighLevel but not RisingEdge.
bool fires(Trigger trigger, bool before, bool now) {
    switch (trigger) {
        case Trigger::None:
            return true;
        case Trigger::LowLevel:
            return !now;
        case Trigger::HighLevel:
            return now;
        case Trigger::FallingEdge:
            return before && !now;
        case Trigger::RisingEdge:
            return !before && now;
    }
    return false;
}

}  // namespace

Board::Board(const CameraConfig& config) : m_type{config.type} {
    if (config.motorFocus) {
        m_motorFocus.emplace();
    }
    clearFpga();
}

void Board::switchOn() {
    if (!std::exchange(m_on, true)) {
        // The sensor must exist before clearFpga, which hands its type bits to the new FPGA.
        // Switching on twice changes nothing, so a running board keeps its registers.
        m_sensor = makeSensor(m_type, m_bench);
        clearFpga();
    }
}

void Board::switchOff() {
    m_on = false;
    // Dropped before clearFpga, so that the FPGA built there gets type bits of 0. Queued raw
    // frames and the lens position outlast the power.
    m_sensor.reset();
    m_loader = {};
    clearFpga();
}

void Board::clearFpga() {
    m_fpga.emplace(m_bench, m_type, m_sensor ? m_sensor->typeBits() : 0);
    m_fifo.clear();
    m_fifo.setCounters(0, 0);
}

void Board::setProgramPin(bool high) {
    if (!m_on) {
        return;
    }
    m_loader.setProgramPin(high);
    if (!high) {
        clearFpga();
    }
}

void Board::sendConfiguration(ByteView piece) {
    m_loader.receive(piece);
}

I2cDevice* Board::findChip(uint8_t address) {
    if (m_sensor && address == m_sensor->address()) {
        return m_sensor.get();
    }
    return m_motorFocus && address == MotorFocus::kAddress ? &*m_motorFocus : nullptr;
}

// The sensor and lens are tried before the FPGA, the reverse of i2cRead, so a write to a shared
// address reaches the sensor's front end.
bool Board::i2cWrite(uint8_t address, ByteView bytes) {
    if (!m_loader.isDone()) {
        return false;
    }
    if (I2cDevice* chip = findChip(address)) {
        chip->write(bytes);
        return true;
    }
    if (!m_fpga->answersAt(address)) {
        return false;
    }
    m_fpga->write(address, bytes);
    // The write may have changed the trigger routing, an output or the HRTC, and so released a
    // waiting frame.
    fireTriggers();
    return true;
}

bool Board::i2cRead(uint8_t address, std::span<uint8_t> bytes) {
    if (!m_loader.isDone()) {
        return false;
    }
    // The FPGA comes first: a CCD's front end, which shares an address with it, can only be written.
    if (m_fpga->answersAt(address)) {
        m_fpga->read(address, bytes);
        return true;
    }
    I2cDevice* chip = findChip(address);
    if (chip) {
        chip->read(bytes);
    }
    return chip != nullptr;
}

void Board::queueRawFrame(Bytes bytes) {
    m_rawFrames.push_back(std::make_shared<const Bytes>(std::move(bytes)));
}

// A raw frame skips planFrame and with it the checks of FPGA and sensor. A frame that cannot be
// planned pushes nothing, but frames already waiting still get their chance.
void Board::requestFrame() {
    if (!m_rawFrames.empty()) {
        m_fifo.push({.pixels = std::move(m_rawFrames.front())});
        m_rawFrames.pop_front();
    } else if (std::optional<Frame> frame = planFrame()) {
        m_fifo.push(std::move(*frame));
    }
    fireTriggers();
}

std::optional<Frame> Board::planFrame() {
    const std::optional<size_t> footerSize = m_fpga->footerSize();
    if (!m_sensor || !footerSize || m_fpga->pixelClock_MHz() == 0) {
        return std::nullopt;
    }
    const std::optional<Readout> readout = m_sensor->readout(*m_fpga);
    // Widened to 64 bits before multiplying: 65536 columns by 65536 rows make 2^32, which 32 bits
    // cannot hold.
    if (!readout || readout->columns.size <= 0 || readout->rows.size <= 0 ||
        int64_t{readout->columns.size} * readout->rows.size > kMostPixels) {
        return std::nullopt;
    }
    const Shot shot{.array = m_sensor->arraySize(),
                    .mosaic = m_type.isColour(),
                    .pattern = m_fpga->testPattern(),
                    .frameNumber = m_fifo.nextFrameNumber()};
    return Frame{.pixels = m_stage.photograph(shot, *readout, m_fpga->processing()),
                 .footerSize = *footerSize,
                 .footer = m_fpga->footerTemplate(),
                 .trigger = readout->trigger,
                 .exposure_us = readout->exposure_us,
                 .period_us = readout->period_us};
}

void Board::fireTriggers() {
    const Fpga::TriggerSource source = m_fpga->triggerSource();
    const auto inputs = static_cast<uint8_t>(m_fpga->inputs().to_ulong());
    // The line's state is stored even if no frame waits, so an edge that came too early does not
    // start a later frame.
    bool before = std::exchange(m_triggerLine, m_fpga->triggerLine());
    while (const Frame* frame = m_fifo.waiting()) {
        // The default pulse stands for "go now". It stays for the software source and for frames
        // without a trigger; the HRTC replaces it with its own result, which is empty if the
        // program reaches no trigger.
        std::optional<Hrtc::Pulse> pulse = Hrtc::Pulse{};
        if (source == Fpga::TriggerSource::Hrtc && frame->trigger != Trigger::None) {
            pulse = m_fpga->hrtc().runToTrigger(m_fpga->hrtcProgram(), inputs);
        }
        if (!pulse || (source == Fpga::TriggerSource::Line && !fires(frame->trigger, before, m_triggerLine))) {
            return;
        }
        m_fifo.expose(inputs, *pulse);
        // With two frames waiting for a rising edge, the first takes the change from low to high;
        // the second then sees high before and now, and waits. A level lets both go.
        before = m_triggerLine;  // an edge starts one frame
    }
}

}  // namespace ox::sim
