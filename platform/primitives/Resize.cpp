#include "platform/primitives/Resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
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

    // The samples of a source row from the first pixel's first to the last pixel's last.
    std::size_t sourceSpan(int channels) const {
        return static_cast<std::size_t>(src.width - 1) * static_cast<std::size_t>(srcStep) +
               static_cast<std::size_t>(channels);
    }
};

// Rounds half up and limits to 0 and maxValue. Below 1, floor(half) is at most 0; from 1 on, truncation is floor, so
// no call to floor is needed. A NaN becomes 0.
template <class Sample, class Real>
Sample saturate(Real value, int maxValue) {
    const Real half = value + Real{0.5};
    if (!(half >= Real{1})) {
        return Sample{0};
    }
    return half >= static_cast<Real>(maxValue) ? static_cast<Sample>(maxValue) : static_cast<Sample>(half);
}

// Nearest neighbour: every output sample is a source sample, limited to maxValue. An output row from the same source
// row as the one before is a copy of it.
template <class Sample, int Channels>
void copyNearest(const Pass<Sample>& pass, const AxisSampling& columns, const AxisSampling& rows) {
    const auto srcStep = static_cast<std::size_t>(pass.srcStep);
    const auto dstStep = static_cast<std::size_t>(pass.dstStep);
    const auto width = static_cast<std::size_t>(pass.dst.width);
    const auto maxValue = static_cast<Sample>(std::min<int>(pass.maxValue, std::numeric_limits<Sample>::max()));
    const bool limited = maxValue < std::numeric_limits<Sample>::max();
    for (int y = 0; y < pass.dst.height; ++y) {
        const auto row = static_cast<std::size_t>(y);
        Sample* out = pass.dst.row(y);
        if (y > 0 && rows.index[row] == rows.index[row - 1] && dstStep == Channels) {
            std::memcpy(out, pass.dst.row(y - 1), width * Channels * sizeof(Sample));
            continue;
        }
        const Sample* in = pass.src.row(rows.index[row]);
        for (std::size_t x = 0; x < width; ++x) {
            std::array<Sample, Channels> pixel;
            std::memcpy(pixel.data(), in + static_cast<std::size_t>(columns.index[x]) * srcStep, sizeof(pixel));
            if (limited) {
                for (Sample& sample : pixel) {
                    sample = std::min(sample, maxValue);
                }
            }
            std::memcpy(out + x * dstStep, pixel.data(), sizeof(pixel));
        }
    }
}

// 8-bit samples are resampled in fixed point. Weights are whole multiples of 2^-14 whose sum at every position is
// exactly 1, so that a uniform image stays uniform; a weight differs from the exact one by at most 2.5 units (each is
// rounded, and the largest takes up the sum's rounding), all weights of a position together by at most 4 units.
// After the first of the two passes a value keeps 6 fractional bits in 16 bits.
//
// Bounds, with cubic weights the widest (a = -0.75: the weights of a position sum to 1, their magnitudes to at most
// 1.375, the negative ones to at least -0.1875, the positive ones to at most 1.1875): a weight lies within
// -0.094 x 2^14 - 1 and 2^14 + 3. A first-pass value lies in -0.1875 x 255 .. 1.1875 x 255, times 2^6 that is
// -3060 .. 19380 (0 .. 16320 with two taps), and every partial sum of its products within 1.375 x 255 x 2^6 = 22440.
// A second-pass sum of 32-bit products lies within 1.376 x 2^14 x 19380 < 2^29, a pair of them within
// 2 x (2^14 + 3) x 19380 < 2^30, and a sum of 16-bit products (each over 2^15) within 1.376 x 19380 / 2 = 13330.
// MulFixedPoint15 takes two factors below 2^15 in magnitude, one of them below 2^14 + 3 or, blending below, a factor
// below 2^14 times one below 2^15; the doubled product stays below 2^31 in every form, and no factor is -2^15. So no
// lane and no product leaves the signed range of its type, whatever the samples.
//
// Error: the first pass differs from the exact weighted sum by at most 4 x 2^-14 x 255 < 0.063 for its weights and
// 4 x 2^-7 for its roundings, 0.094 in all; the second adds 1.375 x 0.094 = 0.13 of it, 4 x 2^-14 x 303 < 0.075 for
// its weights and at most 4 x 2^-6 for its roundings: below 0.27 of a step before the final rounding, so an output
// sample is within one step of the exactly rounded value, and a uniform image's value is exact.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kFractionBits = 6;

std::vector<std::int16_t> fixedWeights(const AxisSampling& axis) {
    std::vector<std::int16_t> fixed(axis.weight.size());
    const auto taps = static_cast<std::size_t>(axis.taps);
    for (std::size_t first = 0; first < fixed.size(); first += taps) {
        long sum = 0;
        std::size_t largest = first;
        for (std::size_t k = first; k < first + taps; ++k) {
            const long weight = std::lround(axis.weight[k] * kWeightOne);
            fixed[k] = static_cast<std::int16_t>(weight);
            sum += weight;
            largest = axis.weight[k] > axis.weight[largest] ? k : largest;
        }
        fixed[largest] = static_cast<std::int16_t>(fixed[largest] + (kWeightOne - sum));
    }
    return fixed;
}

// How the sums across a row run in vectors. The output samples go in groups of four, one group to a 16-byte block of
// 32-bit sums. For each pair of taps a group loads the 16 bytes of input that hold all its samples, shuffles each
// output sample's two samples side by side into 16-bit lanes, and multiplies them by its two weights, adding the pair.
// Two vectors of sums at a time are narrowed into one of 16 bits, block by block: the first vector's block b goes
// before the second's. So a step over 2 x N groups (N blocks to a vector) keeps group 2b in the first vector's block b
// and group 2b + 1 in the second's, and the tables list the groups in that order.
//
// Pixels of four channels and two taps, read from the row summed down, blend instead: with weights 1 - t and t, a
// pixel a and its neighbour b give a + (b - a) t in 16-bit lanes, two pixels to a block, the tables again listing the
// even pixels of a step before the odd ones. A tap that the edge repeats goes into the weight of the pixel it repeats,
// which gives the same sum.
constexpr std::size_t kBlock = 16;
constexpr std::size_t kWidestBlocks = 4;  // of a 64-byte vector

struct Windows {
    bool blend = false;
    std::size_t entries = 0;            // for each pair of taps: groups, to whole steps of the widest vectors
    std::vector<std::int32_t> start;    // in bytes, for each pair of taps and group
    std::vector<std::uint8_t> shuffle;  // kBlock for each
    std::vector<std::int16_t> weight;   // 8 for each; blended, t in units of 2^-15 for each sample of each pixel
};

// Where group `group` of a pair's groups lies in the tables: in the order of the steps.
std::size_t entryOf(std::size_t group, std::size_t blocks) {
    const std::size_t inStep = group % (2 * blocks);
    return group - inStep + inStep % 2 * blocks + inStep / 2;
}

std::size_t wholeSteps(std::size_t groups) {
    const std::size_t stepGroups = 2 * kWidestBlocks;
    return (groups + stepGroups - 1) / stepGroups * stepGroups;
}

std::size_t outputSamples(const AxisSampling& columns, int channels) {
    return columns.index.size() / static_cast<std::size_t>(columns.taps) * static_cast<std::size_t>(channels);
}

// Calls visit(lane, position, weight) for the eight lanes of a group and one pair of taps: where in the row each
// sample lies, and its weight. Beyond the row a group repeats its last sample with no weight.
template <class Visit>
void forEachLane(const AxisSampling& columns, const std::vector<std::int16_t>& weights, int channels, int step,
                 std::size_t group, std::size_t pair, const Visit& visit) {
    const auto taps = static_cast<std::size_t>(columns.taps);
    const auto perPixel = static_cast<std::size_t>(channels);
    const std::size_t count = outputSamples(columns, channels);
    for (std::size_t lane = 0; lane < 8; ++lane) {
        const std::size_t sample = std::min(group * 4 + lane / 2, count - 1);
        const std::size_t tap = sample / perPixel * taps + 2 * pair + lane % 2;
        visit(lane, static_cast<std::size_t>(columns.index[tap]) * static_cast<std::size_t>(step) + sample % perPixel,
              group * 4 + lane / 2 < count ? weights[tap] : std::int16_t{0});
    }
}

// Whether every group's samples fit into one window of `In` samples within the `readable` ones of a row.
template <class In>
bool windowsFit(const AxisSampling& columns, const std::vector<std::int16_t>& weights, int channels, int step,
                std::size_t readable) {
    const std::size_t width = kBlock / sizeof(In);
    bool fit = readable >= width;
    for (std::size_t group = 0; fit && group < (outputSamples(columns, channels) + 3) / 4; ++group) {
        for (std::size_t pair = 0; pair < static_cast<std::size_t>(columns.taps) / 2; ++pair) {
            std::size_t low = readable;
            std::size_t high = 0;
            forEachLane(columns, weights, channels, step, group, pair, [&](std::size_t, std::size_t at, std::int16_t) {
                low = std::min(low, at);
                high = std::max(high, at);
            });
            fit = fit && high - low < width;
        }
    }
    return fit;
}

// The windows for `In` samples of a row of which `readable` can be read, for vectors of `blocks` blocks; every
// group's samples must fit.
template <class In>
Windows buildWindows(const AxisSampling& columns, const std::vector<std::int16_t>& weights, int channels, int step,
                     std::size_t readable, std::size_t blocks) {
    const std::size_t width = kBlock / sizeof(In);
    const std::size_t pairs = static_cast<std::size_t>(columns.taps) / 2;
    Windows windows;
    windows.entries = wholeSteps((outputSamples(columns, channels) + 3) / 4);
    windows.start.resize(pairs * windows.entries);
    windows.shuffle.resize(pairs * windows.entries * kBlock);
    windows.weight.resize(pairs * windows.entries * 8);
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        for (std::size_t group = 0; group < windows.entries; ++group) {
            const std::size_t entry = pair * windows.entries + entryOf(group, blocks);
            std::array<std::size_t, 8> position;
            forEachLane(columns, weights, channels, step, group, pair,
                        [&](std::size_t lane, std::size_t at, std::int16_t weight) {
                            position[lane] = at;
                            windows.weight[entry * 8 + lane] = weight;
                        });
            const std::size_t start = std::min(*std::min_element(position.begin(), position.end()), readable - width);
            windows.start[entry] = static_cast<std::int32_t>(start * sizeof(In));
            for (std::size_t lane = 0; lane < 8; ++lane) {
                const std::size_t at = (position[lane] - start) * sizeof(In);
                std::uint8_t* to = &windows.shuffle[entry * kBlock + 2 * lane];
                to[0] = static_cast<std::uint8_t>(at);
                to[1] = sizeof(In) == 1 ? std::uint8_t{0x80} : static_cast<std::uint8_t>(at + 1);  // 0x80 gives 0
            }
        }
    }
    return windows;
}

// The windows of pixels of four channels of 16-bit values and two taps, blended, read from a row with room for a
// pixel behind it. A pixel with all weight on its second tap takes that tap as its first.
Windows buildBlendWindows(const AxisSampling& columns, const std::vector<std::int16_t>& weights, std::size_t blocks) {
    constexpr std::size_t kPixelBytes = 4 * sizeof(std::int16_t);
    const std::size_t pixels = columns.index.size() / 2;
    Windows windows;
    windows.blend = true;
    windows.entries = wholeSteps(pixels);
    windows.start.resize(windows.entries);
    windows.weight.resize(windows.entries * 4);
    for (std::size_t x = 0; x < windows.entries; ++x) {
        const std::size_t from = std::min(x, pixels - 1) * 2;
        const int* index = &columns.index[from];
        int first = std::min(index[0], index[1]);
        int t = 0;
        for (std::size_t k = 0; k < 2 && x < pixels; ++k) {
            t += index[k] == first + 1 ? weights[from + k] : 0;
        }
        if (t == kWeightOne) {
            ++first;
            t = 0;
        }
        windows.start[entryOf(x, blocks)] = static_cast<std::int32_t>(static_cast<std::size_t>(first) * kPixelBytes);
        std::fill_n(&windows.weight[x * 4], 4, static_cast<std::int16_t>(2 * t));
    }
    return windows;
}

// What a sum across costs for each output sample, against one tap of a sum down: blending pixels in vectors, in
// vectors of groups, or one sample at a time, as measured.
double acrossCost(int taps, bool windows, bool blend) {
    return taps * (blend ? 1.25 : windows ? 2.5 : 16.0);
}

// Which of the two orders does less work: across each needed source row and then down, or down into one source-wide
// row for each output row and then across it.
bool acrossFirst(std::size_t rowsUsed, std::size_t outputRows, std::size_t span, std::size_t count, int taps,
                 double acrossThenDownCost, double downThenAcrossCost) {
    const double acrossThenDown =
        static_cast<double>(rowsUsed * count) * acrossThenDownCost + static_cast<double>(outputRows * count) * taps;
    const double downThenAcross =
        static_cast<double>(outputRows * span) * taps + static_cast<double>(outputRows * count) * downThenAcrossCost;
    return acrossThenDown <= downThenAcross;
}

std::size_t distinctRows(const AxisSampling& rows) {
    std::size_t count = 0;
    int last = -1;
    for (const int row : rows.index) {
        // Rows only move down, and the taps of one output row are in order.
        if (row > last) {
            ++count;
            last = row;
        }
    }
    return count;
}

}  // namespace
}  // namespace ox::prim
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

#if HWY_TARGET != HWY_SCALAR
// A vector whose 16-byte blocks each come from a place of their own: block b from bytes + start[b].
template <class D>
HWY_INLINE hn::Vec<D> loadBlocks(D d, const std::uint8_t* bytes, const std::int32_t* start) {
    if constexpr (hn::MaxLanes(d) <= kBlock) {
        return hn::LoadU(d, bytes + start[0]);
    } else {
        const hn::Half<D> half;
        return hn::Combine(d, loadBlocks(half, bytes, start + hn::MaxLanes(half) / kBlock),
                           loadBlocks(half, bytes, start));
    }
}
#endif

// As forEachVector, with whole vectors and then single lanes, all in the caller's loop, where the compiler keeps what
// the body reads in registers.
template <class Lane, class Body>
HWY_INLINE void forEachPosition(std::size_t count, const Body& body) {
    const hn::ScalableTag<Lane> d;
    std::size_t x = 0;
    for (; x + hn::Lanes(d) <= count; x += hn::Lanes(d)) {
        body(d, x);
    }
#if HWY_TARGET != HWY_SCALAR
    const hn::CappedTag<Lane, 1> one;
    for (; x < count; ++x) {
        body(one, x);
    }
#endif
}

// Calls body(i) for i = 0 .. Count - 1, written out, as the compiler does not always do for a loop over taps.
template <std::size_t Count, class Body>
HWY_INLINE void unrolled(const Body& body) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (body(I), ...);
    }
    (std::make_index_sequence<Count>());
}

// 8-bit samples, two or four taps, in the fixed point described above.
template <int Channels, int Taps>
class FixedResampler {
    using Byte = std::uint8_t;
    using Value = std::int16_t;  // with kFractionBits
    static constexpr std::size_t kPairs = Taps / 2;
    static constexpr bool kBlocks = HWY_TARGET != HWY_SCALAR;  // the single lane of the portable form holds none
    static constexpr std::size_t kChunkSteps = 32;             // steps across after each stretch of sums down

public:
    FixedResampler(const Pass<Byte>& pass, const AxisSampling& columns, const AxisSampling& rows)
        : m_pass(pass),
          m_columns(columns),
          m_rows(rows),
          m_columnWeights(fixedWeights(columns)),
          m_rowWeights(fixedWeights(rows)),
          m_span(pass.sourceSpan(Channels)),
          m_count(static_cast<std::size_t>(pass.dst.width) * Channels),
          m_maxValue(std::min(pass.maxValue, 255)) {
        const std::size_t blocks = kBlocks ? hn::Lanes(hn::ScalableTag<Byte>()) / kBlock : 1;
        // The row summed down has room behind it for a window that starts at its last sample.
        const std::size_t padded = m_span + kBlock / sizeof(Value);
        const int step = pass.srcStep;
        const bool blend = Channels == 4 && Taps == 2;
        const bool downWindows =
            kBlocks && (blend || windowsFit<Value>(columns, m_columnWeights, Channels, step, padded));
        const std::size_t rowsUsed = distinctRows(rows);
        const auto across = [&](bool windows) {
            return acrossFirst(rowsUsed, static_cast<std::size_t>(pass.dst.height), m_span, m_count, Taps,
                               acrossCost(Taps, windows, false), acrossCost(Taps, downWindows, kBlocks && blend));
        };
        // Whether the sums across source rows fit into windows matters only where they would then win.
        const bool acrossWindows =
            kBlocks && across(true) && windowsFit<Byte>(columns, m_columnWeights, Channels, step, m_span);
        m_acrossFirst = across(acrossWindows);
        m_windowed = m_acrossFirst ? acrossWindows : downWindows;
        if (m_acrossFirst) {
            if (m_windowed) {
                m_windows = buildWindows<Byte>(columns, m_columnWeights, Channels, step, m_span, blocks);
            }
            for (std::vector<Value>& values : m_kept) {
                values.resize(m_count);
            }
        } else {
            m_down.resize(padded);
            if (m_windowed) {
                m_windows = blend ? buildBlendWindows(columns, m_columnWeights, blocks)
                                  : buildWindows<Value>(columns, m_columnWeights, Channels, step, padded, blocks);
                // How far the row must be summed down before each step across.
                const std::size_t stepEntries = 2 * blocks;
                m_needed.assign(m_windows.entries / stepEntries, 0);
                for (std::size_t entry = 0; entry < m_windows.start.size(); ++entry) {
                    std::size_t& needed = m_needed[entry % m_windows.entries / stepEntries];
                    const std::size_t end =
                        static_cast<std::size_t>(m_windows.start[entry]) / sizeof(Value) + kBlock / sizeof(Value);
                    needed = std::max(needed, std::min(end, m_span));
                }
                for (std::size_t step = 1; step < m_needed.size(); ++step) {
                    m_needed[step] = std::max(m_needed[step], m_needed[step - 1]);
                }
            }
        }
        // A step across covers as many output samples as a vector has 16-bit lanes; without vectors one is the row.
        m_steps = m_windowed ? (m_count + 8 * blocks - 1) / (8 * blocks) : 1;
        if (pass.dstStep != Channels) {
            m_out.resize(m_count);
        }
    }

    void run() {
        for (int y = 0; y < m_pass.dst.height; ++y) {
            Byte* out = m_out.empty() ? m_pass.dst.row(y) : m_out.data();
            const std::size_t first = static_cast<std::size_t>(y) * Taps;
            const std::array<std::int16_t, Taps> weight = copied(&m_rowWeights[first]);
            if (m_acrossFirst) {
                std::array<const Value*, Taps> sums;
                for (std::size_t j = 0; j < Taps; ++j) {
                    sums[j] = acrossRow(y, j);
                }
                downToOutput(sums, weight, out);
            } else {
                std::array<const Byte*, Taps> rows;
                for (std::size_t j = 0; j < Taps; ++j) {
                    rows[j] = m_pass.src.row(m_rows.index[first + j]);
                }
                // The sums down go a little ahead of the sums across, so that reading the source overlaps the work.
                std::size_t done = 0;
                for (std::size_t step = 0; step < m_steps; step += kChunkSteps) {
                    const std::size_t end = std::min(m_steps, step + kChunkSteps);
                    const std::size_t needed = m_windowed ? m_needed[end - 1] : m_span;
                    downToValues(rows, weight, done, needed);
                    done = needed;
                    acrossToOutput(m_down.data(), out, step, end);
                }
            }
            if (!m_out.empty()) {
                Byte* to = m_pass.dst.row(y);
                for (std::size_t x = 0; x < static_cast<std::size_t>(m_pass.dst.width); ++x) {
                    to[x * static_cast<std::size_t>(m_pass.dstStep)] = m_out[x];
                }
            }
        }
    }

private:
    // The sums across source row tap j of output row y, from the kept ones when they are there.
    const Value* acrossRow(int y, std::size_t j) {
        const int* taps = &m_rows.index[static_cast<std::size_t>(y) * Taps];
        for (std::size_t slot = 0; slot < Taps; ++slot) {
            if (m_keptRow[slot] == taps[j]) {
                return m_kept[slot].data();
            }
        }
        // A slot whose row no tap of this output row uses; rows only move down, so it is not needed again.
        std::size_t free = 0;
        while (std::find(taps, taps + Taps, m_keptRow[free]) != taps + Taps) {
            ++free;
        }
        m_keptRow[free] = taps[j];
        Value* values = m_kept[free].data();
        const Byte* in = m_pass.src.row(taps[j]);
#if HWY_TARGET != HWY_SCALAR
        if (m_windowed) {
            sumWindows<false, false>(in, values, 0, m_steps);
            return values;
        }
#endif
        constexpr int kShift = kWeightBits - kFractionBits;
        acrossScalar(in, [&](std::size_t k, std::int32_t sum) {
            values[k] = static_cast<Value>((sum + (1 << (kShift - 1))) >> kShift);
        });
        return values;
    }

    // Steps first to end - 1 across a row summed down, into output samples.
    void acrossToOutput(const Value* in, Byte* out, [[maybe_unused]] std::size_t first,
                        [[maybe_unused]] std::size_t end) const {
#if HWY_TARGET != HWY_SCALAR
        if (m_windowed) {
            const bool limited = m_maxValue < 255;
            if constexpr (Channels == 4 && Taps == 2) {
                if (m_windows.blend) {
                    limited ? blendPixels<true>(in, out, first, end) : blendPixels<false>(in, out, first, end);
                    return;
                }
            }
            limited ? sumWindows<true, true>(in, out, first, end) : sumWindows<true, false>(in, out, first, end);
            return;
        }
#endif
        constexpr int kShift = kWeightBits + kFractionBits;
        acrossScalar(in, [&](std::size_t k, std::int32_t sum) {
            out[k] = static_cast<Byte>(std::clamp((sum + (1 << (kShift - 1))) >> kShift, 0, m_maxValue));
        });
    }

#if HWY_TARGET != HWY_SCALAR
    // Steps first to end - 1 of the sums across in windows of groups, into values (ToOutput false) or output samples.
    template <bool ToOutput, bool Limited, class In, class Out>
    void sumWindows(const In* in, Out* out, std::size_t first, std::size_t end) const {
        constexpr int kShift = ToOutput ? kWeightBits + kFractionBits : kWeightBits - kFractionBits;
        const hn::ScalableTag<std::int32_t> d32;
        const hn::Repartition<std::int16_t, decltype(d32)> d16;
        const hn::Repartition<std::uint8_t, decltype(d32)> d8;
        const hn::Rebind<std::uint8_t, decltype(d16)> narrow;
        const std::size_t blocks = hn::Lanes(d32) / 4;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in);
        const std::int32_t* start = m_windows.start.data();
        const std::uint8_t* shuffle = m_windows.shuffle.data();
        const std::int16_t* weight = m_windows.weight.data();
        const std::size_t entries = m_windows.entries;
        const std::size_t count = m_count;
        const auto half = hn::Set(d32, 1 << (kShift - 1));
        const auto limit = hn::Set(narrow, static_cast<std::uint8_t>(m_maxValue));
        const auto sums = [&](std::size_t group) OX_VECTOR_BODY {
            auto sum = half;
            auto odd = hn::Zero(d32);
            unrolled<kPairs>([&](std::size_t pair) OX_VECTOR_BODY {
                const std::size_t entry = pair * entries + group;
                const auto window = loadBlocks(d8, bytes, start + entry);
                const auto samples = hn::TableLookupBytesOr0(window, hn::LoadU(d8, shuffle + entry * kBlock));
                sum = hn::ReorderWidenMulAccumulate(d32, hn::BitCast(d16, samples), hn::LoadU(d16, weight + entry * 8),
                                                    sum, odd);
            });
            return hn::ShiftRight<kShift>(hn::RearrangeToOddPlusEven(sum, odd));
        };
        // Narrowing saturates to 16 bits and then to 0 .. 255.
        const auto finish = [&](std::size_t group, Out* to) OX_VECTOR_BODY {
            const auto values = hn::ReorderDemote2To(d16, sums(group), sums(group + blocks));
            if constexpr (ToOutput) {
                const auto samples = hn::DemoteTo(narrow, values);
                hn::StoreU(Limited ? hn::Min(samples, limit) : samples, narrow, to);
            } else {
                hn::StoreU(values, d16, to);
            }
        };
        const std::size_t stepGroups = 2 * blocks;
        const std::size_t whole = std::min(end, count / (4 * stepGroups));
        for (std::size_t step = first; step < whole; ++step) {
            finish(step * stepGroups, out + step * stepGroups * 4);
        }
        if (end > whole && whole * stepGroups * 4 < count) {
            // The tables run on to whole steps; only the stores stop at the row's end.
            const std::size_t group = whole * stepGroups;
            std::array<Out, hn::MaxLanes(decltype(d16)())> tail;
            finish(group, tail.data());
            std::copy(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(count - group * 4), out + group * 4);
        }
    }

    // Pixels of four channels and two taps, blended: each block holds two pixels, a + (b - a) t, with t in units of
    // 2^-15. The values lie in 0 .. 255 x 2^6, so b - a is below 2^15 in magnitude.
    template <bool Limited>
    void blendPixels(const Value* in, Byte* out, std::size_t first, std::size_t end) const {
        const hn::ScalableTag<Value> d16;
        const hn::Repartition<std::uint64_t, decltype(d16)> d64;
        const hn::Repartition<std::uint8_t, decltype(d16)> d8;
        const hn::Rebind<Byte, decltype(d16)> narrow;
        const std::size_t blocks = hn::Lanes(d16) / 8;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(in);
        const std::int32_t* start = m_windows.start.data();
        const std::int16_t* weight = m_windows.weight.data();
        const auto toSample = hn::Set(d16, Value{1 << (15 - kFractionBits)});
        const auto limit = hn::Set(narrow, static_cast<Byte>(m_maxValue));
        const auto blend = [&](std::size_t pixel) OX_VECTOR_BODY {
            const auto even = hn::BitCast(d64, loadBlocks(d8, bytes, start + pixel));
            const auto odd = hn::BitCast(d64, loadBlocks(d8, bytes, start + pixel + blocks));
            const auto a = hn::BitCast(d16, hn::InterleaveLower(d64, even, odd));
            const auto b = hn::BitCast(d16, hn::InterleaveUpper(d64, even, odd));
            const auto change = hn::MulFixedPoint15(hn::Sub(b, a), hn::LoadU(d16, weight + pixel * 4));
            // Times 2^(15 - kFractionBits) over 2^15, rounded, divides by 2^kFractionBits rounding half up.
            const auto samples = hn::DemoteTo(narrow, hn::MulFixedPoint15(hn::Add(a, change), toSample));
            return Limited ? hn::Min(samples, limit) : samples;
        };
        const std::size_t stepPixels = 2 * blocks;
        const std::size_t whole = std::min(end, m_count / (4 * stepPixels));
        for (std::size_t step = first; step < whole; ++step) {
            hn::StoreU(blend(step * stepPixels), narrow, out + step * stepPixels * 4);
        }
        if (end > whole && whole * stepPixels * 4 < m_count) {
            // The tables run on to whole steps; only the stores stop at the row's end.
            const std::size_t pixel = whole * stepPixels;
            std::array<Byte, hn::MaxLanes(decltype(d16)())> tail;
            hn::StoreU(blend(pixel), narrow, tail.data());
            std::copy(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(m_count - pixel * 4), out + pixel * 4);
        }
    }
#endif

    // Calls finish(k, sum) with the 32-bit sum of output sample k.
    template <class In, class Finish>
    void acrossScalar(const In* in, const Finish& finish) const {
        const auto step = static_cast<std::size_t>(m_pass.srcStep);
        for (std::size_t x = 0; x < m_count / Channels; ++x) {
            // In places of their own, which no stored sample can be taken to change.
            std::array<const In*, Taps> at;
            std::array<std::int32_t, Taps> weight;
            for (std::size_t i = 0; i < Taps; ++i) {
                at[i] = in + static_cast<std::size_t>(m_columns.index[x * Taps + i]) * step;
                weight[i] = m_columnWeights[x * Taps + i];
            }
            for (std::size_t c = 0; c < Channels; ++c) {
                std::int32_t sum = 0;
                for (std::size_t i = 0; i < Taps; ++i) {
                    sum += weight[i] * static_cast<std::int32_t>(at[i][c]);
                }
                finish(x * Channels + c, sum);
            }
        }
    }

    // Source samples first to end - 1 of a row summed down into values with kFractionBits. With two taps the weights
    // are 1 - t and t, so a + (b - a) t has one product; (b - a) x 2^7 is below 2^15 in magnitude. MulFixedPoint15
    // divides by 2^15, so a sample times 2^7 times a weight of 2^14 units leaves 2^6 units.
    void downToValues(const std::array<const Byte*, Taps>& rows, const std::array<std::int16_t, Taps> weight,
                      std::size_t first, std::size_t end) {
        constexpr int kToProduct = 15 + kFractionBits - kWeightBits;
        std::array<const Byte*, Taps> from;
        for (std::size_t j = 0; j < Taps; ++j) {
            from[j] = rows[j] + first;
        }
        Value* out = m_down.data() + first;
        forEachPosition<Value>(end - first, [&](auto d, std::size_t x) OX_VECTOR_BODY {
            const hn::Rebind<Byte, decltype(d)> d8;
            const auto sample = [&](std::size_t j)
                                    OX_VECTOR_BODY { return hn::PromoteTo(d, hn::LoadU(d8, from[j] + x)); };
            if constexpr (Taps == 2) {
                const auto a = sample(0);
                const auto change = hn::ShiftLeft<kToProduct>(hn::Sub(sample(1), a));
                hn::StoreU(hn::Add(hn::ShiftLeft<kFractionBits>(a), hn::MulFixedPoint15(change, hn::Set(d, weight[1]))),
                           d, out + x);
            } else {
                auto sum = hn::Zero(d);
                unrolled<Taps>([&](std::size_t j) OX_VECTOR_BODY {
                    sum =
                        hn::Add(sum, hn::MulFixedPoint15(hn::ShiftLeft<kToProduct>(sample(j)), hn::Set(d, weight[j])));
                });
                hn::StoreU(sum, d, out + x);
            }
        });
    }

    // Rows of values summed down into output samples. With two taps as above, the values being 0 .. 255 x 2^6, so
    // (b - a) x 2 is below 2^15 in magnitude; with four the products keep kFractionBits - 1 bits.
    void downToOutput(const std::array<const Value*, Taps>& rows, const std::array<std::int16_t, Taps> weight,
                      Byte* out) const {
        const auto maxValue = static_cast<Value>(m_maxValue);
        forEachPosition<Value>(m_count, [&](auto d, std::size_t x) OX_VECTOR_BODY {
            const auto value = [&](std::size_t j) OX_VECTOR_BODY { return hn::LoadU(d, rows[j] + x); };
            constexpr int kBits = Taps == 2 ? kFractionBits : kFractionBits + kWeightBits - 15;
            const auto sum = [&]() OX_VECTOR_BODY {
                if constexpr (Taps == 2) {
                    const auto a = value(0);
                    const auto change = hn::ShiftLeft<15 - kWeightBits>(hn::Sub(value(1), a));
                    return hn::Add(a, hn::MulFixedPoint15(change, hn::Set(d, weight[1])));
                } else {
                    auto products = hn::Zero(d);
                    unrolled<Taps>([&](std::size_t j) OX_VECTOR_BODY {
                        products = hn::Add(products, hn::MulFixedPoint15(value(j), hn::Set(d, weight[j])));
                    });
                    return products;
                }
            }();
            // Times 2^(15 - kBits) over 2^15, rounded, divides by 2^kBits rounding half up.
            const auto rounded = hn::MulFixedPoint15(sum, hn::Set(d, Value{1 << (15 - kBits)}));
            const auto limited = hn::Min(hn::Max(rounded, hn::Zero(d)), hn::Set(d, maxValue));
            const hn::Rebind<Byte, decltype(d)> d8;
            hn::StoreU(hn::DemoteTo(d8, limited), d8, out + x);
        });
    }

    // Weights in a place of their own, which no stored sample can be taken to change.
    static std::array<std::int16_t, Taps> copied(const std::int16_t* weights) {
        std::array<std::int16_t, Taps> all;
        std::copy(weights, weights + Taps, all.begin());
        return all;
    }

    static std::array<int, Taps> filled(int value) {
        std::array<int, Taps> all;
        all.fill(value);
        return all;
    }

    const Pass<Byte>& m_pass;
    const AxisSampling& m_columns;
    const AxisSampling& m_rows;
    const std::vector<std::int16_t> m_columnWeights;
    const std::vector<std::int16_t> m_rowWeights;
    const std::size_t m_span;   // source samples of a row
    const std::size_t m_count;  // output samples of a row
    const int m_maxValue;
    bool m_acrossFirst = true;
    bool m_windowed = false;
    Windows m_windows;
    std::size_t m_steps = 1;
    std::array<std::vector<Value>, Taps> m_kept;  // across first: the sums of the rows in m_keptRow
    std::array<int, Taps> m_keptRow = filled(-1);
    std::vector<Value> m_down;          // down first: the sums down of the current output row
    std::vector<std::size_t> m_needed;  // and how far they must go before each step across
    std::vector<Byte> m_out;            // an output row whose samples are not side by side
};

template <int Channels, int Taps>
void resampleFixed(const Pass<std::uint8_t>& pass, const AxisSampling& columns, const AxisSampling& rows) {
    FixedResampler<Channels, Taps>(pass, columns, rows).run();
}

// 16-bit samples, in single precision. Every output sample is
//     sum over the row taps j of rowWeight[j] x (sum over the column taps i of weight[i] x sample),
// each sum started with its first product and added in tap order. The inner sums of a source row do not depend on
// the output row, so each is worked out once, for all output columns, and kept while output rows still need it.
// Vectors run across the channels of a pixel in the inner sums, and across the samples of a row in the outer ones.
// Every partial sum is below 1.375 x 1.375 x 65535 < 2^17, so each of the 14 roundings of an output sample's
// products and sums (with four taps) is within 2^-8 of a step; with those of the weights they stay within 0.1 of a
// step, so the output is within one step of the exactly rounded value, and a uniform image stays uniform.
template <int Channels, int Taps>
class FloatResampler {
    using Sample = std::uint16_t;

public:
    FloatResampler(const Pass<Sample>& pass, const AxisSampling& columns, const AxisSampling& rows)
        : m_pass(pass), m_rows(rows) {
        const std::size_t lanes = hn::Lanes(Block());
        for (std::vector<float>& sums : m_sums) {
            sums.resize(static_cast<std::size_t>(pass.dst.width) * Channels + lanes);  // lanes beyond the last pixel
        }
        m_columnWeight.assign(columns.weight.begin(), columns.weight.end());
        m_rowWeight.assign(rows.weight.begin(), rows.weight.end());
        // A block of lanes reads beyond the channels of its pixel; the columns from the first that would read beyond
        // the row take their samples one at a time.
        const std::size_t rowEnd = pass.sourceSpan(Channels);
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
        m_blockWeight.reserve(m_columnWeight.size() * lanes);
        for (const float weight : m_columnWeight) {
            m_blockWeight.insert(m_blockWeight.end(), lanes, weight);
        }
    }

    void run() {
        for (int y = 0; y < m_pass.dst.height; ++y) {
            std::array<const float*, Taps> sums;
            for (int j = 0; j < Taps; ++j) {
                sums[static_cast<std::size_t>(j)] = sumsOfRow(y, j);
            }
            writeRow(y, sums);
        }
    }

private:
    // The channels of one pixel, or as many of them as a vector holds; lanes beyond them are never stored.
    using Block = hn::CappedTag<float, Channels == 1 ? 1 : 4>;
    using Lane = hn::CappedTag<float, 1>;

    // The inner sums of row tap j of output row y, from the kept ones when they are there.
    const float* sumsOfRow(int y, int j) {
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
        float* sums = m_sums[free].data();
        sumColumns<false>(Block(), in, 0, m_neighbours, sums);
        sumColumns<true>(Block(), in, m_neighbours, m_neighboursEnd, sums);
        sumColumns<false>(Block(), in, m_neighboursEnd, m_wholeBlocks, sums);
        sumColumns<false>(Lane(), in, m_wholeBlocks, static_cast<std::size_t>(m_pass.dst.width), sums);
        return sums;
    }

    // The inner sums of the output columns first to end - 1.
    template <bool Neighbours, class D>
    void sumColumns(D d, const Sample* in, std::size_t first, std::size_t end, float* sums) const {
        const std::size_t lanes = hn::Lanes(d);
        const bool blocks = lanes == hn::Lanes(Block());
        const hn::Rebind<Sample, D> narrow;
        const hn::Rebind<std::int32_t, D> wide;
        const std::size_t* offset = m_offset.data() + first * Taps;
        const float* weight = m_columnWeight.data() + first * Taps;
        const float* blockWeight = m_blockWeight.data() + first * Taps * lanes;
        const auto step = static_cast<std::size_t>(m_pass.srcStep);
        sums += first * Channels;
        for (std::size_t x = first; x < end;
             ++x, offset += Taps, weight += Taps, blockWeight += Taps * lanes, sums += Channels) {
            for (std::size_t c = 0; c < Channels; c += lanes) {
                const auto product = [&](std::size_t i) HWY_ATTR {
                    const Sample* at = in + (Neighbours ? offset[0] + i * step : offset[i]) + c;
                    const auto samples = hn::ConvertTo(d, hn::PromoteTo(wide, hn::LoadU(narrow, at)));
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
    void writeRow(int y, const std::array<const float*, Taps> sums) const {
        std::array<float, Taps> rowWeight;
        for (std::size_t j = 0; j < Taps; ++j) {
            rowWeight[j] = m_rowWeight[static_cast<std::size_t>(y) * Taps + j];
        }
        Sample* out = m_pass.dst.row(y);
        const int count = m_pass.dst.width * Channels;
        if (m_pass.dstStep != Channels) {
            for (int k = 0; k < count; ++k) {
                float value = rowWeight[0] * sums[0][k];
                for (std::size_t j = 1; j < Taps; ++j) {
                    value += rowWeight[j] * sums[j][k];
                }
                out[std::ptrdiff_t{k / Channels} * m_pass.dstStep + k % Channels] =
                    saturate<Sample>(value, m_pass.maxValue);
            }
            return;
        }
        const auto maxValue = static_cast<float>(m_pass.maxValue);
        forEachVector<float>(count, [&](auto d, std::size_t k) HWY_ATTR {
            const auto product = [&](std::size_t j)
                                     HWY_ATTR { return hn::Mul(hn::Set(d, rowWeight[j]), hn::LoadU(d, sums[j] + k)); };
            auto value = product(0);
            for (std::size_t j = 1; j < Taps; ++j) {
                value = hn::Add(value, product(j));
            }
            // As saturate: half below 1 gives 0, from maxValue on maxValue, else its whole part, which truncation
            // gives once it is not negative. The sums are always finite.
            const auto half = hn::Add(value, hn::Set(d, 0.5F));
            const auto limited = hn::Min(hn::Max(half, hn::Zero(d)), hn::Set(d, maxValue));
            const hn::Rebind<std::int32_t, decltype(d)> di;
            const hn::Rebind<Sample, decltype(d)> narrow;
            hn::StoreU(hn::DemoteTo(narrow, hn::ConvertTo(di, limited)), narrow, out + k);
        });
    }

    const Pass<Sample>& m_pass;
    const AxisSampling& m_rows;
    std::vector<float> m_columnWeight;
    std::vector<float> m_rowWeight;
    std::vector<std::size_t> m_offset;            // of each column tap's sample in a source row
    std::size_t m_wholeBlocks;                    // output columns whose blocks stay within a source row
    std::size_t m_neighbours;                     // the first column of the run whose taps are neighbours
    std::size_t m_neighboursEnd;                  // and the end of that run
    std::vector<float> m_blockWeight;             // each column weight repeated for the lanes of a block
    std::array<std::vector<float>, Taps> m_sums;  // the inner sums of the rows in m_kept
    std::array<int, Taps> m_kept = filled(-1);

    static std::array<int, Taps> filled(int value) {
        std::array<int, Taps> all;
        all.fill(value);
        return all;
    }
};

template <int Channels, int Taps>
void resampleFloat(const Pass<std::uint16_t>& pass, const AxisSampling& columns, const AxisSampling& rows) {
    FloatResampler<Channels, Taps>(pass, columns, rows).run();
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {
namespace {

template <int Channels, int Taps>
void resampleTaps(const Pass<std::uint8_t>& pass, const AxisSampling& columns, const AxisSampling& rows) {
    OX_DISPATCH(resampleFixed<Channels, Taps>)(pass, columns, rows);
}

template <int Channels, int Taps>
void resampleTaps(const Pass<std::uint16_t>& pass, const AxisSampling& columns, const AxisSampling& rows) {
    OX_DISPATCH(resampleFloat<Channels, Taps>)(pass, columns, rows);
}

template <class Sample, int Channels>
void resamplePass(const Pass<Sample>& pass, Interpolation interpolation) {
    const AxisSampling columns = sampleAxis(pass.src.width, pass.dst.width, interpolation);
    const AxisSampling rows = sampleAxis(pass.src.height, pass.dst.height, interpolation);
    switch (interpolation) {
        case Interpolation::Nearest:
            copyNearest<Sample, Channels>(pass, columns, rows);
            break;
        case Interpolation::Linear:
            resampleTaps<Channels, 2>(pass, columns, rows);
            break;
        case Interpolation::Cubic:
            resampleTaps<Channels, 4>(pass, columns, rows);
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
