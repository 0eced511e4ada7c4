// The controller of a motorised lens: it takes a line of text and keeps its answer for the next read. The motor moves
// only while it is asked for its status, so every move takes a few polls.
#pragma once

#include <string>

#include "simulator/I2cDevice.h"

namespace ox::sim {

class MotorFocus : public I2cDevice {
public:
    static constexpr uint8_t kAddress = 102;

    void write(ByteView bytes) override;
    void read(std::span<uint8_t> bytes) override;

    int32_t position() const { return m_position; }

private:
    std::string execute(const std::string& line);
    std::string pollStatus();
    void moveTo(int64_t target);

    int32_t m_position = 0;
    int32_t m_target = 0;
    std::string m_answer;
};

}  // namespace ox::sim
