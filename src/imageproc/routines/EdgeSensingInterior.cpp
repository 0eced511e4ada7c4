#include "imageproc/routines/EdgeSensingInterior.h"

#include <type_traits>
#include <vector>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imageproc/routines/EdgeSensingInterior.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::edge::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using ox::prim::HWY_NAMESPACE::forEachVector;

// The phase of a row's first sample: 0 or 1 for a row of greens and reds, 2 or 3 for one of greens and blues.
inline std::uint32_t rowPhase(const Frame& f, int y) {
    return f.parity ^ (2 * (static_cast<std::uint32_t>(y) & 1));
}

inline std::int32_t greenParity(std::uint32_t phase) {
    return phase == 0 || phase == 3 ? 0 : 1;
}

template <class Sample>
const Sample* sourceRow(const Frame& f, int y) {
    return reinterpret_cast<const Sample*>(f.src + std::ptrdiff_t{y} * f.srcPitch);
}

template <class Sample>
Sample& destination(const Frame& f, int channel, int x, int y) {
    return *reinterpret_cast<Sample*>(f.dest[channel] + y * f.destPitch + x * f.pixelStep);
}

// Lanes wide enough for a sum of four colour differences: 16 bits for 8-bit samples, else 32.
template <class Sample>
using Lane = std::conditional_t<sizeof(Sample) == 1, std::int16_t, std::int32_t>;

// green + (sum >> shift), the mean taken toward zero, limited to 0 ... maximum.
template <class D>
HWY_INLINE hn::Vec<D> addMeanDifference(D d, hn::Vec<D> green, hn::Vec<D> sum, int shift, hn::TFromD<D> maximum) {
    const auto magnitude = hn::ShiftRightSame(hn::Abs(sum), shift);
    const auto value = hn::IfThenElse(hn::Lt(sum, hn::Zero(d)), hn::Sub(green, magnitude), hn::Add(green, magnitude));
    return hn::Min(hn::Max(value, hn::Zero(d)), hn::Set(d, maximum));
}

// Green of row y: along the smaller gradient at the interior reds and blues, the sample at the greens, and at the
// border what the destination holds. Then each sample's colour minus that green.
template <class Sample>
void greenAndDifferences(const Frame& f, int y, Lane<Sample>* green, Lane<Sample>* difference) {
    const int w = f.width;
    const Sample* s = sourceRow<Sample>(f, y);
    const bool borderRow = y < 2 || y >= f.height - 2;
    for (int x = 0; x < w; x = borderRow || x != 1 ? x + 1 : w - 2) {
        green[x] = static_cast<Lane<Sample>>(destination<Sample>(f, 1, x, y));
    }
    if (!borderRow) {
        const Sample* up2 = sourceRow<Sample>(f, y - 2);
        const Sample* up1 = sourceRow<Sample>(f, y - 1);
        const Sample* down1 = sourceRow<Sample>(f, y + 1);
        const Sample* down2 = sourceRow<Sample>(f, y + 2);
        const auto greens = static_cast<Lane<Sample>>(greenParity(rowPhase(f, y)));
        forEachVector<Lane<Sample>>(w - 4, [&](auto d, std::size_t offset) HWY_ATTR {
            const std::size_t x = offset + 2;
            const hn::Rebind<Sample, decltype(d)> narrow;
            const auto at = [&](const Sample* row, std::size_t i)
                                HWY_ATTR { return hn::PromoteTo(d, hn::LoadU(narrow, row + i)); };
            const auto c = at(s, x);
            const auto lr = hn::Add(at(s, x - 1), at(s, x + 1));
            const auto ud = hn::Add(at(up1, x), at(down1, x));
            const auto horizontal = hn::Abs(hn::Sub(c, hn::ShiftRight<1>(hn::Add(at(s, x - 2), at(s, x + 2)))));
            const auto vertical = hn::Abs(hn::Sub(c, hn::ShiftRight<1>(hn::Add(at(up2, x), at(down2, x)))));
            const auto along = hn::IfThenElse(hn::Lt(horizontal, vertical), lr, ud);
            auto value = hn::IfThenElse(hn::Eq(horizontal, vertical), hn::ShiftRight<2>(hn::Add(lr, ud)),
                                        hn::ShiftRight<1>(along));
            using L = Lane<Sample>;
            const auto isGreen = hn::Eq(hn::And(hn::Iota(d, static_cast<L>(x)), hn::Set(d, L{1})), hn::Set(d, greens));
            hn::StoreU(hn::IfThenElse(isGreen, c, value), d, green + x);
        });
    }
    forEachVector<Lane<Sample>>(w, [&](auto d, std::size_t x) HWY_ATTR {
        const hn::Rebind<Sample, decltype(d)> narrow;
        hn::StoreU(hn::Sub(hn::PromoteTo(d, hn::LoadU(narrow, s + x)), hn::LoadU(d, green + x)), d, difference + x);
    });
}

template <class Sample>
void redAndBlue(const Frame& f, int y, const Lane<Sample>* green, const Lane<Sample>* const (&difference)[3]) {
    using L = Lane<Sample>;
    const Sample* s = sourceRow<Sample>(f, y);
    const std::uint32_t phase = rowPhase(f, y);
    const auto greens = static_cast<L>(greenParity(phase));
    const auto maximum = static_cast<L>(f.maximum);
    const bool redRow = phase < 2;
    const std::ptrdiff_t step = f.pixelStep / static_cast<std::ptrdiff_t>(sizeof(Sample));
    // The usual destination: blue, green and red one sample apart, in pixels of three or four samples.
    Sample* packed = &destination<Sample>(f, 2, 0, y);
    const bool interleaved = f.pixelStep % sizeof(Sample) == 0 && (step == 3 || step == 4) &&
                             &destination<Sample>(f, 1, 0, y) == packed + 1 &&
                             &destination<Sample>(f, 0, 0, y) == packed + 2;
    const L *above = difference[0], *here = difference[1], *below = difference[2];
    forEachVector<L>(f.width - 4, [&](auto d, std::size_t offset) HWY_ATTR {
        const std::size_t x = offset + 2;
        const hn::Rebind<Sample, decltype(d)> narrow;
        const auto load = [&](const L* row, std::size_t i) HWY_ATTR { return hn::LoadU(d, row + i); };
        const auto g = load(green, x);
        const auto c = hn::PromoteTo(d, hn::LoadU(narrow, s + x));
        const auto alongRow = addMeanDifference(d, g, hn::Add(load(here, x - 1), load(here, x + 1)), 1, maximum);
        const auto alongColumn = addMeanDifference(d, g, hn::Add(load(above, x), load(below, x)), 1, maximum);
        const auto diagonal =
            hn::Add(hn::Add(load(above, x - 1), load(above, x + 1)), hn::Add(load(below, x - 1), load(below, x + 1)));
        const auto across = addMeanDifference(d, g, diagonal, 2, maximum);
        const auto isGreen = hn::Eq(hn::And(hn::Iota(d, static_cast<L>(x)), hn::Set(d, L{1})), hn::Set(d, greens));
        const auto rowColour = hn::IfThenElse(isGreen, alongRow, c);
        const auto otherColour = hn::IfThenElse(isGreen, alongColumn, across);
        const auto red = hn::DemoteTo(narrow, redRow ? rowColour : otherColour);
        const auto blue = hn::DemoteTo(narrow, redRow ? otherColour : rowColour);
        const auto greenOut = hn::DemoteTo(narrow, g);
        if (interleaved && step == 3) {
            hn::StoreInterleaved3(blue, greenOut, red, narrow, packed + 3 * x);
        } else if (interleaved) {
            // The fourth sample is written back as it was read.
            hn::Vec<decltype(narrow)> b, gr, r, fourth;
            hn::LoadInterleaved4(narrow, packed + 4 * x, b, gr, r, fourth);
            hn::StoreInterleaved4(blue, greenOut, red, fourth, narrow, packed + 4 * x);
        } else {
            constexpr std::size_t kLanes = hn::MaxLanes(d);
            Sample values[3][kLanes];
            hn::StoreU(red, narrow, values[0]);
            hn::StoreU(greenOut, narrow, values[1]);
            hn::StoreU(blue, narrow, values[2]);
            for (std::size_t i = 0; i < hn::Lanes(d); ++i) {
                for (int channel = 0; channel < 3; ++channel) {
                    destination<Sample>(f, channel, static_cast<int>(x + i), y) = values[channel][i];
                }
            }
        }
    });
}

// Rows are prepared one ahead of the row being finished, in a ring of three.
template <class Sample>
void interior(const Frame& f) {
    const auto w = static_cast<std::size_t>(f.width);
    std::vector<Lane<Sample>> rings(6 * w);
    const auto green = [&](int y) { return rings.data() + static_cast<std::size_t>(y % 3) * w; };
    const auto difference = [&](int y) { return rings.data() + (3 + static_cast<std::size_t>(y % 3)) * w; };
    greenAndDifferences<Sample>(f, 1, green(1), difference(1));
    greenAndDifferences<Sample>(f, 2, green(2), difference(2));
    for (int y = 2; y < f.height - 2; ++y) {
        greenAndDifferences<Sample>(f, y + 1, green(y + 1), difference(y + 1));
        const Lane<Sample>* const around[3] = {difference(y - 1), difference(y), difference(y + 1)};
        redAndBlue<Sample>(f, y, green(y), around);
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
