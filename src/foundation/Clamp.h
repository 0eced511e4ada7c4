// Limits a value to a range, testing the upper limit first: with low > high, a value above high
// gives high, one below low gives low, and one between them stays.
#pragma once

namespace ox {

template <class T>
constexpr const T& clamp(const T& value, const T& low, const T& high) {
    if (value > high) {
        return high;
    }
    if (value < low) {
        return low;
    }
    return value;
}

constexpr const unsigned int& ClampToRange_u32(const unsigned int& value, const unsigned int& low,
                                               const unsigned int& high) {
    return clamp(value, low, high);
}

}  // namespace ox
