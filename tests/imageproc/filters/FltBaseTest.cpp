/*
 * Pins down the contract of the filter base class with a scripted filter whose processing step is
 * a replaceable function. Execute decides whether that step runs at all, from the enabled flag,
 * the image pointer and the registered formats, and turns a filter error into handing on the
 * input. The other tests cover validation, the answer to enabling, error texts and the order of
 * preferred input formats. Driver and request are passed as null throughout, so the base class has
 * to manage without them here.
 */
#include "imageproc/filters/FltBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "driverbase/image/Buffer.h"
#include "foundation/Error.h"

namespace ox {
namespace {

using testing::ElementsAre;

// A filter whose run is whatever the test says.
class ScriptedFilter final : public CFltBase {
public:
    // No input formats are registered here; a test that needs the format check has to register
    // them itself.
    explicit ScriptedFilter(bool enabled = true) : CFltBase("Scripted", enabled) {}

    using CFltBase::RegisterInputFormats;
    using CFltBase::ValidateInputLayout;

    bool HasWork() const override { return hasWork; }

    bool hasWork = false;
    int runs = 0;
    std::function<CImageLayout2D*(CImageLayout2D*)> body = [](CImageLayout2D* image) { return image; };

private:
    CImageLayout2D* DoExecute(CDriver*, CProcHead*, CImageLayout2D* image) override {
        // Counted before the body runs, so a run that throws counts as well.
        ++runs;
        return body(image);
    }
};

TEST(FilterBase, DisabledFilterHandsOnWhatItGets) {
    ScriptedFilter filter(false);
    CImageLayout2D image(ibpfMono8);
    EXPECT_EQ(filter.Execute(nullptr, nullptr, &image), &image);
    EXPECT_EQ(filter.Execute(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(filter.runs, 0);
}

TEST(FilterBase, RunsOnlyOnAnImageOfAnAcceptedFormat) {
    ScriptedFilter filter;
    CImageLayout2D mono(ibpfMono8);
    CImageLayout2D colour(ibpfRGB888Packed);
    // A missing image is stopped before the filter's own step, even with no formats registered.
    EXPECT_EQ(filter.Execute(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(filter.runs, 0);

    // Without registered formats every image is taken, though none counts as supported.
    EXPECT_EQ(filter.Execute(nullptr, nullptr, &colour), &colour);
    EXPECT_EQ(filter.runs, 1);
    EXPECT_FALSE(filter.IsFormatSupported(ibpfRGB888Packed));
    // Validation is stricter than Execute: with no formats registered it refuses the very image
    // that Execute has just let through.
    EXPECT_THROW(filter.ValidateInputLayout(&colour), EInvalidInputFormat);

    filter.RegisterInputFormats({ibpfMono8});
    // Once a format is registered, an image of another format passes by unprocessed, and the run
    // counter stays at 1.
    EXPECT_EQ(filter.Execute(nullptr, nullptr, &colour), &colour);
    EXPECT_EQ(filter.runs, 1);
    filter.Execute(nullptr, nullptr, &mono);
    EXPECT_EQ(filter.runs, 2);
    EXPECT_NO_THROW(filter.ValidateInputLayout(&mono));
    EXPECT_THROW(filter.ValidateInputLayout(nullptr), EInvalidInputFormat);
}

TEST(FilterBase, ValidationReleasesTheBufferOfARefusedImage) {
    ScriptedFilter filter;
    filter.RegisterInputFormats({ibpfMono8});
    CImageLayout2D image(ibpfMono16);
    image.AttachBuffer(std::make_unique<CPoolBuffer>(0, false));
    // Locked by hand, so that the unlocked state at the end can only come from the refusal.
    // Validation has to release the buffer before it throws, as the image gets no further.
    image.GetBuffer()->Lock();
    try {
        filter.ValidateInputLayout(&image);
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidInputFormat& e) {
        // The error text is just the name of the refusing filter.
        EXPECT_EQ(e.getErrorString(), "Scripted");
        EXPECT_EQ(e.getErrorCode(), -4000);
    }
    EXPECT_FALSE(image.GetBuffer()->IsLocked());
}

TEST(FilterBase, AFailingFilterHandsOnItsInput) {
    ScriptedFilter filter;
    CImageLayout2D image(ibpfMono8);
    CImageLayout2D other(ibpfMono8);
    filter.body = [](CImageLayout2D*) -> CImageLayout2D* { throw EImageProcessing("broken"); };
    // The filter's own error type does not leave Execute, and the failure does not disable the
    // filter, as the next call shows.
    EXPECT_EQ(filter.Execute(nullptr, nullptr, &image), &image);
    filter.body = [&](CImageLayout2D*) { return &other; };
    EXPECT_EQ(filter.Execute(nullptr, nullptr, &image), &other) << "and runs again for the next image";

    filter.body = [](CImageLayout2D*) -> CImageLayout2D* { throw std::runtime_error("not a filter's"); };
    // Only image processing errors are absorbed; an unrelated exception reaches the caller instead
    // of passing for an unprocessed image.
    EXPECT_THROW(filter.Execute(nullptr, nullptr, &image), std::runtime_error);
}

TEST(FilterBase, EnablingAnswersWhetherANewImageComes) {
    ScriptedFilter filter;
    filter.hasWork = true;
    // The filter is enabled already, so the true answer does not depend on a change of state.
    EXPECT_TRUE(filter.SetEnabled(true));
    filter.hasWork = false;
    EXPECT_FALSE(filter.SetEnabled(false));
    EXPECT_FALSE(filter.IsEnabled());
}

TEST(FilterBase, OutputFormatDescribesTheFiltersOwnImage) {
    ScriptedFilter filter;
    filter.SetOutputFormat(ibpfRGB888Packed);
    EXPECT_EQ(filter.GetOutputFormat(), ibpfRGB888Packed);
    // Leaving the choice of format open is no image that could be described.
    EXPECT_NO_THROW(filter.SetOutputFormat(ibpfRaw));
    EXPECT_EQ(filter.GetOutputFormat(), ibpfRaw);
}

TEST(FilterBase, InternalExceptionNamesRoutineStatusAndPrimitive) {
    try {
        ThrowInternalException("ox::CFltRotate::DoExecute", -8, "(ippiRotate_8u_C1R)");
    } catch (const EImageProcessing& e) {
        EXPECT_EQ(e.getErrorString(),
                  "ox::CFltRotate::DoExecute raised an internal exception (errorCode: -8, (ippiRotate_8u_C1R))");
        EXPECT_EQ(e.getErrorCode(), -4002);
    }
    // A good status must pass silently, since the check is meant to follow each primitive call.
    EXPECT_NO_THROW(CheckPrimitive(prim::Status::Ok, "x", "y"));
    EXPECT_THROW(CheckPrimitive(prim::Status::BadStep, "x", "y"), EImageProcessing);
}

TEST(FilterBase, PreferredInputsPutTheWantedClassAndFormatFirst) {
    ScriptedFilter mono;
    mono.RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16});
    // The wanted format comes first, but the rest is not simply sorted by falling depth: 12 bits
    // come ahead of 14.
    EXPECT_THAT(mono.GetPreferredInputFormats(ibpfMono16),
                ElementsAre(ibpfMono16, ibpfMono12, ibpfMono14, ibpfMono10, ibpfMono8));
    // A wanted format that is not registered is not added to the list; here the registered order
    // remains.
    EXPECT_THAT(mono.GetPreferredInputFormats(ibpfRaw),
                ElementsAre(ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16));

    ScriptedFilter both;
    both.RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfRGBx888Packed, ibpfRGB888Packed,
                               ibpfRGB101010Packed, ibpfRGB121212Packed, ibpfRGBx888Planar});
    // The several-channel format of the wanted depth leads the deep several-channel section.
    EXPECT_THAT(both.GetPreferredInputFormats(ibpfMono12),
                ElementsAre(ibpfMono12, ibpfMono10, ibpfMono8, ibpfRGBx888Planar, ibpfRGB121212Packed,
                            ibpfRGB101010Packed, ibpfRGBx888Packed, ibpfRGB888Packed));
    // The wanted class leads as a block and the other class follows, with no registered format
    // left out. A wanted format deeper than 8 bits puts the grey ones in the order 12, 10, 8; the
    // 8-bit wishes below turn that into 8, 10, 12.
    EXPECT_THAT(both.GetPreferredInputFormats(ibpfRGB121212Packed),
                ElementsAre(ibpfRGB121212Packed, ibpfRGB101010Packed, ibpfRGBx888Packed, ibpfRGB888Packed,
                            ibpfRGBx888Planar, ibpfMono12, ibpfMono10, ibpfMono8));
    EXPECT_THAT(both.GetPreferredInputFormats(ibpfRGBx888Planar),
                ElementsAre(ibpfRGBx888Planar, ibpfRGBx888Packed, ibpfRGB888Packed, ibpfRGB101010Packed,
                            ibpfRGB121212Packed, ibpfMono8, ibpfMono10, ibpfMono12));
    EXPECT_THAT(both.GetPreferredInputFormats(ibpfRGB888Packed),
                ElementsAre(ibpfRGB888Packed, ibpfRGBx888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed,
                            ibpfRGBx888Planar, ibpfMono8, ibpfMono10, ibpfMono12));
}

TEST(FilterBase, PreferredInputsAreKeptUntilAnotherFormatIsWanted) {
    ScriptedFilter filter;
    filter.RegisterInputFormats({ibpfMono8, ibpfMono16});
    // Keeps the address of the returned list, not a copy, so that the next call can be shown to
    // hand out the same object.
    const auto* first = &filter.GetPreferredInputFormats(ibpfMono16);
    EXPECT_THAT(*first, ElementsAre(ibpfMono16, ibpfMono8));
    EXPECT_EQ(&filter.GetPreferredInputFormats(ibpfMono16), first);
    // Another wanted format makes the kept order stale, so it has to be worked out anew. The
    // earlier pointer is not read after this call, as the list behind it may have changed.
    EXPECT_THAT(filter.GetPreferredInputFormats(ibpfMono8), ElementsAre(ibpfMono8, ibpfMono16));

    ScriptedFilter none;
    // With nothing registered the list stays empty; the wanted format is not put in by itself.
    EXPECT_TRUE(none.GetPreferredInputFormats(ibpfMono8).empty());
}

}  // namespace
}  // namespace ox
