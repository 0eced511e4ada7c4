#include "platform/primitives/Rotate.h"

#include <hwy/cache_control.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>

namespace ox::prim {

namespace {

struct Turn {
    double c, s;
};

Turn turnOf(double angle) {
    const double radians = angle * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians)};
}

// Inside the source, coordinates are carried in fixed point with so many bits below the point.
constexpr int kFraction = 32;
constexpr double kOne = static_cast<double>(std::int64_t{1} << kFraction);

// Along a row the fixed-point coordinates take a constant step from a start that the exact formula gives; a new start
// every so many pixels keeps them within 2^-32 + (kRun - 1) 2^-33 < 2^-22 of a pixel from the exact point.
constexpr int kRun = 1024;

// A row's source pixels are spread over hundreds of source rows, too far apart for the processor to foresee: each
// pixel asks in advance for the one that lies so many destination rows further down, which the rows to come share.
constexpr int kRowsAhead = 2;

// Where the destination pixels of one row find their source points.
class RowMap {
public:
    RowMap(const Turn& turn, double xShift, double yShift, int v)
        : m_turn(turn),
          m_xShift(xShift),
          m_xFromRow(-(v + 0.5 - yShift) * turn.s),
          m_yFromRow((v + 0.5 - yShift) * turn.c) {}

    // The source point under the centre of destination pixel u.
    double x(int u) const { return column(u) * m_turn.c + m_xFromRow; }
    double y(int u) const { return column(u) * m_turn.s + m_yFromRow; }

private:
    double column(int u) const { return u + 0.5 - m_xShift; }

    Turn m_turn;
    double m_xShift;
    double m_xFromRow;
    double m_yFromRow;
};

// The pixels of [0, count) for which `holds` is true, where `holds` changes at most once along them, near pixel
// `guess` if the guess is good. The search widens from the guess, so a poor one costs time, not the answer.
template <class Holds>
std::pair<int, int> runWhere(int count, double guess, const Holds& holds) {
    const bool first = holds(0);
    if (first == holds(count - 1)) {
        return first ? std::pair{0, count} : std::pair{0, 0};
    }
    // The change lies in (same, differs]: pixel `same` answers as pixel 0 does, pixel `differs` does not.
    const int start = guess >= 1.0 && guess < count - 1 ? static_cast<int>(guess) : count / 2;
    int same = 0;
    int differs = count - 1;
    if (holds(start) == first) {
        same = start;
        for (int reach = 1; same + reach < differs; reach *= 2) {
            if (holds(same + reach) != first) {
                differs = same + reach;
                break;
            }
            same += reach;
        }
    } else {
        differs = start;
        for (int reach = 1; differs - reach > same; reach *= 2) {
            if (holds(differs - reach) == first) {
                same = differs - reach;
                break;
            }
            differs -= reach;
        }
    }
    while (differs - same > 1) {
        const int middle = same + (differs - same) / 2;
        (holds(middle) == first ? same : differs) = middle;
    }
    return first ? std::pair{0, differs} : std::pair{differs, count};
}

// The destination pixels of a row whose centres fall inside the source by the exact formula. Each coordinate, and
// each rounded step of computing it, rises or falls steadily along the row, so those pixels form one run; a NaN
// fails every comparison and leaves the run empty.
std::pair<int, int> insideRun(const RowMap& map, const Turn& turn, int count, int width, int height) {
    int from = 0;
    int to = count;
    const double x0 = map.x(0);
    const double y0 = map.y(0);
    const auto narrow = [&](double guess, const auto& holds) {
        const auto [first, end] = runWhere(count, guess, holds);
        from = std::max(from, first);
        to = std::min(to, end);
    };
    narrow(-x0 / turn.c, [&](int u) { return map.x(u) >= 0.0; });
    narrow((width - x0) / turn.c, [&](int u) { return map.x(u) < width; });
    narrow(-y0 / turn.s, [&](int u) { return map.y(u) >= 0.0; });
    narrow((height - y0) / turn.s, [&](int u) { return map.y(u) < height; });
    return {from, std::max(from, to)};
}

template <class Sample, int Channels>
class Turner {
public:
    // A turn by a NaN or an infinite angle finds no pixel inside the source, and takes no step.
    Turner(ImageView<const Sample> src, const Turn& turn)
        : m_src(src), m_xLimit(std::int64_t{src.width} << kFraction), m_yLimit(std::int64_t{src.height} << kFraction) {
        if (std::isfinite(turn.c) && std::isfinite(turn.s)) {
            m_xStep = std::llround(turn.c * kOne);
            m_yStep = std::llround(turn.s * kOne);
            m_ahead = std::lround(kRowsAhead * turn.c) * std::ptrdiff_t{src.pitch} -
                      std::lround(kRowsAhead * turn.s) * std::ptrdiff_t{sizeof(Sample) * Channels};
        }
    }

    // Destination pixels from `from` to `to` of the row that `map` describes, all inside the source.
    void turn(const RowMap& map, Sample* row, int from, int to) const {
        for (int start = from; start < to; start += kRun) {
            const int count = std::min(kRun, to - start);
            Sample* out = row + std::ptrdiff_t{start} * Channels;
            const auto x = static_cast<std::int64_t>(std::floor(map.x(start) * kOne));
            const auto y = static_cast<std::int64_t>(std::floor(map.y(start) * kOne));
            const std::int64_t xLast = x + m_xStep * (count - 1);
            const std::int64_t yLast = y + m_yStep * (count - 1);
            if (xLast >= 0 && xLast < m_xLimit && yLast >= 0 && yLast < m_yLimit) {
                // Both ends lie inside, and so does every point between them.
                stepAlong(out, count, x, y);
            } else {
                // The run ends where the source does, and a rounded step could leave it.
                for (int u = start; u < start + count; ++u, out += Channels) {
                    // Inside the source the coordinates are not negative, so truncation finds the pixel as floor
                    // would.
                    std::copy_n(pixel(static_cast<std::ptrdiff_t>(map.y(u)), static_cast<std::ptrdiff_t>(map.x(u))),
                                Channels, out);
                }
            }
        }
    }

private:
    const Sample* pixel(std::ptrdiff_t row, std::ptrdiff_t column) const {
        return reinterpret_cast<const Sample*>(reinterpret_cast<const std::byte*>(m_src.data) + row * m_src.pitch) +
               column * Channels;
    }

    void stepAlong(Sample* out, int count, std::int64_t x, std::int64_t y) const {
        for (int k = 0; k < count; ++k, out += Channels) {
            const Sample* from = pixel(y >> kFraction, x >> kFraction);
            std::copy_n(from, Channels, out);
            // Asking for memory outside the image is harmless: it is never read.
            hwy::Prefetch(reinterpret_cast<const std::byte*>(reinterpret_cast<std::uintptr_t>(from) + m_ahead));
            x += m_xStep;
            y += m_yStep;
        }
    }

    ImageView<const Sample> m_src;
    std::int64_t m_xLimit;
    std::int64_t m_yLimit;
    std::int64_t m_xStep = 0;
    std::int64_t m_yStep = 0;
    std::ptrdiff_t m_ahead = 0;  // bytes from a pixel to the one to ask for in advance
};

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
    const Turn t = turnOf(angle);
    const Turner<Sample, Channels> turner(src, t);
    for (int v = 0; v < dst.height; ++v) {
        const RowMap map(t, xShift, yShift, v);
        const auto [from, to] = insideRun(map, t, dst.width, src.width, src.height);
        Sample* row = dst.row(v);
        std::fill_n(row, std::ptrdiff_t{from} * Channels, Sample{0});
        turner.turn(map, row, from, to);
        std::fill(row + std::ptrdiff_t{to} * Channels, row + std::ptrdiff_t{dst.width} * Channels, Sample{0});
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
