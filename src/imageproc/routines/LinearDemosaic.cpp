#include "imageproc/routines/Demosaic.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "imageproc/routines/LinearDemosaic.cpp"
#include <hwy/foreach_target.h>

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
    // For 8-bit samples: the low bytes of the first 256 entries, or of the last where a table is shorter.
    const std::uint8_t* byteTables[3];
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

inline bool isGreen(std::uint32_t phase) {
    return phase == 0 || phase == 3;
}

inline bool isRedRow(std::uint32_t rowPhase) {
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

template <Output Kind, int Step, class Sample>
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
            out[std::ptrdiff_t{Step} * x + channel] = static_cast<Sample>(value);
        }
    }
}

// Output bytes may alias anything, so the tables are held in locals.
template <int Step, class Sample>
void lookUp(const Sample* blue, const Sample* green, const Sample* red, std::size_t count, Sample* out,
            const Arguments<Sample>& a) {
    const auto run = [&](const auto* b, const auto* g, const auto* r) {
        for (std::size_t i = 0; i < count; ++i, out += Step) {
            out[0] = static_cast<Sample>(b[blue[i]]);
            out[1] = static_cast<Sample>(g[green[i]]);
            out[2] = static_cast<Sample>(r[red[i]]);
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

// The inner samples of one row, 1 to width - 2, a vector at a time. Sums of four samples need lanes twice as wide.
template <Output Kind, int Step, class Sample>
void innerRow(const Arguments<Sample>& a, const Sample* top, const Sample* mid, const Sample* bottom, Sample* out,
              std::uint32_t rowPhase, bool weighRedsFirst) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, std::uint16_t, std::uint32_t>;
    const Wide greenParity = isGreen(rowPhase) ? 0 : 1;
    const bool redRow = isRedRow(rowPhase);
    forEachVector<Wide>(a.width - 2, [&](auto d, std::size_t offset) HWY_ATTR {
        const std::size_t x = offset + 1;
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
            // Table reads have no vector form; the values are limited to the tables' length first.
            constexpr std::size_t kLanes = hn::MaxLanes(d);
            alignas(64) Sample values[3][kLanes];
            const auto last = hn::Set(d, static_cast<Wide>(std::min<std::size_t>(a.tableSize - 1, 0xFFFF)));
            hn::StoreU(toSample(hn::Min(blue, last)), narrow, values[0]);
            hn::StoreU(toSample(hn::Min(greenValue, last)), narrow, values[1]);
            hn::StoreU(toSample(hn::Min(red, last)), narrow, values[2]);
            lookUp<Step>(values[0], values[1], values[2], hn::Lanes(d), out + Step * x, a);
        } else if constexpr (Step == 3) {
            hn::StoreInterleaved3(toSample(blue), toSample(greenValue), toSample(red), narrow, out + 3 * x);
        } else {
            // The fourth channel is written back as it was read.
            hn::Vec<decltype(narrow)> b, g, r, fourth;
            hn::LoadInterleaved4(narrow, out + 4 * x, b, g, r, fourth);
            hn::StoreInterleaved4(toSample(blue), toSample(greenValue), toSample(red), fourth, narrow, out + 4 * x);
        }
    });
}

template <Output Kind, int Step, class Sample>
void demosaic(const Arguments<Sample>& a) {
    for (int y = 0; y < a.height; ++y) {
        const Sample* top = offsetBy(a.src, std::ptrdiff_t{mirrored(y - 1, a.height)} * a.srcPitch);
        const Sample* mid = offsetBy(a.src, std::ptrdiff_t{y} * a.srcPitch);
        const Sample* bottom = offsetBy(a.src, std::ptrdiff_t{mirrored(y + 1, a.height)} * a.srcPitch);
        Sample* out = offsetBy(a.dst, std::ptrdiff_t{y} * a.dstPitch);
        const std::uint32_t rowPhase = bayerRowPhase(a.parity, y);
        for (const int x : {0, a.width - 1}) {
            std::uint32_t redTerm = 0;
            const Colour colour = colourAt(top, mid, bottom, x, a.width, rowPhase, &redTerm);
            storeOne<Kind, Step>(a, out, x, colour, redTerm);
            if (a.width == 1) {
                break;
            }
        }
        if (a.width > 2) {
            const bool weighRedsFirst = rowPhase == 1 && y > 0 && y < a.height - 1;
            innerRow<Kind, Step>(a, top, mid, bottom, out, rowPhase, weighRedsFirst);
        }
    }
}

}  // namespace ox::demosaic::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox {

namespace demosaic {
namespace {

template <Output Kind, class Sample>
void run(const Arguments<Sample>& a, int step) {
    if (a.width < 1 || a.height < 1 || a.parity > 3 || (step != 3 && step != 4)) {
        return;
    }
    if (Kind == Output::Grey || step == 3) {
        OX_DISPATCH(demosaic<Kind, 3, Sample>)(a);
    } else {
        OX_DISPATCH(demosaic<Kind, 4, Sample>)(a);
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
    demosaic::run<Output::Colour>(
        demosaic::Arguments<std::uint8_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}},
        dstPixelStep);
}

void linearBayerToRGB16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                        std::uint16_t* dst, int dstPitch, int dstPixelStep) {
    demosaic::run<Output::Colour>(
        demosaic::Arguments<std::uint16_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}},
        dstPixelStep);
}

void linearBayerToRGB_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                           const std::uint16_t* lutB, int width, int height, const std::uint8_t* src, int srcPitch,
                           std::uint8_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize) {
    if (tableSize == 0) {
        return;
    }
    std::uint8_t bytes[3][256];
    const std::uint16_t* tables[3] = {lutB, lutG, lutR};
    for (int channel = 0; channel < 3; ++channel) {
        for (std::size_t i = 0; i < 256; ++i) {
            bytes[channel][i] = static_cast<std::uint8_t>(tables[channel][std::min(i, tableSize - 1)]);
        }
    }
    demosaic::run<Output::ColourThroughTables>(demosaic::Arguments<std::uint8_t>{parity,
                                                                                 width,
                                                                                 height,
                                                                                 src,
                                                                                 srcPitch,
                                                                                 dst,
                                                                                 dstPitch,
                                                                                 {lutB, lutG, lutR},
                                                                                 tableSize,
                                                                                 {bytes[0], bytes[1], bytes[2]}},
                                               dstPixelStep);
}

void linearBayerToRGB16_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                             const std::uint16_t* lutB, int width, int height, const std::uint16_t* src, int srcPitch,
                             std::uint16_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize) {
    if (tableSize > 0) {
        demosaic::run<Output::ColourThroughTables>(
            demosaic::Arguments<std::uint16_t>{
                parity, width, height, src, srcPitch, dst, dstPitch, {lutB, lutG, lutR}, tableSize, {}},
            dstPixelStep);
    }
}

void bayerToMono8(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                  int dstPitch) {
    demosaic::run<Output::Grey>(
        demosaic::Arguments<std::uint8_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}}, 3);
}

void bayerToMono16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                   std::uint16_t* dst, int dstPitch) {
    demosaic::run<Output::Grey>(
        demosaic::Arguments<std::uint16_t>{parity, width, height, src, srcPitch, dst, dstPitch, {}, 0, {}}, 3);
}

}  // namespace ox
#endif
