#include "platform/primitives/Arithmetic.h"

#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/Arithmetic.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

#ifndef OX_PRIMITIVES_ARITHMETIC_OPS
#define OX_PRIMITIVES_ARITHMETIC_OPS
namespace ox::prim {
namespace {

enum class Operation { Add, Subtract, Multiply, Limit };

}  // namespace
}  // namespace ox::prim
#endif

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// Works in lanes twice as wide as a sample, so that neither a sum nor a product overflows.
template <Operation Op, class Sample, int Channels, int Used>
void apply(ImageView<Sample> image, const std::array<Sample, Used>& constants, int scale) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, std::uint16_t, std::uint32_t>;
    constexpr Wide kMaximum = std::numeric_limits<Sample>::max();
    const Wide half = scale > 0 ? Wide{1} << (scale - 1) : 0;
    for (int y = 0; y < image.height; ++y) {
        Sample* row = image.row(y);
        forEachVector<Wide>(image.width, [&](auto d, std::size_t x) HWY_ATTR {
            const hn::Rebind<Sample, decltype(d)> narrow;
            const auto one = [&](hn::Vec<decltype(narrow)> samples, int channel) HWY_ATTR {
                const auto wide = hn::PromoteTo(d, samples);
                const auto constant = hn::Set(d, static_cast<Wide>(constants[channel]));
                hn::Vec<decltype(d)> result;
                if constexpr (Op == Operation::Add) {
                    result = hn::Min(hn::Add(wide, constant), hn::Set(d, kMaximum));
                } else if constexpr (Op == Operation::Subtract) {
                    result = hn::Sub(hn::Max(wide, constant), constant);
                } else if constexpr (Op == Operation::Multiply) {
                    result = hn::ShiftRightSame(hn::Add(hn::Mul(wide, constant), hn::Set(d, half)), scale);
                    result = hn::Min(result, hn::Set(d, kMaximum));
                } else {
                    result = hn::Min(wide, constant);
                }
                const hn::RebindToSigned<decltype(d)> asSigned;
                return hn::DemoteTo(narrow, hn::BitCast(asSigned, result));
            };
            Sample* pixels = row + Channels * x;
            if constexpr (Channels == 1) {
                hn::StoreU(one(hn::LoadU(narrow, pixels), 0), narrow, pixels);
            } else if constexpr (Channels == 3) {
                hn::Vec<decltype(narrow)> a, b, c;
                hn::LoadInterleaved3(narrow, pixels, a, b, c);
                hn::StoreInterleaved3(one(a, 0), one(b, 1), one(c, 2), narrow, pixels);
            } else {
                hn::Vec<decltype(narrow)> a, b, c, e;
                hn::LoadInterleaved4(narrow, pixels, a, b, c, e);
                if constexpr (Used == 4) {
                    e = one(e, 3);
                }
                hn::StoreInterleaved4(one(a, 0), one(b, 1), one(c, 2), e, narrow, pixels);
            }
        });
    }
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {
namespace {

template <Operation Op, class Sample, int Channels, int Used>
Status run(ImageView<Sample> image, const std::array<Sample, Used>& constants, int scale = 0) {
    static_assert(Used == Channels || (Channels == 4 && Used == 3));
    Status status = validate(image);
    if (status == Status::Ok && (scale < 0 || scale > 15)) {
        status = Status::BadSize;
    }
    if (status == Status::Ok) {
        OX_DISPATCH(apply<Op, Sample, Channels, Used>)(image, constants, scale);
    }
    return status;
}

}  // namespace

template <class Sample, int Channels, int Used>
Status addConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants) {
    return run<Operation::Add, Sample, Channels, Used>(image, constants);
}

template <class Sample, int Channels, int Used>
Status subtractConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants) {
    return run<Operation::Subtract, Sample, Channels, Used>(image, constants);
}

template <class Sample, int Channels, int Used>
Status multiplyConstants(ImageView<Sample> image, const std::array<Sample, Used>& constants, int scale) {
    return run<Operation::Multiply, Sample, Channels, Used>(image, constants, scale);
}

template <class Sample, int Channels, int Used>
Status limitAbove(ImageView<Sample> image, const std::array<Sample, Used>& limits) {
    return run<Operation::Limit, Sample, Channels, Used>(image, limits);
}

#define OX_INSTANTIATE_FORM(Sample, Channels, Used)                                                                \
    template Status addConstants<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&);      \
    template Status subtractConstants<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&); \
    template Status multiplyConstants<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&,  \
                                                              int);                                                \
    template Status limitAbove<Sample, Channels, Used>(ImageView<Sample>, const std::array<Sample, Used>&)

#define OX_INSTANTIATE(Sample)         \
    OX_INSTANTIATE_FORM(Sample, 1, 1); \
    OX_INSTANTIATE_FORM(Sample, 3, 3); \
    OX_INSTANTIATE_FORM(Sample, 4, 4); \
    OX_INSTANTIATE_FORM(Sample, 4, 3)

OX_INSTANTIATE(std::uint8_t);
OX_INSTANTIATE(std::uint16_t);

}  // namespace ox::prim
#endif
