// How the soak judges a camera's requests: what the settings a request was asked with let it take, which faults
// may have touched it and so explain its failure, and a clock for its waits that stands still while a fault is on.
// A camera's Judge is asked by that camera's thread; the disturber begins and ends the faults from its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "tools/soak/Faults.h"
#include "tools/soak/Report.h"

namespace oxsoak {

// A replugged camera must deliver a right frame within this.
constexpr std::chrono::seconds kLongestRecovery{20};

// The soak's patience. What a request may take follows the settings it was asked with (see Allowance); these
// cover what no setting states. Time while a fault is on never counts (see Judge::quietTime).
// A frame's transfer, stages and completion, beyond what its settings ask for.
constexpr std::chrono::seconds kHandling{1};
// What a busy machine or a sanitizer may add to any wait.
constexpr std::chrono::seconds kSlack{10};
// Time-outs up to this are waited for. A request whose settings let it wait longer, or without end (for a trigger,
// say), is ended by a reset instead, which then is no fault.
constexpr std::chrono::milliseconds kLongestTimeoutAwaited = std::chrono::seconds{5};
// A call of the module's returns within this and the longest re-programming delay chosen so far, which a reset or a
// request that waits for the end of a clear may have to wait out. One that does not is hung, and ends the run.
constexpr auto kLongestCall = 6 * kSlack;

// What the settings a request was asked with let it take once the device has it: a re-programming sleeps
// "!ReprogDelay_ms" (each request may need one, after a replug say), and the wait for its image lasts its
// "ImageRequestTimeout_ms" and its exposure, or has no end when the time-out is 0.
struct Allowance {
    std::chrono::milliseconds reprogramming{0};
    std::optional<std::chrono::milliseconds> timeout;

    // Whether it must end by itself; otherwise a reset may end it.
    bool awaited() const { return timeout && *timeout <= kLongestTimeoutAwaited; }
    Clock::duration total() const {
        return reprogramming + std::min(timeout.value_or(kLongestTimeoutAwaited), kLongestTimeoutAwaited) + kHandling;
    }
};

// The first faults of the camera's and of the machine's that may touch what begins at some moment: those on
// then, and all later ones.
struct FaultsFrom {
    std::size_t camera;
    std::size_t machine;
};

// What a request was asked for with.
struct Mark {
    FaultsFrom asked;
    // A fault's after-effects outlast it: a failed transfer, or a FIFO reset that failed, spoils the transfers
    // started behind it, or the next one. So a fault may touch every request asked until one asked after its
    // end has ended (see Judge::settle), not only those asked while it was on.
    FaultsFrom reach;
    // Plain settings end every request within their time-out, with an image of the scene's window.
    bool plain;
    Allowance allowance;
    Clock::time_point at;
    // Asked to wait for a trigger that never comes, before a load switches the camera off: it comes back aborted by
    // the switch, never with an image, whatever the settings.
    bool switchedOff = false;
};

// The requests asked for that have not ended yet, by number.
using Outstanding = std::map<int, Mark>;

// The limits that the outstanding requests set. They end one after the other, each within its allowance;
// between two that end passes no more than the longest allowance of one; and once a reset has aborted them,
// the re-programming under way still sleeps out its delay.
Clock::duration drainLimit(const Outstanding& outstanding);
Clock::duration requestLimit(const Outstanding& outstanding);
Clock::duration abortLimit(const Outstanding& outstanding);

// The faults that touch one camera, its own and the machine's, and what they excuse.
class Judge {
public:
    // The disturber's side.
    void beginFault(const char* name, Outcomes explained) { m_faults.begin(name, explained); }
    void endFault() { m_faults.end(); }
    static void beginMachineFault(const char* name, Outcomes explained) { s_machineFaults.begin(name, explained); }
    static void endMachineFault() { s_machineFaults.end(); }

    Mark mark(bool plain, const Allowance& allowance, bool switchedOff = false) const;
    // A request that the camera has given back with a result shows that the faults over before it was asked have
    // had their effects.
    void settle(const Mark& since);
    bool faultOn() const { return m_faults.on() || s_machineFaults.on(); }
    bool struck(const Mark& since) const {
        return m_faults.touched(since.reach.camera) || s_machineFaults.touched(since.reach.machine);
    }
    // Whether the soak's own settings, or a fault since, may have made something fail.
    bool excused(const Mark& since) const { return (!since.plain && !since.switchedOff) || struck(since); }
    // A request that ended without an image: only the soak's own settings or a fault that touched it explain that,
    // and a fault only the results it can cause.
    bool explained(const Mark& since, int result) const {
        return !since.plain || m_faults.explains(since.reach.camera, result) ||
               s_machineFaults.explains(since.reach.machine, result);
    }
    // A request that a switch-off of the soak's own was to end: aborted, or failed as a fault that touched it can
    // make it fail.
    bool explainedBySwitchOff(const Mark& since, int result) const {
        return result == static_cast<int>(Outcome::Aborted) || m_faults.explains(since.reach.camera, result) ||
               s_machineFaults.explains(since.reach.machine, result);
    }
    // The machine's faults, then the camera's, that may have touched a request.
    std::string faultNames(const Mark& since) const;

    // Waits are measured on a clock that stands still while a fault of the camera's or of the machine's is on
    // (the disturber strikes one at a time): what a fault holds up is its doing.
    Clock::duration quietTime() const {
        return Clock::now().time_since_epoch() - m_faults.timeOn() - s_machineFaults.timeOn();
    }
    bool overdue(Clock::duration since, Clock::duration limit) const { return quietTime() - since > limit; }
    // A fault on for longer than `limit`, which the quiet clock cannot see: its striking hangs in the module.
    std::optional<std::string> faultStuck(Clock::duration limit) const { return m_faults.stuck(limit); }
    static std::optional<std::string> machineFaultStuck(Clock::duration limit) { return s_machineFaults.stuck(limit); }

private:
    FaultLedger m_faults;
    FaultsFrom m_unsettled{0, 0};  // the first faults whose effects may not all have shown yet
    static inline FaultLedger s_machineFaults;
};

}  // namespace oxsoak
