#include "platform/primitives/Resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ox::prim {

namespace {

constexpr double kCubicCoefficient = -0.75;

// The taps and weights of every output position along one axis, worked out once.
struct AxisSampling {
    int taps = 1;
    std::vector<int> index;      // taps for each output position, clamped into the source
    std::vector<double> weight;  // likewise
};

double cubicWeight(double distance) {
    const double a = kCubicCoefficient;
    const double d = std::abs(distance);
    if (d <= 1.0) {
        return ((a + 2.0) * d - (a + 3.0)) * d * d + 1.0;
    }
    if (d < 2.0) {
        return ((a * d - 5.0 * a) * d + 8.0 * a) * d - 4.0 * a;
    }
    return 0.0;
}

AxisSampling sampleAxis(int sourceSize, int targetSize, Interpolation interpolation) {
    AxisSampling axis;
    axis.taps = interpolation == Interpolation::Nearest ? 1 : interpolation == Interpolation::Linear ? 2 : 4;
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const auto clamp = [sourceSize](int i) { return std::clamp(i, 0, sourceSize - 1); };
    for (int x = 0; x < targetSize; ++x) {
        const double centre = (x + 0.5) * scale;
        if (interpolation == Interpolation::Nearest) {
            axis.index.push_back(clamp(static_cast<int>(std::floor(centre))));
            axis.weight.push_back(1.0);
            continue;
        }
        const double position = centre - 0.5;
        const int base = static_cast<int>(std::floor(position));
        const double t = position - base;
        if (interpolation == Interpolation::Linear) {
            axis.index.insert(axis.index.end(), {clamp(base), clamp(base + 1)});
            axis.weight.insert(axis.weight.end(), {1.0 - t, t});
        } else {
            for (int k = -1; k <= 2; ++k) {
                axis.index.push_back(clamp(base + k));
                axis.weight.push_back(cubicWeight(t - k));
            }
        }
    }
    return axis;
}

// Rounds half up and limits to 0 and maxValue. Below 1, floor(half) is at most 0; from 1 on, truncation is floor, so
// no call to floor is needed. A NaN becomes 0.
template <class Sample>
Sample saturate(double value, int maxValue) {
    const double half = value + 0.5;
    if (!(half >= 1.0)) {
        return Sample{0};
    }
    return half >= maxValue ? static_cast<Sample>(maxValue) : static_cast<Sample>(half);
}

// One channel with `srcStep` and `dstStep` samples from a pixel to the next.
template <class Sample>
void resample(ImageView<const Sample> src, int srcStep, ImageView<Sample> dst, int dstStep, Interpolation interpolation,
              int maxValue) {
    const AxisSampling columns = sampleAxis(src.width, dst.width, interpolation);
    const AxisSampling rows = sampleAxis(src.height, dst.height, interpolation);
    std::vector<double> line(static_cast<std::size_t>(dst.width));
    for (int y = 0; y < dst.height; ++y) {
        std::fill(line.begin(), line.end(), 0.0);
        for (int j = 0; j < rows.taps; ++j) {
            const std::size_t tap = static_cast<std::size_t>(y) * rows.taps + j;
            const Sample* in = src.row(rows.index[tap]);
            const double rowWeight = rows.weight[tap];
            for (int x = 0; x < dst.width; ++x) {
                double sum = 0.0;
                for (int i = 0; i < columns.taps; ++i) {
                    const std::size_t column = static_cast<std::size_t>(x) * columns.taps + i;
                    sum += columns.weight[column] * in[std::ptrdiff_t{columns.index[column]} * srcStep];
                }
                line[static_cast<std::size_t>(x)] += rowWeight * sum;
            }
        }
        Sample* out = dst.row(y);
        for (int x = 0; x < dst.width; ++x) {
            out[std::ptrdiff_t{x} * dstStep] = saturate<Sample>(line[static_cast<std::size_t>(x)], maxValue);
        }
    }
}

// Every channel of a pixel at once, with the tap count known: the same sums as resample, in the same order.
template <class Sample, int Channels, int Taps>
void resamplePixels(ImageView<const Sample> src, ImageView<Sample> dst, const AxisSampling& columns,
                    const AxisSampling& rows, int maxValue) {
    const std::size_t width = static_cast<std::size_t>(dst.width);
    std::vector<double> line(width * Channels);
    for (int y = 0; y < dst.height; ++y) {
        std::fill(line.begin(), line.end(), 0.0);
        for (int j = 0; j < Taps; ++j) {
            const std::size_t tap = static_cast<std::size_t>(y) * Taps + j;
            const Sample* in = src.row(rows.index[tap]);
            const double rowWeight = rows.weight[tap];
            const int* index = columns.index.data();
            const double* weight = columns.weight.data();
            double* sums = line.data();
            for (std::size_t x = 0; x < width; ++x, index += Taps, weight += Taps, sums += Channels) {
                for (int c = 0; c < Channels; ++c) {
                    double sum = 0.0;
                    for (int i = 0; i < Taps; ++i) {
                        sum += weight[i] * in[std::ptrdiff_t{index[i]} * Channels + c];
                    }
                    sums[c] += rowWeight * sum;
                }
            }
        }
        Sample* out = dst.row(y);
        for (std::size_t k = 0; k < width * Channels; ++k) {
            out[k] = saturate<Sample>(line[k], maxValue);
        }
    }
}

}  // namespace

template <class Sample, int Channels>
Status resize(ImageView<const Sample> src, ImageView<Sample> dst, Interpolation interpolation, int maxValue) {
    const Status status = validateEach(src, dst);
    if (status != Status::Ok) {
        return status;
    }
    const AxisSampling columns = sampleAxis(src.width, dst.width, interpolation);
    const AxisSampling rows = sampleAxis(src.height, dst.height, interpolation);
    switch (columns.taps) {
        case 1:
            resamplePixels<Sample, Channels, 1>(src, dst, columns, rows, maxValue);
            break;
        case 2:
            resamplePixels<Sample, Channels, 2>(src, dst, columns, rows, maxValue);
            break;
        default:
            // With four taps the sums of one channel after another run faster.
            for (int channel = 0; channel < Channels; ++channel) {
                resample<Sample>({src.data + channel, src.pitch, src.width, src.height}, Channels,
                                 {dst.data + channel, dst.pitch, dst.width, dst.height}, Channels, interpolation,
                                 maxValue);
            }
            break;
    }
    return status;
}

template <class Sample>
Status resizeChannel(ImageView<const Sample> src, int srcChannels, ImageView<Sample> dst, int dstChannels,
                     Interpolation interpolation, int maxValue) {
    const Status status = validateEach(src, dst);
    if (status == Status::Ok) {
        resample(src, srcChannels, dst, dstChannels, interpolation, maxValue);
    }
    return status;
}

Status resizeYuv422(ImageView<const std::uint8_t> src, ImageView<std::uint8_t> dst, Interpolation interpolation,
                    bool lumaFirst) {
    const Status status = validateEach(src, dst);
    if (status != Status::Ok) {
        return status;
    }
    const int luma = lumaFirst ? 0 : 1;
    const int u = lumaFirst ? 1 : 0;
    const int v = lumaFirst ? 3 : 2;
    const auto at = [](auto view, int offset, int width) {
        return decltype(view){view.data + offset, view.pitch, width, view.height};
    };
    resample(at(src, luma, src.width), 2, at(dst, luma, dst.width), 2, interpolation, 0xFF);
    // U belongs to the even pixels, V to the odd ones.
    resample(at(src, u, (src.width + 1) / 2), 4, at(dst, u, (dst.width + 1) / 2), 4, interpolation, 0xFF);
    if (dst.width / 2 > 0) {
        if (src.width / 2 > 0) {
            resample(at(src, v, src.width / 2), 4, at(dst, v, dst.width / 2), 4, interpolation, 0xFF);
        } else {
            for (int y = 0; y < dst.height; ++y) {
                for (int x = 0; x < dst.width / 2; ++x) {
                    dst.row(y)[4 * x + v] = 0x80;  // no colour difference
                }
            }
        }
    }
    return status;
}

#define OX_INSTANTIATE(Sample)                                                                         \
    template Status resize<Sample, 1>(ImageView<const Sample>, ImageView<Sample>, Interpolation, int); \
    template Status resize<Sample, 3>(ImageView<const Sample>, ImageView<Sample>, Interpolation, int); \
    template Status resize<Sample, 4>(ImageView<const Sample>, ImageView<Sample>, Interpolation, int); \
    template Status resizeChannel<Sample>(ImageView<const Sample>, int, ImageView<Sample>, int, Interpolation, int)

OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
