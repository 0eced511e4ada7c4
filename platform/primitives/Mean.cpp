#include "platform/primitives/Mean.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/Mean.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// So many 16-bit samples cannot overflow a 32-bit lane, even where vectors have a single lane.
constexpr int kLongestRun = 1 << 16;

// The lanes are added in 64 bits and in plain code: a sum of lanes of a whole run may pass 2^31, and some
// instruction sets add lanes as signed 32-bit numbers.
template <class Sample>
std::uint64_t sumOfRun(const Sample* samples, int count) {
    const hn::ScalableTag<std::uint32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto sums = hn::Zero(d);
    int x = 0;
    for (; x + lanes <= count; x += lanes) {
        sums = hn::Add(sums, loadPromoted(d, samples + x));
    }
    HWY_ALIGN std::uint32_t lane[hn::MaxLanes(d)];
    hn::Store(sums, d, lane);
    std::uint64_t sum = 0;
    for (int i = 0; i < lanes; ++i) {
        sum += lane[i];
    }
    for (; x < count; ++x) {
        sum += samples[x];
    }
    return sum;
}

// A row sums to less than 2^47, and the total holds 2^48 samples of 16 bits.
template <class Sample>
std::uint64_t sum(ImageView<const Sample> image) {
    std::uint64_t total = 0;
    for (int y = 0; y < image.height; ++y) {
        // Positions wider than int: a width near the largest int would pass it in the last step.
        for (std::ptrdiff_t x = 0; x < image.width; x += kLongestRun) {
            total +=
                sumOfRun(image.row(y) + x, static_cast<int>(std::min<std::ptrdiff_t>(kLongestRun, image.width - x)));
        }
    }
    return total;
}

}  // namespace ox::prim::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "platform/primitives/Dispatch.h"

namespace ox::prim {
namespace {

template <class Sample>
Status meanOf(ImageView<const Sample> image, double& result) {
    const Status status = validate(image);
    if (status == Status::Ok) {
        const std::uint64_t total = OX_DISPATCH(sum<Sample>)(image);
        result = static_cast<double>(total) / (static_cast<double>(image.width) * image.height);
    }
    return status;
}

}  // namespace

Status mean(ImageView<const std::uint8_t> image, double& result) {
    return meanOf(image, result);
}

Status mean(ImageView<const std::uint16_t> image, double& result) {
    return meanOf(image, result);
}

}  // namespace ox::prim
#endif
