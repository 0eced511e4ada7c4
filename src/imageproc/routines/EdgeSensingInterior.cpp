#include "imageproc/routines/EdgeSensingInterior.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imageproc/routines/EdgeSensingInterior.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

#ifndef OX_ROUTINES_EDGE_SENSING_INTERIOR_SHARED
#define OX_ROUTINES_EDGE_SENSING_INTERIOR_SHARED
namespace ox::edge {
namespace {

// The phase of a row's first sample: 0 or 1 for a row of greens and reds, 2 or 3 for one of greens and blues.
inline std::uint32_t rowPhase(const Frame& f, int y) {
    return f.parity ^ (2 * (static_cast<std::uint32_t>(y) & 1));
}

constexpr bool isGreen(std::uint32_t phase) {
    return phase == 0 || phase == 3;
}

template <class Sample>
const Sample* sourceRow(const Frame& f, int y) {
    return reinterpret_cast<const Sample*>(f.src + std::ptrdiff_t{y} * f.srcPitch);
}

template <class Sample>
Sample& destination(const Frame& f, int channel, int x, int y) {
    return *reinterpret_cast<Sample*>(f.dest[channel] + y * f.destPitch + x * f.pixelStep);
}

template <class Sample>
void clearZero(const Frame& f, int x, int y) {
    if (f.zero != nullptr) {
        *reinterpret_cast<Sample*>(f.zero + y * f.destPitch + x * f.pixelStep) = 0;
    }
}

// Lanes wide enough for a sum of four colour differences: 16 bits for 8-bit samples, else 32.
template <class Sample>
using Lane = std::conditional_t<sizeof(Sample) == 1, std::int16_t, std::int32_t>;

// One row of values, its even columns and its odd ones apart, so that the vector kernels find each colour of a
// row in one half: column x at even[x / 2] or odd[x / 2].
template <class Sample>
struct SplitRow {
    Lane<Sample>* even;
    Lane<Sample>* odd;

    Lane<Sample>& operator[](int x) const { return (x & 1) != 0 ? odd[x >> 1] : even[x >> 1]; }
};

// The green of a row and each sample's colour minus that green.
template <class Sample>
struct PreparedRow {
    SplitRow<Sample> green, difference;
};

// green + (sum >> shift), the mean taken toward zero, limited to 0 ... maximum.
inline std::int32_t addMeanDifference(std::int32_t green, std::int32_t sum, int shift, std::int32_t maximum) {
    const std::int32_t magnitude = std::abs(sum) >> shift;
    return std::clamp(sum < 0 ? green - magnitude : green + magnitude, 0, maximum);
}

// Green at an interior red or blue: along the smaller gradient, or the mean of both directions when they are equal.
template <class Sample>
std::int32_t interpolatedGreen(const Frame& f, int x, int y) {
    const auto at = [&](int column, int row) { return std::int32_t{sourceRow<Sample>(f, row)[column]}; };
    const std::int32_t c = at(x, y);
    const std::int32_t lr = at(x - 1, y) + at(x + 1, y), ud = at(x, y - 1) + at(x, y + 1);
    const std::int32_t horizontal = std::abs(c - ((at(x - 2, y) + at(x + 2, y)) >> 1));
    const std::int32_t vertical = std::abs(c - ((at(x, y - 2) + at(x, y + 2)) >> 1));
    if (horizontal == vertical) {
        return (lr + ud) >> 2;
    }
    return (horizontal < vertical ? lr : ud) >> 1;
}

// Red, green and blue of one interior pixel from the prepared rows above, at and below it.
template <class Sample>
void finishPixel(const Frame& f, int x, int y, const PreparedRow<Sample>& here, const SplitRow<Sample>& above,
                 const SplitRow<Sample>& below) {
    const std::uint32_t phase = rowPhase(f, y) ^ (static_cast<std::uint32_t>(x) & 1);
    const std::int32_t g = here.green[x];
    const SplitRow<Sample>& d = here.difference;
    std::int32_t rowColour, otherColour;
    if (isGreen(phase)) {
        rowColour = addMeanDifference(g, d[x - 1] + d[x + 1], 1, f.maximum);
        otherColour = addMeanDifference(g, above[x] + below[x], 1, f.maximum);
    } else {
        rowColour = g + d[x];
        otherColour = addMeanDifference(g, above[x - 1] + above[x + 1] + below[x - 1] + below[x + 1], 2, f.maximum);
    }
    const bool redRow = rowPhase(f, y) < 2;
    destination<Sample>(f, 0, x, y) = static_cast<Sample>(redRow ? rowColour : otherColour);
    destination<Sample>(f, 1, x, y) = static_cast<Sample>(g);
    destination<Sample>(f, 2, x, y) = static_cast<Sample>(redRow ? otherColour : rowColour);
    clearZero<Sample>(f, x, y);
}

}  // namespace
}  // namespace ox::edge
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::edge::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Vectors of column pairs from column 2 on, for as long as they stay two columns inside the row: body(d, x) covers
// columns x to x + 2 N - 1 for the N lanes of `d`, x even. Answers the first column left. The widest vectors that
// the row holds cover it: whole ones, and then one more that ends as near the end as an even start allows and takes
// some columns again, which gives them the same values. A single lane holds no pair.
template <class Sample, class Body>
HWY_INLINE int forEachPairVector([[maybe_unused]] int width, [[maybe_unused]] const Body& body) {
    int x = 2;
#if HWY_TARGET != HWY_SCALAR
    const auto run = [&](auto d) HWY_ATTR {
        const int count = 2 * static_cast<int>(hn::Lanes(d));
        if (x > width - 2 - count) {
            return false;
        }
        for (; x <= width - 2 - count; x += count) {
            body(d, x);
        }
        const int last = (width - 2 - count) & ~1;
        if (last + count > x) {
            body(d, last);
            x = last + count;
        }
        return true;
    };
    if (run(hn::ScalableTag<Lane<Sample>>())) {
        return x;
    }
#if HWY_MAX_BYTES > 16
    if (run(hn::CappedTag<Lane<Sample>, 16 / sizeof(Lane<Sample>)>())) {
        return x;
    }
#endif
    run(hn::CappedTag<Lane<Sample>, 1>());
#endif
    return x;
}

// Samples of a row at columns x + 2i (`even`) and x + 2i + 1 (`odd`), each pair in one lane of `d`.
template <class D>
struct Pairs {
    hn::Vec<D> even, odd;
};

template <class D, class Sample>
HWY_INLINE Pairs<D> pairsAt(D d, const Sample* row, int x) {
    constexpr int kBits = 8 * sizeof(Sample);
    const hn::Repartition<Sample, D> narrow;
    const hn::RebindToUnsigned<D> wide;
    const auto both = hn::BitCast(wide, hn::LoadU(narrow, row + x));
    const auto low = hn::Set(wide, static_cast<hn::TFromD<decltype(wide)>>((1U << kBits) - 1));
    return {hn::BitCast(d, hn::And(both, low)), hn::BitCast(d, hn::ShiftRight<kBits>(both))};
}

// Samples of a row at columns x + 2i, each in one lane of `d`: the low halves of a load from column x on, which needs
// no lane shift.
template <class D, class Sample>
HWY_INLINE hn::Vec<D> columnsFrom(D d, const Sample* row, int x) {
    constexpr int kBits = 8 * sizeof(Sample);
    const hn::Repartition<Sample, D> narrow;
    const hn::RebindToUnsigned<D> wide;
    const auto low = hn::Set(wide, static_cast<hn::TFromD<decltype(wide)>>((1U << kBits) - 1));
    return hn::BitCast(d, hn::And(hn::BitCast(wide, hn::LoadU(narrow, row + x)), low));
}

// Samples again from the values of even and odd columns.
template <class Sample, class D>
HWY_INLINE hn::Vec<hn::Repartition<Sample, D>> merged(D /*d*/, hn::Vec<D> even, hn::Vec<D> odd) {
    constexpr int kBits = 8 * sizeof(Sample);
    const hn::RebindToUnsigned<D> wide;
    return hn::BitCast(hn::Repartition<Sample, D>(),
                       hn::Or(hn::BitCast(wide, even), hn::ShiftLeft<kBits>(hn::BitCast(wide, odd))));
}

// Green of row y: along the smaller gradient at the interior reds and blues, the sample at the greens, and at the
// border what the destination holds. Then each sample's colour minus that green.
template <class Sample, bool EvenGreen>
void prepareRow(const Frame& f, int y, const PreparedRow<Sample>& row) {
    const int w = f.width;
    const Sample* s = sourceRow<Sample>(f, y);
    const bool borderRow = y < 2 || y >= f.height - 2;
    int vectorEnd = 0;
    if (!borderRow) {
        for (const int border : {0, 1, w - 2, w - 1}) {
            row.green[border] = static_cast<Lane<Sample>>(destination<Sample>(f, 1, border, y));
        }
        const Sample* up2 = sourceRow<Sample>(f, y - 2);
        const Sample* up1 = sourceRow<Sample>(f, y - 1);
        const Sample* down1 = sourceRow<Sample>(f, y + 1);
        const Sample* down2 = sourceRow<Sample>(f, y + 2);
        vectorEnd = forEachPairVector<Sample>(w, [&](auto d, int at) OX_VECTOR_BODY {
            using V = hn::Vec<decltype(d)>;
            const auto columns = [&](const Sample* row, int column)
                                     OX_VECTOR_BODY { return columnsFrom(d, row, column); };
            // The half of red or blue samples, with its neighbours in the row two and one columns away.
            const auto interpolate = [&](V c, V farLeft, V farRight, V nearLeft, V nearRight, V u1, V d1, V u2,
                                         V d2) HWY_ATTR {
                const V lr = hn::Add(nearLeft, nearRight), ud = hn::Add(u1, d1);
                const V horizontal = hn::Abs(hn::Sub(c, hn::ShiftRight<1>(hn::Add(farLeft, farRight))));
                const V vertical = hn::Abs(hn::Sub(c, hn::ShiftRight<1>(hn::Add(u2, d2))));
                const V along = hn::IfThenElse(hn::Lt(horizontal, vertical), lr, ud);
                return hn::IfThenElse(hn::Eq(horizontal, vertical), hn::ShiftRight<2>(hn::Add(lr, ud)),
                                      hn::ShiftRight<1>(along));
            };
            const V even = columns(s, at), odd = columns(s, at + 1);
            V greenEven = even, greenOdd = odd;
            if constexpr (EvenGreen) {
                // Column at + 3 + 2i lies one beyond the loads that the vector may make; it is the high half of one
                // from column at + 2.
                const V farRight = pairsAt(d, s, at + 2).odd;
                greenOdd =
                    interpolate(odd, columns(s, at - 1), farRight, even, columns(s, at + 2), columns(up1, at + 1),
                                columns(down1, at + 1), columns(up2, at + 1), columns(down2, at + 1));
            } else {
                greenEven = interpolate(even, columns(s, at - 2), columns(s, at + 2), columns(s, at - 1), odd,
                                        columns(up1, at), columns(down1, at), columns(up2, at), columns(down2, at));
            }
            const std::size_t half = static_cast<std::size_t>(at) / 2;
            hn::StoreU(greenEven, d, row.green.even + half);
            hn::StoreU(greenOdd, d, row.green.odd + half);
            hn::StoreU(hn::Sub(even, greenEven), d, row.difference.even + half);
            hn::StoreU(hn::Sub(odd, greenOdd), d, row.difference.odd + half);
        });
        for (int x = vectorEnd; x < w - 2; ++x) {
            const bool green = isGreen(rowPhase(f, y) ^ (static_cast<std::uint32_t>(x) & 1));
            row.green[x] = static_cast<Lane<Sample>>(green ? std::int32_t{s[x]} : interpolatedGreen<Sample>(f, x, y));
        }
    }
    // The differences of the border, and of whatever the vectors left.
    for (int column = 0; column < w; column = column == 1 && !borderRow ? vectorEnd : column + 1) {
        if (borderRow) {
            row.green[column] = static_cast<Lane<Sample>>(destination<Sample>(f, 1, column, y));
        }
        row.difference[column] = static_cast<Lane<Sample>>(s[column] - row.green[column]);
    }
}

// How a row's red, green and blue reach the destination.
enum class Store {
    Scattered,  // a sample at a time, through the channel addresses
    Three,      // blue, green and red one sample apart, in pixels of three samples
    Four,       // the same in pixels of four samples, whose fourth keeps its value
    FourZero,   // the same with 0 in the fourth
};

// Red and blue of row y, whose first sample has the phase `RowPhase`. The rows are taken as values, so that no store
// into the destination can seem to change them.
template <class Sample, std::uint32_t RowPhase, Store Kind>
void finishRowAs(const Frame& f, int y, const PreparedRow<Sample> here, const SplitRow<Sample> above,
                 const SplitRow<Sample> below) {
    using L = Lane<Sample>;
    const auto maximum = static_cast<L>(f.maximum);
    constexpr bool redRow = RowPhase < 2;
    constexpr bool evenGreen = isGreen(RowPhase);
    Sample* const packed = &destination<Sample>(f, 2, 0, y);
    const int end = forEachPairVector<Sample>(f.width, [&](auto d, int x) OX_VECTOR_BODY {
        using V = hn::Vec<decltype(d)>;
        const auto half = static_cast<std::size_t>(x) / 2;
        const auto load = [&](const L* plane, std::size_t i) HWY_ATTR { return hn::LoadU(d, plane + i); };
        const auto addMean = [&](V green, V sum, auto shift) HWY_ATTR {
            // A negative sum is raised by 2^shift - 1 first, so that the shift goes toward zero.
            constexpr int kShift = decltype(shift)::value;
            const V bias = hn::IfThenElseZero(hn::Lt(sum, hn::Zero(d)), hn::Set(d, L{(1 << kShift) - 1}));
            const V value = hn::Add(green, hn::ShiftRight<kShift>(hn::Add(sum, bias)));
            return hn::Min(hn::Max(value, hn::Zero(d)), hn::Set(d, maximum));
        };
        using Half = std::integral_constant<int, 1>;
        using Quarter = std::integral_constant<int, 2>;
        const V gEven = load(here.green.even, half), gOdd = load(here.green.odd, half);
        const SplitRow<Sample>& dh = here.difference;
        // Colours of the green half from its neighbours in the row and the column, and of the other half from its
        // own sample and its diagonal neighbours.
        V rowEven, otherEven, rowOdd, otherOdd;
        if constexpr (evenGreen) {
            rowEven = addMean(gEven, hn::Add(load(dh.odd, half - 1), load(dh.odd, half)), Half());
            otherEven = addMean(gEven, hn::Add(load(above.even, half), load(below.even, half)), Half());
            rowOdd = hn::Add(gOdd, load(dh.odd, half));
            const V diagonal = hn::Add(hn::Add(load(above.even, half), load(above.even, half + 1)),
                                       hn::Add(load(below.even, half), load(below.even, half + 1)));
            otherOdd = addMean(gOdd, diagonal, Quarter());
        } else {
            rowOdd = addMean(gOdd, hn::Add(load(dh.even, half), load(dh.even, half + 1)), Half());
            otherOdd = addMean(gOdd, hn::Add(load(above.odd, half), load(below.odd, half)), Half());
            rowEven = hn::Add(gEven, load(dh.even, half));
            const V diagonal = hn::Add(hn::Add(load(above.odd, half - 1), load(above.odd, half)),
                                       hn::Add(load(below.odd, half - 1), load(below.odd, half)));
            otherEven = addMean(gEven, diagonal, Quarter());
        }
        const hn::Repartition<Sample, decltype(d)> narrow;
        const auto colours = [&](auto use) HWY_ATTR {
            const auto rowColour = merged<Sample>(d, rowEven, rowOdd);
            const auto otherColour = merged<Sample>(d, otherEven, otherOdd);
            use(redRow ? rowColour : otherColour, merged<Sample>(d, gEven, gOdd), redRow ? otherColour : rowColour);
        };
        if constexpr (Kind == Store::Scattered) {
            colours([&](auto r, auto g, auto b) HWY_ATTR {
                constexpr std::size_t kLanes = hn::MaxLanes(narrow);
                Sample values[3][kLanes];
                hn::StoreU(r, narrow, values[0]);
                hn::StoreU(g, narrow, values[1]);
                hn::StoreU(b, narrow, values[2]);
                for (std::size_t i = 0; i < hn::Lanes(narrow); ++i) {
                    for (int channel = 0; channel < 3; ++channel) {
                        destination<Sample>(f, channel, x + static_cast<int>(i), y) = values[channel][i];
                    }
                    clearZero<Sample>(f, x + static_cast<int>(i), y);
                }
            });
        } else if constexpr (Kind == Store::Three) {
            colours([&](auto r, auto g, auto b) HWY_ATTR { hn::StoreInterleaved3(b, g, r, narrow, packed + 3 * x); });
        } else if constexpr (sizeof(Sample) == 1 && ox::prim::HWY_NAMESPACE::storesFourBytePairs(decltype(d)())) {
            ox::prim::HWY_NAMESPACE::storeFourBytePairs<Kind == Store::Four>(
                d, redRow ? otherEven : rowEven, gEven, redRow ? rowEven : otherEven, redRow ? otherOdd : rowOdd, gOdd,
                redRow ? rowOdd : otherOdd, packed + 4 * x);
        } else {
            colours([&](auto r, auto g, auto b) HWY_ATTR {
                auto fourth = hn::Zero(narrow);
                if constexpr (Kind == Store::Four) {
                    // The fourth sample is written back as it was read.
                    hn::Vec<decltype(narrow)> held[3];
                    hn::LoadInterleaved4(narrow, packed + 4 * x, held[0], held[1], held[2], fourth);
                }
                hn::StoreInterleaved4(b, g, r, fourth, narrow, packed + 4 * x);
            });
        }
    });
    for (int x = end; x < f.width - 2; ++x) {
        finishPixel<Sample>(f, x, y, here, above, below);
    }
}

template <class Sample, std::uint32_t RowPhase>
void finishRow(const Frame& f, int y, const PreparedRow<Sample>& here, const SplitRow<Sample>& above,
               const SplitRow<Sample>& below) {
    const std::ptrdiff_t step = f.pixelStep / static_cast<std::ptrdiff_t>(sizeof(Sample));
    // The usual destination: blue, green and red one sample apart, in pixels of three or four samples, whose fourth
    // keeps its value or gets 0.
    const Sample* packed = &destination<Sample>(f, 2, 0, y);
    const bool interleaved = f.pixelStep % sizeof(Sample) == 0 && (step == 3 || step == 4) &&
                             &destination<Sample>(f, 1, 0, y) == packed + 1 &&
                             &destination<Sample>(f, 0, 0, y) == packed + 2;
    const bool zeroFourth = step == 4 && f.zero == f.dest[2] + 3 * sizeof(Sample);
    if (!interleaved || (f.zero != nullptr && !zeroFourth)) {
        finishRowAs<Sample, RowPhase, Store::Scattered>(f, y, here, above, below);
    } else if (step == 3) {
        finishRowAs<Sample, RowPhase, Store::Three>(f, y, here, above, below);
    } else if (zeroFourth) {
        finishRowAs<Sample, RowPhase, Store::FourZero>(f, y, here, above, below);
    } else {
        finishRowAs<Sample, RowPhase, Store::Four>(f, y, here, above, below);
    }
}

// Rows are prepared one ahead of the row being finished, in a ring of three.
template <class Sample>
void interior(const Frame& f) {
    // Half a row of each parity, with room for a vector read one lane beyond the last column.
    const auto half = static_cast<std::size_t>(f.width) / 2 + 1;
    std::vector<Lane<Sample>> rings(12 * half);
    const auto prepared = [&](int y) {
        Lane<Sample>* ring = rings.data() + static_cast<std::size_t>(y % 3) * 4 * half;
        return PreparedRow<Sample>{{ring, ring + half}, {ring + 2 * half, ring + 3 * half}};
    };
    const auto prepare = [&](int y) {
        if (y >= 2 && y < f.height - 2) {
            f.borderColumns(f.context, y);
        }
        if (isGreen(rowPhase(f, y))) {
            prepareRow<Sample, true>(f, y, prepared(y));
        } else {
            prepareRow<Sample, false>(f, y, prepared(y));
        }
    };
    prepare(1);
    prepare(2);
    for (int y = 2; y < f.height - 2; ++y) {
        prepare(y + 1);
        const PreparedRow<Sample> here = prepared(y);
        const SplitRow<Sample> above = prepared(y - 1).difference, below = prepared(y + 1).difference;
        switch (rowPhase(f, y)) {
            case 0:
                finishRow<Sample, 0>(f, y, here, above, below);
                break;
            case 1:
                finishRow<Sample, 1>(f, y, here, above, below);
                break;
            case 2:
                finishRow<Sample, 2>(f, y, here, above, below);
                break;
            default:
                finishRow<Sample, 3>(f, y, here, above, below);
                break;
        }
    }
}

}  // namespace ox::edge::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::edge {

void interior8(const Frame& frame) {
    OX_DISPATCH(interior<std::uint8_t>)(frame);
}

void interior16(const Frame& frame) {
    OX_DISPATCH(interior<std::uint16_t>)(frame);
}

}  // namespace ox::edge
#endif
