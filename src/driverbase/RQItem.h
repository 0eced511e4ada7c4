// What travels through the queues of a driver instance: a type, a few payload words and an event for
// a poster who waits. Items are plain values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/UsageInfo.h"

namespace ox {

class CEvent;

// The item types of the driver core, with their payload. A device function object defines further
// ones for its own queues. Consumers ignore the types they do not know.
enum TRQItemFunction : std::uint32_t {
    _fctRequestDone = 5,        // request, result, whether a failure counts as an error
    _fctRequestResult = 6,      // handle of the request's list
    _fctProcessRequest = 7,     // request
    _fctImageRequestReset = 9,  // the two values for the device
    _fctDeviceCtrl = 10,        // event, parameter
    _fctEndOfClearQueue = 12,
    _fctRequestUnlocked = 13,  // only wakes the worker
    _fctNone = 0xFFFFFFFF,
};

class CRQItem {
public:
    // The payload is any mix of integers, enumerations and pointers.
    template <class... Payload>
    explicit CRQItem(std::uint32_t function = _fctNone, CEvent* event = nullptr, Payload... payload)
        : Function(function), Data{toWord(payload)...}, pEvent(event) {}

    // Slots count from 0.
    template <class T>
    T get(std::size_t slot) const {
        if constexpr (std::is_pointer_v<T>) {
            return reinterpret_cast<T>(Data[slot]);
        } else {
            return static_cast<T>(Data[slot]);
        }
    }

    std::uint32_t Function;
    std::array<std::uint64_t, 10> Data;
    CEvent* pEvent;  // set by the consumer once it has dealt with the item; may be null

private:
    template <class T>
    static std::uint64_t toWord(T value) {
        if constexpr (std::is_pointer_v<T>) {
            return reinterpret_cast<std::uintptr_t>(value);
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }

    USAGE(CRQItem)
};

}  // namespace ox
