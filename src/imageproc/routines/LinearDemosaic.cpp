#include "imageproc/routines/Demosaic.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imageproc/routines/LinearDemosaic.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/LargePass.h"
#include "platform/primitives/Vectors-inl.h"

#ifndef OX_ROUTINES_LINEAR_DEMOSAIC_SHARED
#define OX_ROUTINES_LINEAR_DEMOSAIC_SHARED
namespace ox::demosaic {
namespace {

enum class Output { Colour, ColourThroughTables, Grey };

template <class Sample>
struct Arguments {
    std::uint32_t parity;
    int width;
    int height;
    const Sample* src;
    int srcPitch;
    Sample* dst;
    int dstPitch;
    const std::uint16_t* tables[3];  // blue, green, red
    std::size_t tableSize;
    // For 8-bit samples: the low bytes of the first 256 entries, or of the last where a table is shorter, and
    // whether such a table gives every byte itself.
    const std::uint8_t* byteTables[3];
    bool sameBytes[3];
};

template <class T>
T* offsetBy(T* base, std::ptrdiff_t bytes) {
    using Byte = std::conditional_t<std::is_const_v<T>, const std::uint8_t, std::uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + bytes);
}

// The neighbour of `i` in a line of `count`, mirrored about the edge.
inline int mirrored(int i, int count) {
    if (i < 0) {
        return count > 1 ? 1 : 0;
    }
    if (i >= count) {
        return count > 1 ? count - 2 : 0;
    }
    return i;
}

constexpr bool isGreen(std::uint32_t phase) {
    return phase == 0 || phase == 3;
}

constexpr bool isRedRow(std::uint32_t rowPhase) {
    return rowPhase < 2;
}

struct Colour {
    std::uint32_t blue, green, red;
};

// One sample's colour by the table of values, in plain code: the edge columns use it.
template <class Sample>
Colour colourAt(const Sample* top, const Sample* mid, const Sample* bottom, int x, int width, std::uint32_t rowPhase,
                std::uint32_t* redTimesNine) {
    const int left = mirrored(x - 1, width), right = mirrored(x + 1, width);
    const std::uint32_t c = mid[x];
    const std::uint32_t lr = std::uint32_t{mid[left]} + mid[right];
    const std::uint32_t ud = std::uint32_t{top[x]} + bottom[x];
    const std::uint32_t diagonal = (std::uint32_t{top[left]} + top[right] + bottom[left] + bottom[right]) >> 2;
    const std::uint32_t phase = rowPhase ^ (static_cast<std::uint32_t>(x) & 1);
    std::uint32_t own, other, green;
    if (isGreen(phase)) {
        own = lr >> 1;
        other = ud >> 1;
        green = (diagonal + c) >> 1;
    } else {
        own = c;
        other = diagonal;
        green = (lr + ud) >> 2;
    }
    const Colour colour = isRedRow(rowPhase) ? Colour{other, green, own} : Colour{own, green, other};
    if (redTimesNine != nullptr) {
        *redTimesNine = 9 * colour.red;
    }
    return colour;
}

// Red first stores each pixel red, green, blue.
template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, class Sample>
void storeOne(const Arguments<Sample>& a, Sample* out, int x, const Colour& colour, std::uint32_t redTerm) {
    if constexpr (Kind == Output::Grey) {
        out[x] = static_cast<Sample>((redTerm + 18 * colour.green + 3 * colour.blue) >> 5);
    } else {
        const std::uint32_t values[3] = {colour.blue, colour.green, colour.red};
        for (int channel = 0; channel < 3; ++channel) {
            std::uint32_t value = values[channel];
            if constexpr (Kind == Output::ColourThroughTables) {
                value = a.tables[channel][std::min<std::size_t>(value, a.tableSize - 1)];
            }
            out[std::ptrdiff_t{Step} * x + (RedFirst ? 2 - channel : channel)] = static_cast<Sample>(value);
        }
        if constexpr (Step == 4 && Fourth == FourthChannel::Zero) {
            out[std::ptrdiff_t{Step} * x + 3] = 0;
        }
    }
}

// Output bytes may alias anything, so the tables are held in locals.
template <int Step, bool RedFirst, FourthChannel Fourth, class Sample>
void lookUp(const Sample* blue, const Sample* green, const Sample* red, std::size_t count, Sample* out,
            const Arguments<Sample>& a) {
    constexpr int kBlue = RedFirst ? 2 : 0, kRed = 2 - kBlue;
    const auto run = [&](const auto* b, const auto* g, const auto* r) {
        for (std::size_t i = 0; i < count; ++i, out += Step) {
            out[kBlue] = static_cast<Sample>(b[blue[i]]);
            out[1] = static_cast<Sample>(g[green[i]]);
            out[kRed] = static_cast<Sample>(r[red[i]]);
            if constexpr (Step == 4 && Fourth == FourthChannel::Zero) {
                out[3] = 0;
            }
        }
    };
    if constexpr (sizeof(Sample) == 1) {
        run(a.byteTables[0], a.byteTables[1], a.byteTables[2]);
    } else {
        run(a.tables[0], a.tables[1], a.tables[2]);
    }
}

}  // namespace
}  // namespace ox::demosaic
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::demosaic::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using ox::prim::HWY_NAMESPACE::forEachVector;

// Writes one vector of blue, green and red, or of grey, at column x; x is a pixel for the tables.
template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, class Sample, class DN>
HWY_INLINE void storePixels(DN narrow, const Arguments<Sample>& a, hn::Vec<DN> blue, hn::Vec<DN> green, hn::Vec<DN> red,
                            Sample* out, std::size_t x) {
    if constexpr (Kind == Output::ColourThroughTables) {
        // Table reads have no vector form.
        constexpr std::size_t kLanes = hn::MaxLanes(narrow);
        alignas(64) Sample values[3][kLanes];
        hn::StoreU(blue, narrow, values[0]);
        hn::StoreU(green, narrow, values[1]);
        hn::StoreU(red, narrow, values[2]);
        lookUp<Step, RedFirst, Fourth>(values[0], values[1], values[2], hn::Lanes(narrow), out + Step * x, a);
    } else if constexpr (Step == 3 && RedFirst) {
        hn::StoreInterleaved3(red, green, blue, narrow, out + 3 * x);
    } else if constexpr (Step == 3) {
        hn::StoreInterleaved3(blue, green, red, narrow, out + 3 * x);
    } else if constexpr (Fourth == FourthChannel::Zero) {
        hn::StoreInterleaved4(blue, green, red, hn::Zero(narrow), narrow, out + 4 * x);
    } else {
        // The fourth channel is written back as it was read.
        hn::Vec<DN> b, g, r, fourth;
        hn::LoadInterleaved4(narrow, out + 4 * x, b, g, r, fourth);
        hn::StoreInterleaved4(blue, green, red, fourth, narrow, out + 4 * x);
    }
}

#if HWY_TARGET != HWY_SCALAR
// Looks each byte up in a table of 256 bytes, taken as sixteen tables of 16: each block of lanes looks its bytes' low
// halves up in all sixteen, then keeps, bit by bit of the high half, the half of the results that it names.
template <class D>
HWY_INLINE hn::Vec<D> lookedUp(D d, const std::uint8_t* table, hn::Vec<D> bytes) {
    using V = hn::Vec<D>;
    constexpr int kParts = 16;
    const V low = hn::And(bytes, hn::Set(d, std::uint8_t{0x0F}));
    V found[kParts];
#pragma GCC unroll 16
    for (int k = 0; k < kParts; ++k) {
        found[k] = hn::TableLookupBytes(hn::LoadDup128(d, table + 16 * k), low);
    }
#pragma GCC unroll 4
    for (int bit = 0, count = kParts; bit < 4; ++bit, count /= 2) {
        const auto upper = hn::TestBit(bytes, hn::Set(d, static_cast<std::uint8_t>(0x10 << bit)));
#pragma GCC unroll 8
        for (int k = 0; k < count / 2; ++k) {
            found[k] = hn::IfThenElse(upper, found[2 * k + 1], found[2 * k]);
        }
    }
    return found[0];
}

// Samples of one row at columns x - 1 to x + 2 N + 1 for the N lanes of `d`, each wide lane holding one column: `even`
// is column x + 2i, `odd` x + 2i + 1, `before` x + 2i - 1 and `after` x + 2i + 2. Each is the low half of a load from
// its own column on, so that no lane needs a shift.
template <class D>
struct ColumnPairs {
    hn::Vec<D> before, even, odd, after;
};

template <class D, class Sample>
HWY_INLINE ColumnPairs<D> columnPairs(D d, const Sample* row, std::size_t x) {
    constexpr int kBits = 8 * sizeof(Sample);
    const hn::Repartition<Sample, D> narrow;
    const auto low = hn::Set(d, static_cast<hn::TFromD<D>>((1U << kBits) - 1));
    const auto at = [&](std::size_t column)
                        HWY_ATTR { return hn::And(hn::BitCast(d, hn::LoadU(narrow, row + column)), low); };
    return {at(x - 1), at(x), at(x + 1), at(x + 2)};
}

template <class V>
HWY_INLINE V timesNine(V v) {
    return hn::Add(hn::ShiftLeft<3>(v), v);
}

// 2 N inner pixels from column x on, x odd in a row of `RowPhase`. All even columns of a row share one phase, and
// all odd ones the other, so each half is computed by its own formula, without selection, and the halves are
// merged into samples again. Lanes are twice as wide as samples; no sum exceeds 30 times the largest sample.
template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, std::uint32_t RowPhase, bool WeighRedsFirst,
          class Sample, class D>
HWY_INLINE void pixelPairs(D d, const Arguments<Sample>& a, const Sample* top, const Sample* mid, const Sample* bottom,
                           Sample* out, std::size_t x) {
    using V = hn::Vec<D>;
    constexpr int kBits = 8 * sizeof(Sample);
    constexpr bool kEvenGreen = isGreen(RowPhase ^ 1);
    constexpr bool kRedRow = isRedRow(RowPhase);
    const ColumnPairs<D> up = columnPairs(d, top, x), row = columnPairs(d, mid, x), down = columnPairs(d, bottom, x);
    // Sums of the samples above and below each column.
    const V verticalBefore = hn::Add(up.before, down.before), verticalEven = hn::Add(up.even, down.even);
    const V verticalOdd = hn::Add(up.odd, down.odd), verticalAfter = hn::Add(up.after, down.after);
    struct Colour {
        V blue, green, red, grey;
    };
    const auto colourOf = [&]<bool Green>(V c, V lr, V ud, V diagonals) HWY_ATTR {
        V own, other, greenValue, grey = hn::Zero(d);
        if constexpr (Green) {
            own = hn::ShiftRight<1>(lr);
            other = hn::ShiftRight<1>(ud);
            greenValue = hn::ShiftRight<1>(hn::Add(hn::ShiftRight<2>(diagonals), c));
        } else {
            own = c;
            other = hn::ShiftRight<2>(diagonals);
            greenValue = hn::ShiftRight<2>(hn::Add(lr, ud));
        }
        const V red = kRedRow ? own : other;
        const V blue = kRedRow ? other : own;
        if constexpr (Kind == Output::Grey && Green && WeighRedsFirst) {
            // ((9 lr) >> 1 + 18 green + 3 blue) >> 5, with the halving moved into the last shift.
            const V twice = hn::Add(greenValue, greenValue);
            const V blueTwice = hn::Add(blue, blue);
            grey = hn::ShiftRight<6>(hn::Add(timesNine(hn::Add(lr, hn::Add(twice, twice))),
                                             hn::Add(blueTwice, hn::Add(blueTwice, blueTwice))));
        } else if constexpr (Kind == Output::Grey) {
            grey = hn::ShiftRight<5>(
                hn::Add(timesNine(hn::Add(red, hn::Add(greenValue, greenValue))), hn::Add(blue, hn::Add(blue, blue))));
        }
        return Colour{blue, greenValue, red, grey};
    };
    const Colour even = colourOf.template operator()<kEvenGreen>(row.even, hn::Add(row.before, row.odd), verticalEven,
                                                                 hn::Add(verticalBefore, verticalOdd));
    const Colour odd = colourOf.template operator()<!kEvenGreen>(row.odd, hn::Add(row.even, row.after), verticalOdd,
                                                                 hn::Add(verticalEven, verticalAfter));

    const hn::Repartition<Sample, D> narrow;
    const auto merged = [&](V evenValues, V oddValues) HWY_ATTR {
        return hn::BitCast(narrow, hn::Or(evenValues, hn::ShiftLeft<kBits>(oddValues)));
    };
    if constexpr (Kind == Output::Grey) {
        hn::StoreU(merged(even.grey, odd.grey), narrow, out + x);
    } else if constexpr (Kind == Output::ColourThroughTables && sizeof(Sample) == 1 && hn::MaxLanes(narrow) >= 16) {
        // Every byte indexes the 256 entries of the byte tables; the tables' blocks fill whole blocks of lanes.
        const auto through = [&](int channel, V evenValues, V oddValues) HWY_ATTR {
            const auto bytes = merged(evenValues, oddValues);
            return a.sameBytes[channel] ? bytes : lookedUp(narrow, a.byteTables[channel], bytes);
        };
        storePixels<Output::Colour, Step, RedFirst, Fourth>(narrow, a, through(0, even.blue, odd.blue),
                                                            through(1, even.green, odd.green),
                                                            through(2, even.red, odd.red), out, x);
    } else if constexpr (Kind == Output::ColourThroughTables) {
        // The values are limited to the tables' length before they are read.
        const V last =
            hn::Set(d, static_cast<hn::TFromD<D>>(std::min<std::size_t>(a.tableSize - 1, (1U << kBits) - 1)));
        const auto limited = [&](V evenValues, V oddValues)
                                 HWY_ATTR { return merged(hn::Min(evenValues, last), hn::Min(oddValues, last)); };
        storePixels<Kind, Step, RedFirst, Fourth>(narrow, a, limited(even.blue, odd.blue),
                                                  limited(even.green, odd.green), limited(even.red, odd.red), out, x);
    } else if constexpr (Kind == Output::Colour && Step == 3 && !RedFirst && sizeof(Sample) == 2) {
        // Two pixels of three words are three words of 32 bits, each made of two values.
        const auto joined = [](V low, V high) HWY_ATTR { return hn::Or(low, hn::ShiftLeft<kBits>(high)); };
        hn::StoreInterleaved3(joined(even.blue, even.green), joined(even.red, odd.blue), joined(odd.green, odd.red), d,
                              reinterpret_cast<hn::TFromD<D>*>(out + 3 * x));
    } else if constexpr (Step == 4 && sizeof(Sample) == 1 && ox::prim::HWY_NAMESPACE::storesFourBytePairs(D())) {
        ox::prim::HWY_NAMESPACE::storeFourBytePairs<Fourth == FourthChannel::Kept>(
            d, even.blue, even.green, even.red, odd.blue, odd.green, odd.red, out + 4 * x);
    } else {
        storePixels<Kind, Step, RedFirst, Fourth>(narrow, a, merged(even.blue, odd.blue), merged(even.green, odd.green),
                                                  merged(even.red, odd.red), out, x);
    }
}

// Whole vectors of pairs from column x on, up to `end`; answers the first column left.
template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, std::uint32_t RowPhase, bool WeighRedsFirst,
          class D, class Sample>
HWY_INLINE std::size_t pairsUpTo(D d, const Arguments<Sample>& a, const Sample* top, const Sample* mid,
                                 const Sample* bottom, Sample* out, std::size_t x, std::size_t end) {
    for (const std::size_t count = 2 * hn::Lanes(d); x + count <= end; x += count) {
        pixelPairs<Kind, Step, RedFirst, Fourth, RowPhase, WeighRedsFirst>(d, a, top, mid, bottom, out, x);
    }
    return x;
}

// Vectors of pairs from column 1 on; answers the first column left. A vector of pairs reads up to column
// x + 2 N + 1, which must be at most width - 1, and starts at an odd column. After the whole vectors of a row, one
// more ends as near the row's end as that allows and takes some columns again, which gives them the same values.
template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, std::uint32_t RowPhase, bool WeighRedsFirst,
          class Sample>
std::size_t innerPairs(const Arguments<Sample>& a, const Sample* top, const Sample* mid, const Sample* bottom,
                       Sample* out) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, std::uint16_t, std::uint32_t>;
    const auto end = static_cast<std::size_t>(a.width - 2);
    const hn::ScalableTag<Wide> d;
    const std::size_t count = 2 * hn::Lanes(d);
    if (1 + count <= end) {
        std::size_t x =
            pairsUpTo<Kind, Step, RedFirst, Fourth, RowPhase, WeighRedsFirst>(d, a, top, mid, bottom, out, 1, end);
        if (x + 1 < end) {
            const std::size_t last = (end - count) % 2 == 1 ? end - count : end - count - 1;
            pixelPairs<Kind, Step, RedFirst, Fourth, RowPhase, WeighRedsFirst>(d, a, top, mid, bottom, out, last);
            x = last + count;
        }
        return x;
    }
    std::size_t x = 1;
#if HWY_MAX_BYTES > 16
    x = pairsUpTo<Kind, Step, RedFirst, Fourth, RowPhase, WeighRedsFirst>(hn::CappedTag<Wide, 16 / sizeof(Wide)>(), a,
                                                                          top, mid, bottom, out, x, end);
#endif
    return pairsUpTo<Kind, Step, RedFirst, Fourth, RowPhase, WeighRedsFirst>(hn::CappedTag<Wide, 1>(), a, top, mid,
                                                                             bottom, out, x, end);
}

#endif

// Inner samples from column `first` on, a lane each: the few that whole pairs leave over, or all of them where
// vectors have a single lane. Sums of four samples need lanes twice as wide.
template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, class Sample>
void innerLanes(const Arguments<Sample>& a, const Sample* top, const Sample* mid, const Sample* bottom, Sample* out,
                std::size_t first, std::uint32_t rowPhase, bool weighRedsFirst) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, std::uint16_t, std::uint32_t>;
    const Wide greenParity = isGreen(rowPhase) ? 0 : 1;
    const bool redRow = isRedRow(rowPhase);
    forEachVector<Wide>(a.width - 1 - static_cast<int>(first), [&](auto d, std::size_t offset) HWY_ATTR {
        const std::size_t x = offset + first;
        const hn::Rebind<Sample, decltype(d)> narrow;
        const auto at = [&](const Sample* row, std::size_t i)
                            HWY_ATTR { return hn::PromoteTo(d, hn::LoadU(narrow, row + i)); };
        const auto c = at(mid, x);
        const auto lr = hn::Add(at(mid, x - 1), at(mid, x + 1));
        const auto ud = hn::Add(at(top, x), at(bottom, x));
        const auto diagonal = hn::ShiftRight<2>(
            hn::Add(hn::Add(at(top, x - 1), at(top, x + 1)), hn::Add(at(bottom, x - 1), at(bottom, x + 1))));
        const auto green =
            hn::Eq(hn::And(hn::Iota(d, static_cast<Wide>(x)), hn::Set(d, Wide{1})), hn::Set(d, greenParity));
        const auto own = hn::IfThenElse(green, hn::ShiftRight<1>(lr), c);
        const auto other = hn::IfThenElse(green, hn::ShiftRight<1>(ud), diagonal);
        const auto greenValue =
            hn::IfThenElse(green, hn::ShiftRight<1>(hn::Add(diagonal, c)), hn::ShiftRight<2>(hn::Add(lr, ud)));
        const auto red = redRow ? own : other;
        const auto blue = redRow ? other : own;
        const hn::RebindToSigned<decltype(d)> asSigned;
        const auto toSample = [&](hn::Vec<decltype(d)> v)
                                  HWY_ATTR { return hn::DemoteTo(narrow, hn::BitCast(asSigned, v)); };
        if constexpr (Kind == Output::Grey) {
            auto redTerm = hn::Add(hn::ShiftLeft<3>(red), red);
            if (weighRedsFirst) {
                const auto weighed = hn::ShiftRight<1>(hn::Add(hn::ShiftLeft<3>(lr), lr));
                redTerm = hn::IfThenElse(green, weighed, redTerm);
            }
            const auto greenTerm = hn::Add(hn::ShiftLeft<4>(greenValue), hn::ShiftLeft<1>(greenValue));
            const auto blueTerm = hn::Add(hn::ShiftLeft<1>(blue), blue);
            const auto grey = hn::ShiftRight<5>(hn::Add(redTerm, hn::Add(greenTerm, blueTerm)));
            hn::StoreU(toSample(grey), narrow, out + x);
        } else if constexpr (Kind == Output::ColourThroughTables) {
            const auto last = hn::Set(d, static_cast<Wide>(std::min<std::size_t>(a.tableSize - 1, 0xFFFF)));
            storePixels<Kind, Step, RedFirst, Fourth>(narrow, a, toSample(hn::Min(blue, last)),
                                                      toSample(hn::Min(greenValue, last)), toSample(hn::Min(red, last)),
                                                      out, x);
        } else {
            storePixels<Kind, Step, RedFirst, Fourth>(narrow, a, toSample(blue), toSample(greenValue), toSample(red),
                                                      out, x);
        }
    });
}

// The inner samples of one row, 1 to width - 2.
template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, class Sample>
void innerRow(const Arguments<Sample>& a, const Sample* top, const Sample* mid, const Sample* bottom, Sample* out,
              std::uint32_t rowPhase, bool weighRedsFirst) {
    std::size_t x = 1;
#if HWY_TARGET != HWY_SCALAR
    // A single lane holds no pair.
    switch (rowPhase) {
        case 0:
            x = innerPairs<Kind, Step, RedFirst, Fourth, 0, false>(a, top, mid, bottom, out);
            break;
        case 1:
            x = weighRedsFirst ? innerPairs<Kind, Step, RedFirst, Fourth, 1, true>(a, top, mid, bottom, out)
                               : innerPairs<Kind, Step, RedFirst, Fourth, 1, false>(a, top, mid, bottom, out);
            break;
        case 2:
            x = innerPairs<Kind, Step, RedFirst, Fourth, 2, false>(a, top, mid, bottom, out);
            break;
        default:
            x = innerPairs<Kind, Step, RedFirst, Fourth, 3, false>(a, top, mid, bottom, out);
            break;
    }
#endif
    innerLanes<Kind, Step, RedFirst, Fourth>(a, top, mid, bottom, out, x, rowPhase, weighRedsFirst);
}

#if HWY_TARGET != HWY_SCALAR
// Copies `bytes` from `from` to `to`, the whole vectors of the destination past the caches.
HWY_INLINE void streamRow(const std::uint8_t* from, std::uint8_t* to, std::size_t bytes) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t head = std::min(bytes, (lanes - reinterpret_cast<std::uintptr_t>(to) % lanes) % lanes);
    std::memcpy(to, from, head);
    std::size_t i = head;
    for (; i + lanes <= bytes; i += lanes) {
        hn::Stream(hn::LoadU(d, from + i), d, to + i);
    }
    std::memcpy(to + i, from + i, bytes - i);
}
#endif

template <Output Kind, int Step, bool RedFirst, FourthChannel Fourth, class Sample>
void demosaic(const Arguments<Sample>& a) {
    constexpr std::ptrdiff_t kPixelBytes = (Kind == Output::Grey ? 1 : Step) * std::ptrdiff_t{sizeof(Sample)};
    const std::ptrdiff_t rowBytes = kPixelBytes * a.width;
    // An image larger than the caches, while other such passes run, is worked out a row at a time in a row that
    // stays in the cache and streamed from there; four-byte pixels that keep their fourth byte read their own.
    constexpr bool kReadsDestination = Kind != Output::Grey && Step == 4 && Fourth == FourthChannel::Kept;
    const bool large = HWY_TARGET != HWY_SCALAR && !kReadsDestination &&
                       ox::prim::HWY_NAMESPACE::streamsPast(
                           (rowBytes + std::ptrdiff_t{a.width} * std::ptrdiff_t{sizeof(Sample)}) * a.height);
    std::optional<prim::LargePass> pass;
    std::vector<Sample> rowInCache;
    if (large) {
        pass.emplace();
        rowInCache.resize(static_cast<std::size_t>(rowBytes) / sizeof(Sample));
    }
    bool streamed = false;
    for (int y = 0; y < a.height; ++y) {
        const Sample* top = offsetBy(a.src, std::ptrdiff_t{mirrored(y - 1, a.height)} * a.srcPitch);
        const Sample* mid = offsetBy(a.src, std::ptrdiff_t{y} * a.srcPitch);
        const Sample* bottom = offsetBy(a.src, std::ptrdiff_t{mirrored(y + 1, a.height)} * a.srcPitch);
        Sample* const row = offsetBy(a.dst, std::ptrdiff_t{y} * a.dstPitch);
        const bool stream = pass && pass->crowded();
        Sample* const out = stream ? rowInCache.data() : row;
        const std::uint32_t rowPhase = bayerRowPhase(a.parity, y);
        const auto edge = [&](int x) {
            std::uint32_t redTerm = 0;
            const Colour colour = colourAt(top, mid, bottom, x, a.width, rowPhase, &redTerm);
            storeOne<Kind, Step, RedFirst, Fourth>(a, out, x, colour, redTerm);
        };
        // From the left to the right, as the rows lie in memory.
        edge(0);
        if (a.width > 2) {
            const bool weighRedsFirst = rowPhase == 1 && y > 0 && y < a.height - 1;
            innerRow<Kind, Step, RedFirst, Fourth>(a, top, mid, bottom, out, rowPhase, weighRedsFirst);
        }
        if (a.width > 1) {
            edge(a.width - 1);
        }
#if HWY_TARGET != HWY_SCALAR
        if (stream) {
            streamRow(reinterpret_cast<const std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(row),
                      static_cast<std::size_t>(rowBytes));
            streamed = true;
        }
#endif
    }
    if (streamed) {
        hwy::FlushStream();
    }
}

}  // namespace ox::demosaic::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox {

namespace demosaic {
namespace {

template <class Sample>
bool valid(const Arguments<Sample>& a) {
    return a.width >= 1 && a.height >= 1 && a.parity <= 3;
}

template <Output Kind, class Sample>
void run(const Arguments<Sample>& a, int step, FourthChannel fourth = FourthChannel::Kept) {
    if (!valid(a) || (step != 3 && step != 4)) {
        return;
    }
    if (Kind == Output::Grey || step == 3) {
        OX_DISPATCH(demosaic<Kind, 3, false, FourthChannel::Kept, Sample>)(a);
    } else if (fourth == FourthChannel::Zero) {
        OX_DISPATCH(demosaic<Kind, 4, false, FourthChannel::Zero, Sample>)(a);
    } else {
        OX_DISPATCH(demosaic<Kind, 4, false, FourthChannel::Kept, Sample>)(a);
    }
}

// For 8-bit samples, the low bytes of the tables' first 256 entries, or of the last where a table is shorter.
class ByteTables {
public:
    ByteTables(const std::array<const std::uint16_t*, 3>& tables, std::size_t tableSize)
        : m_tables(tables), m_tableSize(tableSize) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            m_same[channel] = true;
            for (std::size_t i = 0; i < 256; ++i) {
                m_bytes[channel][i] = static_cast<std::uint8_t>(tables[channel][std::min(i, tableSize - 1)]);
                m_same[channel] = m_same[channel] && m_bytes[channel][i] == i;
            }
        }
    }

    Arguments<std::uint8_t> arguments(std::uint32_t parity, int width, int height, const std::uint8_t* src,
                                      int srcPitch, std::uint8_t* dst, int dstPitch) const {
        return {parity,
                width,
                height,
                src,
                srcPitch,
                dst,
                dstPitch,
                {m_tables[0], m_tables[1], m_tables[2]},
                m_tableSize,
                {m_bytes[0], m_bytes[1], m_bytes[2]},
                {m_same[0], m_same[1], m_same[2]}};
    }

private:
    std::array<const std::uint16_t*, 3> m_tables;  // blue, green, red
    std::size_t m_tableSize;
    std::uint8_t m_bytes[3][256];
    bool m_same[3];
};

template <Output Kind>
void runRedFirst(const Arguments<std::uint8_t>& a) {
    if (valid(a)) {
        OX_DISPATCH(demosaic<Kind, 3, true, FourthChannel::Kept, std::uint8_t>)(a);
    }
}

}  // namespace
}  // namespace demosaic

using demosaic::Output;

std::uint32_t bayerRowPhase(std::uint32_t parity, int row) {
    return row % 2 == 0 ? parity : parity ^ 2;
}

void linearBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                      std::uint8_t* dst, int dstPitch, int dstPixelStep) {
    linearBayerToRGB(parity, width, height, src, srcPitch, dst, dstPitch, dstPixelStep, FourthChannel::Kept);
}

void linearBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                      std::uint8_t* dst, int dstPitch, int dstPixelStep, FourthChannel fourth) {
    demosaic::run<Output::Colour>(
        demosaic::Arguments<std::uint8_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}, {}},
        dstPixelStep, fourth);
}

void linearBayerToRGB16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                        std::uint16_t* dst, int dstPitch, int dstPixelStep) {
    demosaic::run<Output::Colour>(
        demosaic::Arguments<std::uint16_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}, {}},
        dstPixelStep);
}

void linearBayerToRGB_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                           const std::uint16_t* lutB, int width, int height, const std::uint8_t* src, int srcPitch,
                           std::uint8_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize) {
    linearBayerToRGB_gain(parity, lutR, lutG, lutB, width, height, src, srcPitch, dst, dstPitch, dstPixelStep,
                          tableSize, FourthChannel::Kept);
}

void linearBayerToRGB_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                           const std::uint16_t* lutB, int width, int height, const std::uint8_t* src, int srcPitch,
                           std::uint8_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize,
                           FourthChannel fourth) {
    if (tableSize > 0) {
        const demosaic::ByteTables bytes({lutB, lutG, lutR}, tableSize);
        demosaic::run<Output::ColourThroughTables>(bytes.arguments(parity, width, height, src, srcPitch, dst, dstPitch),
                                                   dstPixelStep, fourth);
    }
}

void linearBayerToBGR(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                      std::uint8_t* dst, int dstPitch) {
    demosaic::runRedFirst<Output::Colour>(
        demosaic::Arguments<std::uint8_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}, {}});
}

void linearBayerToBGR_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                           const std::uint16_t* lutB, int width, int height, const std::uint8_t* src, int srcPitch,
                           std::uint8_t* dst, int dstPitch, std::size_t tableSize) {
    if (tableSize > 0) {
        const demosaic::ByteTables bytes({lutB, lutG, lutR}, tableSize);
        demosaic::runRedFirst<Output::ColourThroughTables>(
            bytes.arguments(parity, width, height, src, srcPitch, dst, dstPitch));
    }
}

void linearBayerToRGB16_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                             const std::uint16_t* lutB, int width, int height, const std::uint16_t* src, int srcPitch,
                             std::uint16_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize) {
    if (tableSize > 0) {
        demosaic::run<Output::ColourThroughTables>(
            demosaic::Arguments<std::uint16_t>{
                parity, width, height, src, srcPitch, dst, dstPitch, {lutB, lutG, lutR}, tableSize, {}, {}},
            dstPixelStep);
    }
}

void bayerToMono8(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                  int dstPitch) {
    demosaic::run<Output::Grey>(
        demosaic::Arguments<std::uint8_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}, {}}, 3);
}

void bayerToMono16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                   std::uint16_t* dst, int dstPitch) {
    demosaic::run<Output::Grey>(
        demosaic::Arguments<std::uint16_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}, {}}, 3);
}

}  // namespace ox
#endif
