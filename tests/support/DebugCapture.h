// Collects the system debug output of all threads while it lives.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/os/DebugOutput.h"

namespace ox::test {

class DebugCapture {
public:
    std::string text() const {
        const std::lock_guard lock(m_state->guard);
        return m_state->text;
    }

    bool contains(std::string_view part) const { return text().find(part) != std::string::npos; }

    // Returns the text so far and starts afresh.
    std::string take() {
        const std::lock_guard lock(m_state->guard);
        return std::exchange(m_state->text, {});
    }

private:
    // On the heap: a capture usually lives on a test's stack, where a later test may put another lock at the same
    // address without this one ever being destroyed in the eyes of the thread checker, which would then join the
    // two locks' orders into a cycle that no program has.
    struct State {
        std::mutex guard;
        std::string text;
    };
    std::unique_ptr<State> m_state = std::make_unique<State>();
    os::DebugListener m_listener{[state = m_state.get()](std::string_view text) {
        const std::lock_guard lock(state->guard);
        state->text += text;
    }};
};

}  // namespace ox::test
