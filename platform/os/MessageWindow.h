// Hidden windows: message queues through which the system reports device and power events.
// A window's procedure runs on the thread that calls run(); everything else may be called from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace ox::os {

constexpr uint32_t kPowerBroadcast = 0x218;
constexpr uint32_t kDeviceChange = 0x219;
constexpr uint32_t kUserMessage = 0x400;  // the first number that is free for the window's owner

// Events of kPowerBroadcast.
constexpr uint32_t kPowerQuerySuspend = 0;
constexpr uint32_t kPowerSuspend = 4;
constexpr uint32_t kPowerResumeSuspend = 7;
constexpr uint32_t kPowerStatusChange = 10;
constexpr uint32_t kPowerOemEvent = 11;
constexpr uint32_t kPowerResumeAutomatic = 18;

// Events of kDeviceChange.
constexpr uint32_t kDeviceArrival = 0x8000;
constexpr uint32_t kDeviceRemoveComplete = 0x8004;

// Names an open device. No value is given out twice, so a late notification cannot hit a newer handle.
enum class DeviceHandle : uintptr_t { Invalid = 0 };

enum class BroadcastType : uint32_t { None = 0, DeviceInterface = 5, DeviceHandle = 6 };

struct Message {
    uint32_t id = 0;
    uint32_t event = 0;
    BroadcastType type = BroadcastType::None;
    std::string path{};                           // with BroadcastType::DeviceInterface
    DeviceHandle handle = DeviceHandle::Invalid;  // with BroadcastType::DeviceHandle
};

// Receives every power broadcast, and the device changes that a DeviceNotification asks for.
class MessageWindow {
public:
    MessageWindow();
    ~MessageWindow();  // run() must have returned
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Hands the messages to the procedure in the order of their posting, until quit(). The procedure must not throw.
    void run(const std::function<void(const Message&)>& procedure);
    void post(Message message);
    // Ends run() after the message in hand. Waiting and later messages are dropped.
    void quit();

private:
    friend class Desktop;

    std::deque<Message> m_queue;
    bool m_dispatching = false;
    bool m_quit = false;
};

// While it lives, its window hears of the interfaces of one class, or of the removal of one open device.
// It must not outlive the window.
class DeviceNotification {
public:
    DeviceNotification(MessageWindow& window, std::string_view interfaceClass);
    DeviceNotification(MessageWindow& window, DeviceHandle handle);
    ~DeviceNotification();
    DeviceNotification(const DeviceNotification&) = delete;
    DeviceNotification& operator=(const DeviceNotification&) = delete;

private:
    friend class Desktop;

    MessageWindow& m_window;
    std::string m_interfaceClass;
    DeviceHandle m_handle = DeviceHandle::Invalid;
};

// The system's side. These three only queue messages and never wait for a window.
void broadcastInterfaceChange(uint32_t event, std::string_view interfaceClass, const std::string& path);
void broadcastHandleRemoval(DeviceHandle handle);
void broadcastPowerEvent(uint32_t event);

// Waits until no window has a message waiting or in hand. Not for a window procedure, which would wait for itself.
void waitUntilWindowsIdle();

}  // namespace ox::os
