// The frames that have been asked for, from the request to their last byte on the cable. Time in the camera passes
// only from frame to frame: the stamps follow the programmed timing, however fast the frames are fetched.
#pragma once

#include <deque>

#include "simulator/board/Fpga.h"
#include "simulator/sensors/Sensor.h"

namespace ox::sim {

struct Frame {
    std::shared_ptr<const Bytes> pixels{};
    size_t footerSize = 0;  // zeros follow the footer's words
    FooterWords footer{};
    Trigger trigger = Trigger::None;
    double exposure_us = 0;
    double period_us = 0;
};

class FrameFifo {
public:
    void push(Frame frame);
    void clear();

    // The oldest frame that still waits for its trigger, or null.
    const Frame* waiting() const { return m_exposed < m_frames.size() ? &m_frames[m_exposed] : nullptr; }
    // Takes that frame: fills in its footer and lets it out.
    void expose(uint8_t inputs, const Hrtc::Pulse& pulse);

    // The data of the oldest exposed frame. Neither call may reach beyond its end.
    bool hasData() const { return m_exposed > 0; }
    size_t restOfFrame() const;
    void peek(std::span<uint8_t> target) const;
    void drop(size_t count);

    uint32_t nextFrameNumber() const { return m_frameNumber + static_cast<uint32_t>(m_frames.size() - m_exposed); }
    void setCounters(uint32_t frameNumber, uint32_t time_us);
    void corruptFooters(int frames) { m_footersToCorrupt = frames; }
    uint64_t footersCorrupted() const { return m_footersCorrupted; }

private:
    std::deque<Frame> m_frames;
    size_t m_exposed = 0;  // the first so many
    size_t m_sent = 0;     // bytes of the first
    uint32_t m_frameNumber = 0;
    double m_time_us = 0;
    int m_footersToCorrupt = 0;
    uint64_t m_footersCorrupted = 0;
};

}  // namespace ox::sim
