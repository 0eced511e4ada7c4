#include <gtest/gtest.h>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// Frame numbers come from the footer; only a gap forward means that images were lost.
TEST(Statistics, LostImagesAreTheForwardGapsInTheFrameNumbers) {
    OpenedCamera open;
    const auto captureFrame = [&](std::uint32_t frameNumber) {
        open.camera.setFrameCounters(frameNumber, 0);
        const int number = open.capture();
        ASSERT_GE(number, 0);
        EXPECT_EQ(find(open.request(number), "Info/FrameNr").propReadI64(), frameNumber);
        open.unlock(number);
    };
    const CCompAccess lost = open.statistic(StatisticsEntry::LostImagesCount);
    captureFrame(5);
    captureFrame(6);
    EXPECT_EQ(lost.propReadI(), 0);
    captureFrame(9);
    EXPECT_EQ(lost.propReadI(), 2);
    captureFrame(3);
    captureFrame(3);
    EXPECT_EQ(lost.propReadI(), 2);
}

// One transfer request for each image request, and the number of images kept under way follows it.
TEST(SystemSettings, TheRequestCountSizesTheTransferPool) {
    OpenedCamera open;
    const CCompAccess count = find(open.system(), "RequestCount");
    count.propWriteI(7);
    EXPECT_EQ(open.func().GetSnapPool().size(), 7u);
    count.propWriteI(3);
    EXPECT_EQ(open.func().GetSnapPool().size(), 3u);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
}

}  // namespace
}  // namespace ox::test
