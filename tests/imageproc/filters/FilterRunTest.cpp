/*
 * Runs a minimal filter that creates its own output image through the common Execute path, and
 * checks what comes back, what is logged and which buffers stay locked. On success the new image
 * is returned and the input's buffer is released; on refusal or failure the caller gets the input
 * back. The failing run is switched on by a flag in the filter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/Error.h"
#include "imageproc/filters/FltBase.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::HasSubstr;

// A filter that writes a new grey image, or breaks off after it has begun one.
class NewImageFilter final : public CFltBase {
public:
    NewImageFilter() : CFltBase("NewImage", true) {
        RegisterInputFormats({ibpfMono8});
        SetOutputFormat(ibpfMono8);
    }
    bool HasWork() const override { return true; }

    bool failAfterInstalling = false;
    // Set before the possible throw, so a test can still inspect the output image of a failed run.
    CImageLayout2D* installed = nullptr;

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override {
        installed = &InstallOutput(driver, request, *image, ibpfMono8, image->GetWidth(), image->GetHeight());
        if (failAfterInstalling) {
            throw EImageProcessing("half way");
        }
        // The filter releases its input itself, and only once nothing can fail any more. After a
        // throw this line is not reached, so the input stays locked for whoever receives it back.
        image->UnlockBuffer();
        return installed;
    }
};

class FilterRun : public test::FilterTest {
protected:
    NewImageFilter filter;
};

TEST_F(FilterRun, LogsWhatItCannotRunOn) {
    EXPECT_EQ(run(filter, nullptr), nullptr);
    EXPECT_THAT(log(), HasSubstr("ox::CFltBase::Execute of NewImage: ERROR! Invalid image layout pointer.\n"));
    CImageLayout2D& colour = image(ibpfRGB888Packed, 1, 1);
    EXPECT_EQ(run(filter, &colour), &colour);
    EXPECT_THAT(log(), HasSubstr("ox::CFltBase::Execute of NewImage: ERROR! Wrong image format. ibpfRGB888Packed is "
                                 "not supported by this filter.\n"));
}

TEST_F(FilterRun, ANewImageCarriesTheAttributesOfItsInput) {
    CImageLayout2D& input = image(ibpfMono8, 3, 2);
    input.SetAttribute(CImageLayout2D::baOffsetY, 4);
    CImageLayout2D* result = run(filter, &input);
    ASSERT_NE(result, &input);
    // The fallback of -1 differs from the 4 set on the input, so an attribute that was not carried
    // over fails the check.
    EXPECT_EQ(result->GetAttributeOr(CImageLayout2D::baOffsetY, -1), 4);
    EXPECT_FALSE(input.GetBuffer()->IsLocked());
    EXPECT_EQ(log(), "");
}

TEST_F(FilterRun, AFailureReleasesTheImageBegunAndHandsOnTheInput) {
    filter.failAfterInstalling = true;
    CImageLayout2D& input = image(ibpfMono8, 3, 2);
    EXPECT_EQ(run(filter, &input), &input);
    // The unprocessed input is the result of this run, so its buffer must still be held.
    EXPECT_TRUE(input.GetBuffer()->IsLocked());
    ASSERT_NE(filter.installed, nullptr);
    // A released buffer of the driver's goes back to it.
    EXPECT_TRUE(filter.installed->GetBuffer() == nullptr || !filter.installed->GetBuffer()->IsLocked());
    EXPECT_THAT(log(), HasSubstr("ox::CFltBase::Execute of NewImage: ERROR! An exception was raised during filter "
                                 "execution(half way/-4002). Returning unprocessed image.\n"));
}

}  // namespace
}  // namespace ox
