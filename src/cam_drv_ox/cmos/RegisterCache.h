// What a sensor chip's registers are believed to hold, so that unchanged values cost no USB transfer.
// Not thread-safe: its sensor guards it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace ox {

class RegisterCache {
public:
    explicit RegisterCache(std::size_t registerCount) : m_entries(registerCount) {}

    std::size_t size() const { return m_entries.size(); }

    // Forgets everything, as after a reset of the chip.
    void invalidate() { std::ranges::fill(m_entries, Entry{}); }

    // The value last asked for, whether or not it arrived.
    std::optional<std::uint16_t> value(std::uint32_t reg) const {
        if (reg >= size() || m_entries[reg].state == State::Unknown) {
            return std::nullopt;
        }
        return m_entries[reg].value;
    }

    // `bits` within the mask, the cached value outside it. With nothing cached, `bits` whole.
    std::uint16_t merged(std::uint32_t reg, std::uint16_t bits, std::uint16_t mask) const {
        return static_cast<std::uint16_t>((bits & mask) | (value(reg).value_or(bits) & ~mask));
    }

    // True when the chip is known to hold this value.
    bool holds(std::uint32_t reg, std::uint16_t value) const {
        return reg < size() && m_entries[reg].state == State::Sent && m_entries[reg].value == value;
    }

    // To be called around a transfer. A value that is never confirmed is sent again with the next write.
    void aboutToSend(std::uint32_t reg, std::uint16_t value) { m_entries.at(reg) = {value, State::Unconfirmed}; }
    void confirm(std::uint32_t reg) { m_entries.at(reg).state = State::Sent; }

private:
    enum class State : std::uint8_t { Unknown, Unconfirmed, Sent };
    struct Entry {
        std::uint16_t value = 0;
        State state = State::Unknown;
    };

    std::vector<Entry> m_entries;
};

}  // namespace ox
