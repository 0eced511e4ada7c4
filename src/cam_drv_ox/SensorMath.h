// Arithmetic that the sensor drivers share.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace ox {

// Drops the fraction, as a cast does, but is defined for every double: it saturates, and NaN gives 0.
inline int truncated(double value) {
    using Limits = std::numeric_limits<int>;
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp<double>(value, Limits::min(), Limits::max()));
}

constexpr int ceil_to_step(int value, int step) {
    return value % step == 0 ? value : value / step * step + step;
}

inline double gainFactorOf(double gain_dB) {
    return std::pow(10.0, gain_dB / 20.0);
}

inline double decibelsOf(double gainFactor) {
    return 20.0 * std::log10(gainFactor);
}

}  // namespace ox
