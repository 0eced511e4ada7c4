#include "platform/primitives/Resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/Resize.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

#ifndef OX_PRIMITIVES_RESIZE_SAMPLING
#define OX_PRIMITIVES_RESIZE_SAMPLING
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

// Where one pass reads and writes: `Channels` samples of a pixel that lie side by side, `srcStep` and `dstStep`
// samples from one pixel to the next.
template <class Sample>
struct Pass {
    ImageView<const Sample> src;
    int srcStep;
    ImageView<Sample> dst;
    int dstStep;
    int maxValue;
};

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

}  // namespace
}  // namespace ox::prim
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// Every output sample is
//     sum over the row taps j of rowWeight[j] x (sum over the column taps i of weight[i] x sample),
// each sum started at 0 and added in tap order, in double precision. The inner sums of a source row do not depend
// on the output row, so each is worked out once, for all output columns, and kept while output rows still need it;
// the arithmetic of every output value stays as it is written above. A sum starts with its first product, since
// adding that to 0 could change only the sign of a zero, which gives the same sample. Vectors run across the channels
// of a pixel in the inner sums, and across the samples of a row in the outer ones.
template <class Sample, int Channels, int Taps>
class Resampler {
public:
    Resampler(const Pass<Sample>& pass, const AxisSampling& columns, const AxisSampling& rows)
        : m_pass(pass), m_columns(columns), m_rows(rows) {
        const std::size_t lanes = hn::Lanes(Block());
        for (std::vector<double>& sums : m_sums) {
            sums.resize(static_cast<std::size_t>(pass.dst.width) * Channels + lanes);  // lanes beyond the last pixel
        }
        // A block of lanes reads beyond the channels of its pixel; the columns from the first that would read beyond
        // the row take their samples one at a time.
        const std::size_t rowEnd = static_cast<std::size_t>(pass.src.width - 1) * pass.srcStep + Channels;
        const auto width = static_cast<std::size_t>(pass.dst.width);
        m_wholeBlocks = width;
        m_offset.reserve(columns.index.size());
        for (std::size_t k = 0; k < columns.index.size(); ++k) {
            m_offset.push_back(static_cast<std::size_t>(columns.index[k]) * pass.srcStep);
            const std::size_t reach = m_offset.back() + ((Channels + lanes - 1) / lanes) * lanes;
            if (reach > rowEnd) {
                m_wholeBlocks = std::min(m_wholeBlocks, k / Taps);
            }
        }
        // Away from the edges the taps of a column are neighbours, and one offset finds them all.
        const auto neighbours = [&](std::size_t x) {
            for (std::size_t i = 1; i < Taps; ++i) {
                if (columns.index[x * Taps + i] != columns.index[x * Taps] + static_cast<int>(i)) {
                    return false;
                }
            }
            return true;
        };
        m_neighbours = 0;
        while (m_neighbours < m_wholeBlocks && !neighbours(m_neighbours)) {
            ++m_neighbours;
        }
        m_neighboursEnd = m_neighbours;
        while (m_neighboursEnd < m_wholeBlocks && neighbours(m_neighboursEnd)) {
            ++m_neighboursEnd;
        }
        // The weights as whole blocks, to be read rather than broadcast.
        m_blockWeight.reserve(columns.weight.size() * lanes);
        for (const double weight : columns.weight) {
            m_blockWeight.insert(m_blockWeight.end(), lanes, weight);
        }
    }

    void run() {
        for (int y = 0; y < m_pass.dst.height; ++y) {
            std::array<const double*, Taps> sums;
            for (int j = 0; j < Taps; ++j) {
                sums[static_cast<std::size_t>(j)] = sumsOfRow(y, j);
            }
            writeRow(y, sums);
        }
    }

private:
    // The channels of one pixel, or as many of them as a vector holds; lanes beyond them are never stored.
    using Block = hn::CappedTag<double, Channels == 1 ? 1 : 4>;
    using Lane = hn::CappedTag<double, 1>;

    // The inner sums of row tap j of output row y, from the kept ones when they are there.
    const double* sumsOfRow(int y, int j) {
        const int row = m_rows.index[static_cast<std::size_t>(y) * Taps + static_cast<std::size_t>(j)];
        for (std::size_t slot = 0; slot < Taps; ++slot) {
            if (m_kept[slot] == row) {
                return m_sums[slot].data();
            }
        }
        // A slot whose row no tap of this output row uses; rows only move down, so it is not needed again.
        std::size_t free = 0;
        const int* taps = &m_rows.index[static_cast<std::size_t>(y) * Taps];
        while (std::find(taps, taps + Taps, m_kept[free]) != taps + Taps) {
            ++free;
        }
        m_kept[free] = row;
        const Sample* in = m_pass.src.row(row);
        double* sums = m_sums[free].data();
        sumColumns<false>(Block(), in, 0, m_neighbours, sums);
        sumColumns<true>(Block(), in, m_neighbours, m_neighboursEnd, sums);
        sumColumns<false>(Block(), in, m_neighboursEnd, m_wholeBlocks, sums);
        sumColumns<false>(Lane(), in, m_wholeBlocks, static_cast<std::size_t>(m_pass.dst.width), sums);
        return sums;
    }

    // The inner sums of the output columns first to end - 1.
    template <bool Neighbours, class D>
    void sumColumns(D d, const Sample* in, std::size_t first, std::size_t end, double* sums) const {
        const std::size_t lanes = hn::Lanes(d);
        const bool blocks = lanes == hn::Lanes(Block());
        const hn::Rebind<Sample, D> narrow;
        const hn::Rebind<std::int32_t, D> wide;
        const std::size_t* offset = m_offset.data() + first * Taps;
        const double* weight = m_columns.weight.data() + first * Taps;
        const double* blockWeight = m_blockWeight.data() + first * Taps * lanes;
        const auto step = static_cast<std::size_t>(m_pass.srcStep);
        sums += first * Channels;
        for (std::size_t x = first; x < end;
             ++x, offset += Taps, weight += Taps, blockWeight += Taps * lanes, sums += Channels) {
            for (std::size_t c = 0; c < Channels; c += lanes) {
                const auto product = [&](std::size_t i) HWY_ATTR {
                    const Sample* at = in + (Neighbours ? offset[0] + i * step : offset[i]) + c;
                    const auto samples = hn::PromoteTo(d, hn::PromoteTo(wide, hn::LoadU(narrow, at)));
                    return hn::Mul(blocks ? hn::LoadU(d, blockWeight + i * lanes) : hn::Set(d, weight[i]), samples);
                };
                auto sum = product(0);
                for (std::size_t i = 1; i < Taps; ++i) {
                    sum = hn::Add(sum, product(i));
                }
                hn::StoreU(sum, d, sums + c);
            }
        }
    }

    // The pointers come as a copy, which no stored sample can be taken to change.
    void writeRow(int y, const std::array<const double*, Taps> sums) const {
        std::array<double, Taps> rowWeight;
        for (std::size_t j = 0; j < Taps; ++j) {
            rowWeight[j] = m_rows.weight[static_cast<std::size_t>(y) * Taps + j];
        }
        Sample* out = m_pass.dst.row(y);
        const int count = m_pass.dst.width * Channels;
        if (m_pass.dstStep != Channels) {
            for (int k = 0; k < count; ++k) {
                double value = 0.0;
                for (std::size_t j = 0; j < Taps; ++j) {
                    value += rowWeight[j] * sums[j][k];
                }
                out[std::ptrdiff_t{k / Channels} * m_pass.dstStep + k % Channels] =
                    saturate<Sample>(value, m_pass.maxValue);
            }
            return;
        }
        const double maxValue = m_pass.maxValue;
        forEachVector<double>(count, [&](auto d, std::size_t k) HWY_ATTR {
            const auto product = [&](std::size_t j)
                                     HWY_ATTR { return hn::Mul(hn::Set(d, rowWeight[j]), hn::LoadU(d, sums[j] + k)); };
            auto value = product(0);
            for (std::size_t j = 1; j < Taps; ++j) {
                value = hn::Add(value, product(j));
            }
            // As saturate: half below 1 gives 0, from maxValue on maxValue, else its whole part. The sums are always
            // finite, so that a half below 1 may as well be limited to 0 first. A whole double below 2^52 plus 2^52
            // holds the whole number in its low bits.
            const auto half = hn::Add(value, hn::Set(d, 0.5));
            const auto limited = hn::Min(hn::Max(half, hn::Zero(d)), hn::Set(d, maxValue));
            constexpr double kTwoTo52 = 4503599627370496.0;
            const hn::RebindToUnsigned<decltype(d)> du;
            const auto whole = hn::BitCast(du, hn::Add(hn::Floor(limited), hn::Set(d, kTwoTo52)));
            const hn::Rebind<Sample, decltype(d)> narrow;
            hn::StoreU(hn::TruncateTo(narrow, whole), narrow, out + k);
        });
    }

    const Pass<Sample>& m_pass;
    const AxisSampling& m_columns;
    const AxisSampling& m_rows;
    std::vector<std::size_t> m_offset;             // of each column tap's sample in a source row
    std::size_t m_wholeBlocks;                     // output columns whose blocks stay within a source row
    std::size_t m_neighbours;                      // the first column of the run whose taps are neighbours
    std::size_t m_neighboursEnd;                   // and the end of that run
    std::vector<double> m_blockWeight;             // each column weight repeated for the lanes of a block
    std::array<std::vector<double>, Taps> m_sums;  // the inner sums of the rows in m_kept
    std::array<int, Taps> m_kept = filled(-1);

    static std::array<int, Taps> filled(int value) {
        std::array<int, Taps> all;
        all.fill(value);
        return all;
    }
};

template <class Sample, int Channels, int Taps>
void resample(const Pass<Sample>& pass, const AxisSampling& columns, const AxisSampling& rows) {
    Resampler<Sample, Channels, Taps>(pass, columns, rows).run();
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {
namespace {

template <class Sample, int Channels>
void resamplePass(const Pass<Sample>& pass, Interpolation interpolation) {
    const AxisSampling columns = sampleAxis(pass.src.width, pass.dst.width, interpolation);
    const AxisSampling rows = sampleAxis(pass.src.height, pass.dst.height, interpolation);
    switch (interpolation) {
        case Interpolation::Nearest:
            OX_DISPATCH(resample<Sample, Channels, 1>)(pass, columns, rows);
            break;
        case Interpolation::Linear:
            OX_DISPATCH(resample<Sample, Channels, 2>)(pass, columns, rows);
            break;
        case Interpolation::Cubic:
            OX_DISPATCH(resample<Sample, Channels, 4>)(pass, columns, rows);
            break;
    }
}

// One channel with `srcStep` and `dstStep` samples from a pixel to the next.
template <class Sample>
void resampleChannel(ImageView<const Sample> src, int srcStep, ImageView<Sample> dst, int dstStep,
                     Interpolation interpolation, int maxValue) {
    resamplePass<Sample, 1>({src, srcStep, dst, dstStep, maxValue}, interpolation);
}

}  // namespace

template <class Sample, int Channels>
Status resize(ImageView<const Sample> src, ImageView<Sample> dst, Interpolation interpolation, int maxValue) {
    const Status status = validateEach(src, dst);
    if (status == Status::Ok) {
        resamplePass<Sample, Channels>({src, Channels, dst, Channels, maxValue}, interpolation);
    }
    return status;
}

template <class Sample>
Status resizeChannel(ImageView<const Sample> src, int srcChannels, ImageView<Sample> dst, int dstChannels,
                     Interpolation interpolation, int maxValue) {
    const Status status = validateEach(src, dst);
    if (status == Status::Ok) {
        resampleChannel(src, srcChannels, dst, dstChannels, interpolation, maxValue);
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
    resampleChannel(at(src, luma, src.width), 2, at(dst, luma, dst.width), 2, interpolation, 0xFF);
    // U belongs to the even pixels, V to the odd ones.
    resampleChannel(at(src, u, (src.width + 1) / 2), 4, at(dst, u, (dst.width + 1) / 2), 4, interpolation, 0xFF);
    if (dst.width / 2 > 0) {
        if (src.width / 2 > 0) {
            resampleChannel(at(src, v, src.width / 2), 4, at(dst, v, dst.width / 2), 4, interpolation, 0xFF);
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
#endif
