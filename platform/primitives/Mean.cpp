#include "platform/primitives/Mean.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/primitives/Mean.cpp"
#include <hwy/foreach_target.h>

#include "platform/primitives/Vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace ox::prim::HWY_NAMESPACE {

// So many 16-bit samples cannot overflow a 32-bit sum.
constexpr int kLongestRun = 1 << 16;

template <class Sample>
std::uint32_t sumOfRun(const Sample* samples, int count) {
    const hn::ScalableTag<std::uint32_t> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto sums = hn::Zero(d);
    int x = 0;
    for (; x + lanes <= count; x += lanes) {
        sums = hn::Add(sums, loadPromoted(d, samples + x));
    }
    std::uint32_t sum = hn::GetLane(hn::SumOfLanes(d, sums));
    for (; x < count; ++x) {
        sum += samples[x];
    }
    return sum;
}

template <class Sample>
std::uint64_t sum(ImageView<const Sample> image) {
    std::uint64_t total = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; x += kLongestRun) {
            total += sumOfRun(image.row(y) + x, std::min(kLongestRun, image.width - x));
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
