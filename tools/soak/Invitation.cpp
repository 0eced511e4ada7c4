#include "tools/soak/Invitation.h"

namespace oxsoak {

bool Invitation::post() {
    const std::lock_guard lock(m_lock);
    if (m_state != State::Idle) {
        return false;
    }
    m_state = State::Posted;
    return true;
}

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
    const std::lock_guard lock(m_lock);
    if (m_state != State::Posted) {
        return false;
    }
    m_state = State::Taken;
    return true;
}

void Invitation::join() {
    const std::lock_guard lock(m_lock);
    if (m_state == State::Taken) {
        m_state = State::Joined;
    }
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
