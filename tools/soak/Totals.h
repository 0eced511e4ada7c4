// What the run counts, and the summary it ends with. Every thread of the run adds to the counts; summarize is
// called once they are done, or by the watchdog as it ends a hung run.
#pragma once

#include <atomic>
#include <cstdint>

namespace oxsoak {

struct Totals {
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> faults{0};
    std::atomic<std::uint64_t> lost{0};
    std::atomic<std::uint64_t> wrong{0};
    std::atomic<std::uint64_t> hangs{0};
    // Not judged; they show what the run went through.
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> userBuffers{0};
    std::atomic<std::uint64_t> excused{0};
    std::atomic<std::uint64_t> endedByReset{0};
    std::atomic<std::uint64_t> wokenByReset{0};
    std::atomic<std::uint64_t> slowReprogramming{0};
    std::atomic<std::uint64_t> streams{0};
    std::atomic<std::uint64_t> loads{0};
    std::atomic<std::uint64_t> switchOffs{0};
};

// Prints what the run went through, and answers whether it passed.
bool summarize(const Totals& totals, std::uint64_t seed);

}  // namespace oxsoak
