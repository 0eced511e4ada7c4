#include "platform/usbdriver/Transfer.h"

namespace ox::usbdriver {

bool Overlapped::wait(std::optional<std::chrono::milliseconds> timeout) {
    std::unique_lock lock(m_mutex);
    const auto done = [this] { return !m_pending; };
    if (timeout) {
        return done() || m_completed.wait_for(lock, *timeout, done);
    }
    m_completed.wait(lock, done);
    return true;
}

IoResult Overlapped::result() const {
    const std::lock_guard lock(m_mutex);
    return m_pending ? IoResult{Error::IoIncomplete} : m_result;
}

void Overlapped::complete(IoResult result) {
    // Notified under the lock: the waiter may destroy the record as soon as it sees the result.
    const std::lock_guard lock(m_mutex);
    m_result = result;
    m_pending = false;
    m_completed.notify_all();
}

void Overlapped::begin() {
    const std::lock_guard lock(m_mutex);
    m_pending = true;
}

}  // namespace ox::usbdriver
