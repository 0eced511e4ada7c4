// The faults struck from outside: the disturber's thread suspends the machine, and unplugs, power-cycles, silences
// and spoils the transfers of the disturbed cameras, one fault at a time, marking each on the ledgers with what it
// explains. It runs on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "tools/soak/Rig.h"
#include "tools/soak/Totals.h"

namespace oxsoak {

// Strikes the cameras of `rigs` until `stop`, counting each fault in `totals`.
void disturb(std::vector<Rig*> rigs, std::uint64_t seed, const std::atomic<bool>& stop, Totals& totals);

}  // namespace oxsoak
