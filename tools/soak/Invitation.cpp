/*
 * Moves one state under a lock as two threads call: Idle, Posted, Taken, Joined, Over and back to
 * Idle. A step through advance() from any other state changes nothing. Refused is final, since no
 * method leaves it.
 */
#include "tools/soak/Invitation.h"

namespace oxsoak {

bool Invitation::advance(State from, State to) {
    const std::lock_guard lock(m_lock);
    if (m_state != from) {
        return false;
    }
    m_state = to;
    return true;
}

bool Invitation::post() {
    return advance(State::Idle, State::Posted);
}

// Idle, Over and Refused all read as false, so ask before end().
std::optional<bool> Invitation::answer() const {
    const std::lock_guard lock(m_lock);
    if (m_state == State::Posted || m_state == State::Taken) {
        return std::nullopt;
    }
    return m_state == State::Joined;
}

void Invitation::end() {
    const std::lock_guard lock(m_lock);
    if (m_state == State::Posted) {
        m_state = State::Idle;
    } else if (m_state == State::Taken || m_state == State::Joined) {
        m_state = State::Over;
    }
}

bool Invitation::take() {
    return advance(State::Posted, State::Taken);
}

// If end() came first, the state stays Over and the guest still learns to stop.
void Invitation::join() {
    advance(State::Taken, State::Joined);
}

bool Invitation::over() const {
    const std::lock_guard lock(m_lock);
    return m_state == State::Over;
}

void Invitation::close() {
    const std::lock_guard lock(m_lock);
    if (m_state != State::Refused) {
        m_state = State::Idle;
    }
}

void Invitation::refuse() {
    const std::lock_guard lock(m_lock);
    m_state = State::Refused;
}

}  // namespace oxsoak
