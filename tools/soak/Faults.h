// What a fault explains: the results a request may end with when a fault has touched it, and the faults struck at
// one camera, or at the whole machine, in the order they began. Any thread may call a ledger: the disturber begins
// and ends its faults, a camera's thread asks what they explain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/soak/Report.h"

namespace oxsoak {

// A request's "Result", as far as the soak tells them apart.
enum class Outcome : int {
    Timeout = 1,
    Error = 2,
    Aborted = 3,
    DeviceLost = 5,
};
// A set of them: what a fault explains.
using Outcomes = std::uint32_t;
constexpr Outcomes outcomes(std::initializer_list<Outcome> each) {
    Outcomes set = 0;
    for (const Outcome outcome : each) {
        set |= Outcomes{1} << static_cast<int>(outcome);
    }
    return set;
}
constexpr bool contains(Outcomes set, int result) {
    return result > 0 && result < 32 && (set & (Outcomes{1} << result)) != 0;
}

// The faults struck at one camera, or at the whole machine, one at a time in the order they began, each with what
// it explains.
class FaultLedger {
public:
    void begin(const char* name, Outcomes explained);
    void end();
    bool on() const;
    // How long faults have been on, all told.
    Clock::duration timeOn() const;
    // The first fault that can touch what begins now: the one on, or the next.
    std::size_t next() const;
    // Whether a fault from `first` on has begun.
    bool touched(std::size_t first) const;
    bool explains(std::size_t first, int result) const;
    // The names of the faults from `first` on.
    std::string names(std::size_t first) const;
    // The fault on, and for how long, once that is longer than `limit`: what struck it hangs.
    std::optional<std::string> stuck(Clock::duration limit) const;

private:
    struct Fault {
        const char* name;
        Outcomes explained;
    };
    mutable std::mutex m_lock;
    std::vector<Fault> m_faults;
    bool m_on = false;
    Clock::time_point m_onSince{};
    Clock::duration m_timeOn{0};
};

}  // namespace oxsoak
