#include "platform/primitives/Rotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ox::prim {

namespace {

struct Turn {
    double c, s;
};

Turn turnOf(double angle) {
    const double radians = angle * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians)};
}

}  // namespace

Bounds rotatedBounds(int width, int height, double angle) {
    const Turn t = turnOf(angle);
    Bounds bounds{0.0, 0.0, 0.0, 0.0};
    const double corners[4][2] = {
        {0.0, 0.0}, {double(width), 0.0}, {0.0, double(height)}, {double(width), double(height)}};
    bool first = true;
    for (const auto& corner : corners) {
        const double x = corner[0] * t.c + corner[1] * t.s;
        const double y = -corner[0] * t.s + corner[1] * t.c;
        bounds.xMin = first ? x : std::min(bounds.xMin, x);
        bounds.xMax = first ? x : std::max(bounds.xMax, x);
        bounds.yMin = first ? y : std::min(bounds.yMin, y);
        bounds.yMax = first ? y : std::max(bounds.yMax, y);
        first = false;
    }
    return bounds;
}

template <class Sample, int Channels>
Status rotate(ImageView<const Sample> src, ImageView<Sample> dst, double angle, double xShift, double yShift) {
    const Status status = validateEach(src, dst);
    if (status != Status::Ok) {
        return status;
    }
    // The inverse turn, split into what each column and each row of the destination adds.
    const Turn t = turnOf(angle);
    std::vector<double> xFromColumn(static_cast<std::size_t>(dst.width));
    std::vector<double> yFromColumn(xFromColumn.size());
    for (int u = 0; u < dst.width; ++u) {
        const double x = u + 0.5 - xShift;
        xFromColumn[static_cast<std::size_t>(u)] = x * t.c;
        yFromColumn[static_cast<std::size_t>(u)] = x * t.s;
    }
    for (int v = 0; v < dst.height; ++v) {
        const double y = v + 0.5 - yShift;
        const double xFromRow = -y * t.s;
        const double yFromRow = y * t.c;
        Sample* out = dst.row(v);
        for (int u = 0; u < dst.width; ++u, out += Channels) {
            // The source pixel that holds the point. Inside the source the coordinates are not negative, so
            // truncation finds it as floor would; a NaN fails every comparison.
            const double xs = xFromColumn[static_cast<std::size_t>(u)] + xFromRow;
            const double ys = yFromColumn[static_cast<std::size_t>(u)] + yFromRow;
            if (xs >= 0.0 && ys >= 0.0 && xs < src.width && ys < src.height) {
                std::copy_n(src.row(static_cast<int>(ys)) + std::ptrdiff_t{static_cast<int>(xs)} * Channels, Channels,
                            out);
            } else {
                std::fill_n(out, Channels, Sample{0});
            }
        }
    }
    return status;
}

#define OX_INSTANTIATE(Sample)                                                                             \
    template Status rotate<Sample, 1>(ImageView<const Sample>, ImageView<Sample>, double, double, double); \
    template Status rotate<Sample, 3>(ImageView<const Sample>, ImageView<Sample>, double, double, double); \
    template Status rotate<Sample, 4>(ImageView<const Sample>, ImageView<Sample>, double, double, double)

OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
