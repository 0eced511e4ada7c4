/*
 * Turns the run's counters into two printed lines and a pass or fail verdict, splitting them so
 * that stdout carries only the single result line while the background counts and the failing seed
 * go to stderr.
 */
#include "tools/soak/Totals.h"

#include <cinttypes>
#include <cstdio>

namespace oxsoak {

bool summarize(const Totals& totals, std::uint64_t seed) {
    // Each counter is loaded separately, so if threads are still adding, the figures need not
    // belong to one instant.
    std::fprintf(stderr,
                 "checked=%" PRIu64 " in-user-buffers=%" PRIu64 " failed-as-expected=%" PRIu64
                 " ended-by-reset=%" PRIu64 " woken-by-reset=%" PRIu64 " slow-reprogramming=%" PRIu64
                 " streams-while-loading=%" PRIu64 " loads=%" PRIu64 " switch-offs-while-loading=%" PRIu64 "\n",
                 totals.checked.load(), totals.userBuffers.load(), totals.excused.load(), totals.endedByReset.load(),
                 totals.wokenByReset.load(), totals.slowReprogramming.load(), totals.streams.load(),
                 totals.loads.load(), totals.switchOffs.load());
    std::printf("frames=%" PRIu64 " faults=%" PRIu64 " lost=%" PRIu64 " wrong=%" PRIu64 " hangs=%" PRIu64 "\n",
                totals.frames.load(), totals.faults.load(), totals.lost.load(), totals.wrong.load(),
                totals.hangs.load());
    // Faults alone do not fail a run: faults=5 with lost, wrong and hangs at 0 returns true.
    if (totals.lost != 0 || totals.wrong != 0 || totals.hangs != 0) {
        std::fprintf(stderr, "oxsoak: failed with seed=%" PRIu64 "\n", seed);
        return false;
    }
    return true;
}

}  // namespace oxsoak
