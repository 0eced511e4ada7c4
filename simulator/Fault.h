// Faults that strike chosen transfers of a simulated camera.
#pragma once

#include <cstdint>
#include <limits>

#include "simulator/Traffic.h"

namespace ox::sim {

enum class FaultKind {
    Fail,        // error 31; the camera does not act on the transfer, and the image data of a bulk read is lost
    Short,       // success with half the bytes; strikes only what can be short: control reads and bulk transfers
    Unplug,      // error 1167; the camera is gone until it is plugged in again
    PowerCycle,  // error 1167; the camera reboots and arrives again by itself
};

constexpr uint64_t kForEver = std::numeric_limits<uint64_t>::max();

// Of the transfers that `only` accepts (all, if it is empty), lets `after` pass and strikes the next `count`.
// A bulk read has its turn when its data arrives. Aborting and resetting the pipe are never struck.
struct Fault {
    FaultKind kind = FaultKind::Fail;
    TransferFilter only{};  // runs under the camera's lock, so it must not call the Camera
    uint64_t after = 0;
    uint64_t count = 1;
};

}  // namespace ox::sim
