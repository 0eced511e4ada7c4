#include "platform/primitives/LookUp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/LookUp.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

#ifndef OX_PRIMITIVES_LOOK_UP_ROWS
#define OX_PRIMITIVES_LOOK_UP_ROWS
namespace ox::prim {
namespace {

template <class Sample, int Channels, int Used>
void mapRow(Sample* row, int width, const std::array<const Sample*, Used> table) {
    int x = 0;
    if constexpr (Channels == 1) {
        // Four at a time, so that the loads of one do not wait for the store of another.
        for (; x + 4 <= width; x += 4, row += 4) {
            const Sample a = table[0][row[0]], b = table[0][row[1]], c = table[0][row[2]], d = table[0][row[3]];
            row[0] = a;
            row[1] = b;
            row[2] = c;
            row[3] = d;
        }
    }
    for (; x < width; ++x, row += Channels) {
        for (int c = 0; c < Used; ++c) {
            row[c] = table[c][row[c]];
        }
    }
}

}  // namespace
}  // namespace ox::prim
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// Bit `Bit` of each byte at the top of its byte, where a choice looks: bits move within their byte when the 16-bit
// lanes shift left by less than 8, and what comes in from below lies under the top.
template <int Bit, class D>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> bitAtTop(D /*d*/, hn::Vec<D> samples) {
    const hn::Repartition<std::uint16_t, D> words;
    return hn::BitCast(hn::RebindToSigned<D>(), hn::ShiftLeft<7 - Bit>(hn::BitCast(words, samples)));
}

// A table of 256 bytes as sixteen of 16: each block of lanes looks its samples' low halves up in all sixteen, then
// keeps, bit by bit of the high half, the half of the results that it names. The lowest of those bits costs no
// choice: a lookup whose index has its top bit set gives 0, so an even part and the odd part beside it are looked up
// with indices that name the entry only where that bit is clear or set, and the two results are simply combined.
inline void lookUpBytes(ImageView<std::uint8_t> image, const std::uint8_t* table) {
#if HWY_TARGET == HWY_SCALAR
    for (int y = 0; y < image.height; ++y) {
        mapRow<std::uint8_t, 1, 1>(image.row(y), image.width, {table});
    }
#else
    const hn::ScalableTag<std::uint8_t> d;
    const hn::RebindToSigned<decltype(d)> signedBytes;
    using V = hn::Vec<decltype(d)>;
    constexpr int kParts = 16;
    V parts[kParts];
    for (int k = 0; k < kParts; ++k) {
        parts[k] = hn::LoadDup128(d, table + 16 * k);
    }
    const std::size_t lanes = hn::Lanes(d);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = image.row(y);
        const auto width = static_cast<std::size_t>(image.width);
        std::size_t x = 0;
        for (; x + lanes <= width; x += lanes) {
            readAhead(row + x, static_cast<std::ptrdiff_t>(lanes));
            const V samples = hn::LoadU(d, row + x);
            const V top = hn::Set(d, 0x80);
            const V even =
                hn::Or(hn::And(samples, hn::Set(d, 0x0F)), hn::And(hn::BitCast(d, bitAtTop<4>(d, samples)), top));
            const V odd = hn::Xor(even, top);
            V found[kParts / 2];
#pragma GCC unroll 8
            for (int k = 0; k < kParts / 2; ++k) {
                found[k] =
                    hn::Or(hn::TableLookupBytesOr0(parts[2 * k], even), hn::TableLookupBytesOr0(parts[2 * k + 1], odd));
            }
            const auto choose = [&](auto select, int count) HWY_ATTR {
#pragma GCC unroll 4
                for (int k = 0; k < count; ++k) {
                    found[k] = hn::BitCast(d, hn::IfNegativeThenElse(select, hn::BitCast(signedBytes, found[2 * k + 1]),
                                                                     hn::BitCast(signedBytes, found[2 * k])));
                }
            };
            choose(bitAtTop<5>(d, samples), 4);
            choose(bitAtTop<6>(d, samples), 2);
            choose(hn::BitCast(signedBytes, samples), 1);
            hn::StoreU(found[0], d, row + x);
        }
        mapRow<std::uint8_t, 1, 1>(row + x, static_cast<int>(width - x), {table});
    }
#endif
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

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
    // Local pointers: a stored sample may alias anything, and would make the compiler reload a vector's pointer.
    std::array<const Sample*, Used> table;
    for (int c = 0; c < Used; ++c) {
        dense[c] = denseTable<Sample>(tables[c], interpolation);
        table[c] = dense[c].data();
    }
    if constexpr (sizeof(Sample) == 1 && Channels == 1) {
        OX_DISPATCH(lookUpBytes)(image, table[0]);
        return status;
    }
    for (int y = 0; y < image.height; ++y) {
        mapRow<Sample, Channels, Used>(image.row(y), image.width, table);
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
#endif
