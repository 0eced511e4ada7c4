/*
 * Exercises the static depth kernels of CFltFormatConvert on small one-row images with hand-worked
 * samples. A test fills a layout, calls a kernel and reads the samples back; failing calls go
 * through failureOf, which yields the message to compare. Besides the values, the tests pin what a
 * refused call has already changed, since some kernels check the shift before writing and others
 * after widening. They also pin that narrowing 16-bit samples shifts the source itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "imageproc/convert/FltFormatConvert.h"
#include "tests/imageproc/convert/Images.h"

namespace ox {
namespace {

using test::TestImage;
using testing::ElementsAre;
using testing::HasSubstr;

// Copies count samples from the start of the image, ignoring the row pitch, so it suits a single
// row. The copy stays as it was when a later kernel call changes the image.
template <class Sample>
std::vector<Sample> samplesOf(const CImageLayout2D& image, int count) {
    const auto* first = reinterpret_cast<const Sample*>(image.GetDataPtr());
    return {first, first + count};
}

template <class Sample>
void fill(CImageLayout2D& image, const std::vector<Sample>& samples) {
    std::memcpy(image.GetDataPtr(), samples.data(), samples.size() * sizeof(Sample));
}

// Runs `call` and answers the message of the EImageProcessing that it throws.
template <class Call>
std::string failureOf(const Call& call) {
    // The exception's own code is expected to be -4002 for any failure; the status that tells
    // failures apart stands in the message. If nothing is thrown, the test fails and gets an empty
    // string.
    try {
        call();
    } catch (const EImageProcessing& e) {
        EXPECT_EQ(e.getErrorCode(), -4002);
        return e.getErrorString();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// The shift is applied in the source before it is converted: 1020 >> 2 = 255 and 4 >> 2 = 1 appear
// in both images. The width of 3 leaves the fourth sample at 300.
TEST(DepthKernels, NarrowingShiftsTheSourceAndSaturates) {
    TestImage source(ibpfMono10, 4, 1);
    TestImage destination(ibpfMono8, 4, 1);
    fill<std::uint16_t>(source.layout(), {1020, 1023, 4, 300});
    CFltFormatConvert::Mono16ToMono8(&source.layout(), &destination.layout(), 3, 1, 2);
    EXPECT_THAT(samplesOf<std::uint8_t>(destination.layout(), 3), ElementsAre(255, 255, 1));
    EXPECT_THAT(samplesOf<std::uint16_t>(source.layout(), 4), ElementsAre(255, 255, 1, 300));

    // Works on the source as the first call left it. With no shift, 300 does not fit a byte and
    // saturates to 255.
    CFltFormatConvert::Mono16ToMono8(&source.layout(), &destination.layout(), 4, 1, 0);
    EXPECT_EQ(samplesOf<std::uint8_t>(destination.layout(), 4)[3], 255);
}

TEST(DepthKernels, RefuseShiftsOutOfRange) {
    TestImage source(ibpfMono16, 1, 1);
    TestImage grey(ibpfMono8, 1, 1);
    fill<std::uint16_t>(source.layout(), {1000});
    // One step outside each end of the range 0 to 8.
    for (const int shift : {9, -1}) {
        EXPECT_EQ(failureOf([&] { CFltFormatConvert::Mono16ToMono8(&source.layout(), &grey.layout(), 1, 1, shift); }),
                  "ox::CFltFormatConvert::Mono16ToMono8 raised an internal exception (errorCode: -1, Invalid shift "
                  "value: " +
                      std::to_string(shift) + ", valid range: 0 ... 8)");
    }
    // Still 1000, so the shift was checked before the source was touched.
    EXPECT_THAT(samplesOf<std::uint16_t>(source.layout(), 1), ElementsAre(1000));

    // Widening checks later: the samples are converted before the shift is refused, so the
    // destination holds 255 in place of its old 1000.
    fill<std::uint8_t>(grey.layout(), {255});
    EXPECT_THAT(failureOf([&] { CFltFormatConvert::Mono8ToMono16(&grey.layout(), &source.layout(), 1, 1, 9); }),
                HasSubstr("Mono8ToMono16 raised an internal exception (errorCode: -1, Invalid shift value: 9"));
    EXPECT_THAT(samplesOf<std::uint16_t>(source.layout(), 1), ElementsAre(255)) << "widened, not shifted";

    // Rescaling in place must leave both samples and label alone when it refuses.
    fill<std::uint16_t>(source.layout(), {1000});
    EXPECT_THAT(failureOf([&] { CFltFormatConvert::Mono16ToMono16(&source.layout(), 1, 1, 9, ibpfMono10); }),
                HasSubstr("(errorCode: -1, : Invalid shift value: 9, valid range: -8 ... 8)"));
    EXPECT_EQ(source.layout().GetPixelFormat(), ibpfMono16);
    EXPECT_THAT(samplesOf<std::uint16_t>(source.layout(), 1), ElementsAre(1000));
}

TEST(DepthKernels, AFailedStepReportsItsStatusAndItsName) {
    TestImage deep(ibpfMono12, 2, 1);
    TestImage grey(ibpfMono8, 2, 1);
    // A region without width is refused by the first step of each kernel; -6 is the status of a bad size.
    struct Case {
        const char* kernel;
        std::function<void()> call;
        const char* step;
    };
    const Case cases[] = {
        {"Mono16ToMono8", [&] { CFltFormatConvert::Mono16ToMono8(&deep.layout(), &grey.layout(), 0, 1, 4); },
         "ippiRShiftC_16u_C1IR"},
        {"Mono8ToMono16", [&] { CFltFormatConvert::Mono8ToMono16(&grey.layout(), &deep.layout(), 0, 1, 4); },
         "ippiConvert_8u16u_C1R"},
        {"Mono16ToMono16", [&] { CFltFormatConvert::Mono16ToMono16(&deep.layout(), 0, 1, -4, ibpfMono8); },
         "ippiRShiftC_16u_C1IR"},
    };
    for (const Case& c : cases) {
        // The message names the kernel, the status and the step that returned it, so renaming or
        // reordering steps changes the text expected here.
        EXPECT_EQ(failureOf(c.call), std::string("ox::CFltFormatConvert::") + c.kernel +
                                         " raised an internal exception (errorCode: -6, (" + c.step + "))");
    }
}

// The shift comes after the widening to 16 bits, so nothing is lost: 255 << 4 = 4080.
TEST(DepthKernels, WideningShiftsTheWidenedSamples) {
    TestImage grey(ibpfMono8, 2, 1);
    TestImage deep(ibpfMono12, 2, 1);
    fill<std::uint8_t>(grey.layout(), {255, 1});
    CFltFormatConvert::Mono8ToMono16(&grey.layout(), &deep.layout(), 2, 1, 4);
    EXPECT_THAT(samplesOf<std::uint16_t>(deep.layout(), 2), ElementsAre(4080, 16));
}

TEST(DepthKernels, RescaleInPlaceLosesTheTopBitsAndRelabels) {
    struct Case {
        int shift;
        std::uint16_t before;
        std::uint16_t after;
    };
    // A negative shift goes right, 4095 >> 2 = 1023, and a positive one left. 20000 << 2 is 80000,
    // which keeps its low 16 bits, 80000 - 65536 = 14464, without saturating. A shift of 0 leaves
    // the sample and still changes the label.
    for (const Case& c : {Case{-2, 4095, 1023}, Case{2, 16383, 65532}, Case{2, 20000, 14464}, Case{0, 77, 77}}) {
        TestImage image(ibpfMono14, 1, 1);
        fill<std::uint16_t>(image.layout(), {c.before});
        CFltFormatConvert::Mono16ToMono16(&image.layout(), 1, 1, c.shift, ibpfMono16);
        EXPECT_THAT(samplesOf<std::uint16_t>(image.layout(), 1), ElementsAre(c.after)) << c.shift;
        EXPECT_EQ(image.layout().GetPixelFormat(), ibpfMono16);
    }
}

TEST(DepthKernels, ThirtyTwoBitSamples) {
    TestImage words(ibpfMono32, 2, 1);
    TestImage halves(ibpfMono16, 2, 1);
    // 70000 does not fit 16 bits and keeps its low half, 70000 - 65536 = 4464. The shift goes left
    // here too, although the samples get narrower.
    fill<std::uint32_t>(words.layout(), {70000, 65535});
    CFltFormatConvert::Mono32ToMono16(&words.layout(), &halves.layout(), 2, 1, 0);
    EXPECT_THAT(samplesOf<std::uint16_t>(halves.layout(), 2), ElementsAre(4464, 65535)) << "wraps, no saturation";
    CFltFormatConvert::Mono32ToMono16(&words.layout(), &halves.layout(), 2, 1, 4);
    EXPECT_THAT(samplesOf<std::uint16_t>(halves.layout(), 2),
                ElementsAre(static_cast<std::uint16_t>(70000u << 4), static_cast<std::uint16_t>(65535u << 4)));

    fill<std::uint16_t>(halves.layout(), {3, 65535});
    // 16 is the largest shift allowed, and even 65535 << 16 still fits 32 bits.
    CFltFormatConvert::Mono16ToMono32(&halves.layout(), &words.layout(), 2, 1, 16);
    EXPECT_THAT(samplesOf<std::uint32_t>(words.layout(), 2), ElementsAre(3u << 16, 65535u << 16));
    EXPECT_THAT(failureOf([&] { CFltFormatConvert::Mono16ToMono32(&halves.layout(), &words.layout(), 2, 1, 17); }),
                HasSubstr("Invalid shift value: 17, valid range: 0 ... 16"));
    // The shifted values of the previous call have been replaced by the plain samples, so a
    // refused shift here does not preserve the destination.
    EXPECT_THAT(samplesOf<std::uint32_t>(words.layout(), 2), ElementsAre(3, 65535)) << "widened before the refusal";
}

}  // namespace
}  // namespace ox
