// The motorised focus lens: its controller is a text-command device behind the sensor board's I2C path. The
// "MotorFocusControl" list of the "Digital I/O" list offers raw commands, relative and absolute moves, and the
// current position, which a thread of its own keeps up to date after every move.
//
// Methods run on application threads, the position thread beside them; each command holds the sensor's peripheral
// lock with its answer, so no other command comes between the two.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "camera/peripherals/PeripheralHost.h"
#include "foundation/CompAccess.h"
#include "foundation/Event.h"
#include "foundation/Thread.h"

namespace ox {

enum class MotorFocusEntry : std::uint16_t {
    SendBuffer = 0,
    ReceiveBuffer = 1,
    Send = 2,
    Increment = 3,
    Near = 4,
    Far = 5,
    AbsolutePositionCurrent = 6,
    AbsolutePositionDesired = 7,
    MoveToAbsolutePositionDesired = 8,
};

// The controller's answer to a status request: "10 80000 1F40 -3", in hexadecimal.
struct MotorFocusStatus {
    static constexpr std::uint32_t kMoving = 0x80000;
    static constexpr int kSettledDeviation = 5;

    std::int64_t bits = 0;
    std::int64_t position = 0;
    std::int64_t deviation = 0;

    bool settled() const {
        return (bits & kMoving) == 0 && deviation < kSettledDeviation && -deviation < kSettledDeviation;
    }
    // Empty unless the answer has exactly four fields, the last three numbers.
    static std::optional<MotorFocusStatus> parse(const std::string& answer);
};

class MotorFocusControl {
public:
    static constexpr std::size_t kThreadStackSize = 131072;
    static constexpr unsigned kSettleWait_ms = 200;

    explicit MotorFocusControl(PeripheralHost& host);
    MotorFocusControl(const MotorFocusControl&) = delete;
    MotorFocusControl& operator=(const MotorFocusControl&) = delete;
    ~MotorFocusControl();

    // At every arrival: with a controller, creates the list in `io` and starts the thread; without, removes both.
    void Create(CCompAccess io);
    bool exists() const { return m_list.compIsValid(); }
    bool isThreadRunning() const { return m_run; }
    // Stops the thread and tells a present controller to stop.
    void Close();
    // Until the next Create, as while the camera is gone.
    void StopThread() { stopThread(); }

    int OnMotorFocusSend();
    // Relative moves go forward (Near) with `direction` 1, backward (Far) with 0.
    int OnMotorFocusMove(bool relative, bool direction);

    LogMsgWriter* GetLogWriter() const { return m_host.GetLogWriter(); }

private:
    void create(CCompAccess io);
    void startThread();
    void stopThread();
    static std::uint32_t threadEntry(void* self);
    void UpdateMotorFocusAbsolutePositionThread();
    void pollUntilSettled(std::string& answer);
    std::string command(const std::string& text);

    PeripheralHost& m_host;
    CThread m_thread;
    std::atomic<bool> m_run = false;
    CEvent m_wake{false, false, nullptr};
    // Keeps a move's commands together.
    std::mutex m_commandLock;
    CCompAccess m_list = CCompAccess::invalid();
    CCompAccess m_sendBuffer = CCompAccess::invalid();
    CCompAccess m_receiveBuffer = CCompAccess::invalid();
    CCompAccess m_increment = CCompAccess::invalid();
    CCompAccess m_current = CCompAccess::invalid();
    CCompAccess m_desired = CCompAccess::invalid();
};

}  // namespace ox
