// One camera as the bus meets it: its cable and its endpoints. One lock guards it and all its parts; every call but
// lock() needs it held. A camera has no thread: whoever makes a read and a frame meet copies the frame.
#pragma once

#include <deque>
#include <mutex>

#include "simulator/Bus.h"
#include "simulator/CameraConfig.h"
#include "simulator/Monitor.h"
#include "simulator/board/Board.h"
#include "simulator/controller/Controller.h"

namespace ox::sim {

class Device : public std::enable_shared_from_this<Device> {
public:
    struct Read {
        const void* owner;
        std::span<uint8_t> buffer;
        usbdriver::Overlapped* record;
    };

    explicit Device(const CameraConfig& config);

    [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }

    void plug();
    void unplug();
    Visit visit() const { return m_visit; }
    void setAsleep(bool asleep);
    bool isAsleep() const { return m_asleep; }
    void setSilent(bool silent);

    usbdriver::IoResult readDescriptor(uint16_t which, std::span<uint8_t> out);
    usbdriver::IoResult controlIn(const Setup& setup, std::span<uint8_t> data);
    usbdriver::IoResult controlOut(const Setup& setup, ByteView data);
    usbdriver::IoResult bulkOut(ByteView data);

    void queueRead(const Read& read);
    // Ends the queued reads that `which` accepts; all, if it is empty.
    void endReads(usbdriver::Error error, const std::function<bool(const Read&)>& which = {});
    size_t pendingReads() const { return m_reads.size(); }
    // Hands the image data that is ready to the reads that are waiting.
    void deliver();

    Monitor& monitor() { return m_monitor; }
    Board& board() { return m_board; }
    Controller& controller() { return m_controller; }

private:
    template <class Action>
    std::optional<FaultKind> carryOut(Transfer& transfer, Action action);
    usbdriver::IoResult conclude(const Transfer& transfer, std::optional<FaultKind> fault);
    void breakConnection(FaultKind fault);
    void enumerate();

    std::mutex m_mutex;
    Visit m_visit = Visit::None;
    bool m_asleep = false;
    bool m_silent = false;
    Monitor m_monitor;
    Board m_board;
    Controller m_controller;
    std::deque<Read> m_reads;
    std::vector<std::pair<usbdriver::Overlapped*, usbdriver::IoResult>> m_filledReads;
};

}  // namespace ox::sim
