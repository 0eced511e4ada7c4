#include "platform/primitives/LookUp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ox::prim {
namespace {

// The value of the cubic through four points at x.
double cubicAt(const double (&xs)[4], const double (&ys)[4], double x) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        double term = ys[i];
        for (int j = 0; j < 4; ++j) {
            if (j != i) {
                term *= (x - xs[j]) / (xs[i] - xs[j]);
            }
        }
        sum += term;
    }
    return sum;
}

bool usable(const LevelTable& table) {
    if (table.values == nullptr || table.levels == nullptr || table.count < 2) {
        return false;
    }
    for (int k = 1; k < table.count; ++k) {
        if (table.levels[k] <= table.levels[k - 1]) {
            return false;
        }
    }
    return true;
}

// Every sample value's result, worked out once.
template <class Sample>
std::vector<Sample> denseTable(const LevelTable& t, Interpolation interpolation) {
    constexpr int kMaximum = std::numeric_limits<Sample>::max();
    std::vector<Sample> dense(std::size_t{kMaximum} + 1);
    const auto limited = [](double v) {
        return static_cast<Sample>(std::clamp(std::floor(v + 0.5), 0.0, static_cast<double>(kMaximum)));
    };
    int k = 0;
    for (int v = 0; v <= kMaximum; ++v) {
        Sample result = static_cast<Sample>(v);
        if (v >= t.levels[0] && v <= t.levels[t.count - 1]) {
            while (k + 2 < t.count && v >= t.levels[k + 1]) {
                ++k;
            }
            if (v == t.levels[t.count - 1]) {
                result = limited(t.values[t.count - 1]);
            } else if (interpolation == Interpolation::Threshold) {
                result = limited(t.values[k]);
            } else if (interpolation == Interpolation::Linear || t.count < 4) {
                const double share = double(v - t.levels[k]) / (t.levels[k + 1] - t.levels[k]);
                result = limited(t.values[k] + share * (t.values[k + 1] - t.values[k]));
            } else {
                const int first = std::clamp(k - 1, 0, t.count - 4);
                double xs[4], ys[4];
                for (int i = 0; i < 4; ++i) {
                    xs[i] = t.levels[first + i];
                    ys[i] = t.values[first + i];
                }
                result = limited(cubicAt(xs, ys, v));
            }
        }
        dense[static_cast<std::size_t>(v)] = result;
    }
    return dense;
}

}  // namespace

template <class Sample, int Channels, int Used>
Status lookUp(ImageView<Sample> image, const std::array<LevelTable, Used>& tables, Interpolation interpolation) {
    static_assert(Used == Channels || (Channels == 4 && Used == 3));
    Status status = validate(image);
    if (status == Status::Ok && !std::all_of(tables.begin(), tables.end(), usable)) {
        status = Status::BadSize;
    }
    if (status != Status::Ok) {
        return status;
    }
    std::array<std::vector<Sample>, Used> dense;
    for (int c = 0; c < Used; ++c) {
        dense[c] = denseTable<Sample>(tables[c], interpolation);
    }
    for (int y = 0; y < image.height; ++y) {
        Sample* row = image.row(y);
        for (int x = 0; x < image.width; ++x, row += Channels) {
            for (int c = 0; c < Used; ++c) {
                row[c] = dense[c][row[c]];
            }
        }
    }
    return status;
}

#define OX_INSTANTIATE(Sample)                                                                                \
    template Status lookUp<Sample, 1, 1>(ImageView<Sample>, const std::array<LevelTable, 1>&, Interpolation); \
    template Status lookUp<Sample, 3, 3>(ImageView<Sample>, const std::array<LevelTable, 3>&, Interpolation); \
    template Status lookUp<Sample, 4, 3>(ImageView<Sample>, const std::array<LevelTable, 3>&, Interpolation)

OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
