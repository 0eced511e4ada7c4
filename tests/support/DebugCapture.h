// Collects the system debug output of all threads while it lives.
#pragma once

#include <mutex>
#include <string>
#include <utility>

#include "platform/os/DebugOutput.h"

namespace ox::test {

class DebugCapture {
public:
    std::string text() const {
        const std::lock_guard lock(m_guard);
        return m_text;
    }

    bool contains(std::string_view part) const { return text().find(part) != std::string::npos; }

    // Returns the text so far and starts afresh.
    std::string take() {
        const std::lock_guard lock(m_guard);
        return std::exchange(m_text, {});
    }

private:
    mutable std::mutex m_guard;
    std::string m_text;
    os::DebugListener m_listener{[this](std::string_view text) {
        const std::lock_guard lock(m_guard);
        m_text += text;
    }};
};

}  // namespace ox::test
