/*
 * Applies the gamma curve by table lookup. Both overloads validate their views first, then replace
 * samples in place from a table that curve() builds on first use for each sample type, so the
 * power function never runs per pixel.
 */
#include "platform/primitives/Gamma.h"

#include <cmath>
#include <limits>
#include <vector>

namespace ox::prim {
namespace {

// The result of every sample value, worked out once for the process.
template <class Sample>
const std::vector<Sample>& curve() {
    // Initialisation of a local static is thread-safe, so concurrent first callers share one
    // finished table.
    static const std::vector<Sample> table = [] {
        constexpr double kMaximum = std::numeric_limits<Sample>::max();
        // One entry for each possible sample, 65536 for 16 bits, so lookups need no bounds check.
        std::vector<Sample> values(std::size_t{std::numeric_limits<Sample>::max()} + 1);
        for (std::size_t v = 0; v < values.size(); ++v) {
            const double x = static_cast<double>(v) / kMaximum;
            const double y = x < 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
            // For 8 bits, v = 4 gives x = 0.0157, on the linear part, and so 18; the minimum keeps
            // floating-point error from passing the largest sample.
            values[v] = static_cast<Sample>(std::fmin(std::floor(y * kMaximum + 0.5), kMaximum));
        }
        return values;
    }();
    return table;
}

}  // namespace

template <class Sample, int Channels>
Status gammaForward(ImageView<Sample> image) {
    static_assert(Channels == 3 || Channels == 4);
    const Status status = validate(image);
    if (status != Status::Ok) {
        return status;
    }
    const std::vector<Sample>& table = curve<Sample>();
    for (int y = 0; y < image.height; ++y) {
        Sample* pixel = image.row(y);
        for (int x = 0; x < image.width; ++x, pixel += Channels) {
            // Stops at three while the pixel pointer advances by Channels, which leaves a fourth
            // sample untouched.
            for (int c = 0; c < 3; ++c) {
                pixel[c] = table[pixel[c]];
            }
        }
    }
    return status;
}

template <class Sample>
Status gammaForward(const Planes<Sample, 3>& planes) {
    const Status status = validate(planes[0], planes[1], planes[2]);
    if (status != Status::Ok) {
        return status;
    }
    const std::vector<Sample>& table = curve<Sample>();
    for (const ImageView<Sample>& plane : planes) {
        for (int y = 0; y < planes[0].height; ++y) {
            Sample* sample = plane.row(y);
            for (int x = 0; x < planes[0].width; ++x) {
                sample[x] = table[sample[x]];
            }
        }
    }
    return status;
}

template Status gammaForward<std::uint8_t, 3>(ImageView<std::uint8_t>);
template Status gammaForward<std::uint8_t, 4>(ImageView<std::uint8_t>);
template Status gammaForward<std::uint16_t, 3>(ImageView<std::uint16_t>);
template Status gammaForward<std::uint8_t>(const Planes<std::uint8_t, 3>&);

}  // namespace ox::prim
