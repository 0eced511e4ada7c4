// The hidden window of a camera connection, on a thread of its own: it turns the system's device and power messages
// into calls of the connection's event operations, and catches whatever they throw.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/MessageWindow.h"
#include "platform/os/Thread.h"
#include "platform/os/Waitable.h"

namespace ox {

class COxUsb;

class DeviceEventWindow {
public:
    // Starts the thread; the window exists as soon as this returns.
    DeviceEventWindow(COxUsb& owner, uint32_t threadTimeout_ms);
    ~DeviceEventWindow();  // stops
    DeviceEventWindow(const DeviceEventWindow&) = delete;
    DeviceEventWindow& operator=(const DeviceEventWindow&) = delete;

    // Null if the thread could not be started: the connection then hears of nothing.
    os::MessageWindow* window() { return m_thread ? &m_window : nullptr; }
    // For the log: a number that names the window thread, 0 before it runs.
    size_t threadNumber() const;
    // Lets the message in hand finish and drops all later ones. On the window thread itself it only drops them.
    void stop();

private:
    void run();
    void dispatch(const os::Message& message);
    void onPower(uint32_t event);
    void onDeviceChange(const os::Message& message);

    COxUsb& m_owner;
    const uint32_t m_threadTimeout_ms;
    os::MessageWindow m_window;
    std::unique_ptr<os::Thread> m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::mutex m_stopping;
    bool m_stopped = false;
};

}  // namespace ox
