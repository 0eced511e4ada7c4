// All that lies behind the controller's power switch: FPGA, sensor and lens, and how they make a frame together.
#pragma once

#include "simulator/CameraConfig.h"
#include "simulator/board/FpgaLoader.h"
#include "simulator/board/FrameFifo.h"
#include "simulator/board/MotorFocus.h"
#include "simulator/optics/Stage.h"

namespace ox::sim {

class Board {
public:
    explicit Board(const CameraConfig& config);

    // Takes effect when the power next comes on.
    void fit(BoardType type) { m_type = type; }
    void switchOn();
    void switchOff();
    bool isOn() const { return m_on; }

    void setProgramPin(bool high);
    void sendConfiguration(ByteView piece);

    // False if nothing acknowledges. Nothing does before the FPGA is configured: the sensor has its clock from it.
    bool i2cWrite(uint8_t address, ByteView bytes);
    bool i2cRead(uint8_t address, std::span<uint8_t> bytes);

    // Fixes the next frame's size and picture by the registers as they are now. Lost unless FPGA and sensor are
    // running.
    void requestFrame();
    // Exposes the waiting frames whose trigger has come. To be called whenever an input may have changed.
    void fireTriggers();
    void queueRawFrame(Bytes bytes);

    Bench& bench() { return m_bench; }
    Stage& stage() { return m_stage; }
    const FpgaLoader& loader() const { return m_loader; }
    Fpga& fpga() { return *m_fpga; }
    FrameFifo& fifo() { return m_fifo; }
    const Sensor* sensor() const { return m_sensor.get(); }
    int32_t motorFocusPosition() const { return m_motorFocus ? m_motorFocus->position() : 0; }

private:
    void clearFpga();
    I2cDevice* findChip(uint8_t address);
    std::optional<Frame> planFrame();

    BoardType m_type;
    bool m_on = false;
    Bench m_bench;
    Stage m_stage;
    FpgaLoader m_loader;
    std::optional<Fpga> m_fpga;  // never empty
    std::unique_ptr<Sensor> m_sensor;
    std::optional<MotorFocus> m_motorFocus;
    FrameFifo m_fifo;
    bool m_triggerLine = false;
    std::deque<std::shared_ptr<const Bytes>> m_rawFrames;
};

}  // namespace ox::sim
