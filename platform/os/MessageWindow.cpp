#include "platform/os/MessageWindow.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace ox::os {

// The windows and registrations of the process. Device and power events are rare, so one lock and one
// condition serve them all.
class Desktop {
public:
    static Desktop& instance() {
        // Never destroyed: a window may belong to an object that goes with the process's other statics.
        static union Immortal {
            Immortal() : desktop() {}
            ~Immortal() {}
            Desktop desktop;
        } immortal;
        return immortal.desktop;
    }

    template <class Change>
    static void update(Change change) {
        Desktop& desktop = instance();
        const std::lock_guard lock(desktop.mutex);
        change(desktop);
        desktop.changed.notify_all();
    }

    static void enqueue(MessageWindow& window, Message message) {
        if (!window.m_quit) {
            window.m_queue.push_back(std::move(message));
        }
    }

    void notify(std::string_view interfaceClass, const Message& message) {
        for (DeviceNotification* notification : notifications) {
            if (notification->m_interfaceClass == interfaceClass && notification->m_handle == message.handle) {
                enqueue(notification->m_window, message);
            }
        }
    }

    bool idle() const {
        return std::ranges::all_of(
            windows, [](const MessageWindow* window) { return window->m_queue.empty() && !window->m_dispatching; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<MessageWindow*> windows;
    std::vector<DeviceNotification*> notifications;
};

namespace {

// Gives the memory back with the last entry, since the desktop has no destructor to do it.
template <class T>
void release(std::vector<T*>& entries, T* entry) {
    std::erase(entries, entry);
    entries.shrink_to_fit();
}

}  // namespace

MessageWindow::MessageWindow() {
    Desktop::update([this](Desktop& desktop) { desktop.windows.push_back(this); });
}

MessageWindow::~MessageWindow() {
    Desktop::update([this](Desktop& desktop) { release(desktop.windows, this); });
}

void MessageWindow::run(const std::function<void(const Message&)>& procedure) {
    Desktop& desktop = Desktop::instance();
    std::unique_lock lock(desktop.mutex);
    for (;;) {
        desktop.changed.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        if (m_quit) {
            return;
        }
        const Message message = std::move(m_queue.front());
        m_queue.pop_front();
        m_dispatching = true;
        lock.unlock();
        procedure(message);
        lock.lock();
        m_dispatching = false;
        desktop.changed.notify_all();
    }
}

void MessageWindow::post(Message message) {
    Desktop::update([&](Desktop&) { Desktop::enqueue(*this, std::move(message)); });
}

void MessageWindow::quit() {
    Desktop::update([this](Desktop&) {
        m_quit = true;
        m_queue.clear();
    });
}

DeviceNotification::DeviceNotification(MessageWindow& window, std::string_view interfaceClass)
    : m_window(window), m_interfaceClass(interfaceClass) {
    Desktop::update([this](Desktop& desktop) { desktop.notifications.push_back(this); });
}

DeviceNotification::DeviceNotification(MessageWindow& window, DeviceHandle handle)
    : m_window(window), m_handle(handle) {
    Desktop::update([this](Desktop& desktop) { desktop.notifications.push_back(this); });
}

DeviceNotification::~DeviceNotification() {
    Desktop::update([this](Desktop& desktop) { release(desktop.notifications, this); });
}

void broadcastInterfaceChange(uint32_t event, std::string_view interfaceClass, const std::string& path) {
    const Message message{.id = kDeviceChange, .event = event, .type = BroadcastType::DeviceInterface, .path = path};
    Desktop::update([&](Desktop& desktop) { desktop.notify(interfaceClass, message); });
}

void broadcastHandleRemoval(DeviceHandle handle) {
    const Message message{
        .id = kDeviceChange, .event = kDeviceRemoveComplete, .type = BroadcastType::DeviceHandle, .handle = handle};
    Desktop::update([&](Desktop& desktop) { desktop.notify({}, message); });
}

void broadcastPowerEvent(uint32_t event) {
    Desktop::update([event](Desktop& desktop) {
        for (MessageWindow* window : desktop.windows) {
            Desktop::enqueue(*window, {.id = kPowerBroadcast, .event = event});
        }
    });
}

void waitUntilWindowsIdle() {
    Desktop& desktop = Desktop::instance();
    std::unique_lock lock(desktop.mutex);
    desktop.changed.wait(lock, [&desktop] { return desktop.idle(); });
}

}  // namespace ox::os
