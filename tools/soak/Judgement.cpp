/*
 * Turns allowances into wait limits and ties each request to the faults that may touch it. mark()
 * records where those faults start, and settle() moves that start forward once a request has
 * ended.
 */
#include "tools/soak/Judgement.h"

namespace oxsoak {

// Two requests with 1 s time-outs and no re-programming total 2 s each with handling: 14 s here,
// 12 s in requestLimit(), 11 s in abortLimit().
Clock::duration drainLimit(const Outstanding& outstanding) {
    Clock::duration limit = kSlack;
    for (const auto& [number, since] : outstanding) {
        limit += since.allowance.total();
    }
    return limit;
}

Clock::duration requestLimit(const Outstanding& outstanding) {
    Clock::duration limit{0};
    for (const auto& [number, since] : outstanding) {
        limit = std::max(limit, since.allowance.total());
    }
    return limit + kSlack;
}

Clock::duration abortLimit(const Outstanding& outstanding) {
    Clock::duration limit{0};
    for (const auto& [number, since] : outstanding) {
        limit = std::max<Clock::duration>(limit, since.allowance.reprogramming);
    }
    return limit + kHandling + kSlack;
}

Mark Judge::mark(bool plain, const Allowance& allowance, bool switchedOff) const {
    const FaultsFrom now{m_faults.next(), s_machineFaults.next()};
    // After fault 0 ends, next() is 1 but the reach stays 0 until a request asked since then
    // settles.
    const FaultsFrom reach{std::min(now.camera, m_unsettled.camera), std::min(now.machine, m_unsettled.machine)};
    return {now, reach, plain, allowance, Clock::now(), switchedOff};
}

void Judge::settle(const Mark& since) {
    // The maximum keeps a request asked earlier but settled later from moving the start back.
    m_unsettled.camera = std::max(m_unsettled.camera, since.asked.camera);
    m_unsettled.machine = std::max(m_unsettled.machine, since.asked.machine);
}

std::string Judge::faultNames(const Mark& since) const {
    const std::string machine = s_machineFaults.names(since.reach.machine);
    const std::string camera = m_faults.names(since.reach.camera);
    return machine + (machine.empty() || camera.empty() ? "" : ", ") + camera;
}

}  // namespace oxsoak
