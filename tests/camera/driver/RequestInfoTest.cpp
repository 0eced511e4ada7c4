// What a request learns about its image: from the footer, from the image itself, and from the camera's counters.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

TEST(RequestInfo, TheFooterGivesFrameExposureAndTime) {
    OpenedCamera open;
    set(find(open.base(), "Camera"), "Expose_us", 10000);
    // The counters are set before the capture, so this image carries frame number 41 and a time
    // stamp that has run on from 1000000.
    open.camera.setFrameCounters(41, 1000000);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    const CCompAccess info = find(open.request(number), "Info");
    EXPECT_EQ(find(info, "FrameNr").propReadI64(), 41);
    const int expose = find(info, "ExposeTime_us").propReadI();
    EXPECT_NEAR(expose, 10000, 100);
    // The start is the time stamp less the exposure as read back, not less the 10000 that was set:
    // an exposure of 9990 and a time stamp of 1020000 would give 1010010.
    EXPECT_EQ(find(info, "ExposeStart_us").propReadI(), find(info, "TimeStamp_us").propReadI64() - expose);
    EXPECT_GT(find(info, "TimeStamp_us").propReadI64(), 1000000);
}

TEST(RequestInfo, WithoutFooterTheFrameIsNotNumbered) {
    OpenedCamera open;
    set(open.system(), "Camera/FooterMode", std::string("Off"));
    // With the camera's counter at 41, the 0 expected below cannot be a number taken from the
    // camera. The capture itself must still succeed.
    open.camera.setFrameCounters(41, 0);
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
    const CCompAccess info = find(open.request(number), "Info");
    EXPECT_EQ(find(info, "FrameNr").propReadI64(), 0);
    EXPECT_EQ(find(info, "ExposeTime_us").propReadI(), 0);
}

TEST(RequestInfo, TheImageAverageAndRetransmitsOnlyWhenAsked) {
    OpenedCamera open;
    open.camera.setRetransmitCount(7);
    int number = open.capture();
    ASSERT_GE(number, 0);
    open.unlock(number);
    const CCompAccess retransmits = find(open.driver->GetLists().statistics, "USBRetransmitCount");
    // The camera already reports 7, but a plain capture leaves the statistic alone. The same entry
    // is read again after the capture with ImageAverage set.
    EXPECT_EQ(retransmits.propReadI(), 0);

    set(find(open.base(), "Camera"), "AdvancedOptions", std::string("ImageAverage"));
    number = open.capture();
    ASSERT_GE(number, 0);
    const std::vector<std::uint8_t> pixels = open.pixels(number);
    const double mean = std::accumulate(pixels.begin(), pixels.end(), 0.0) / static_cast<double>(pixels.size());
    EXPECT_NEAR(find(open.request(number), "Info/ImageAverage").propReadF(), mean, 1e-6);
    EXPECT_EQ(retransmits.propReadI(), 7);
}

}  // namespace
}  // namespace ox::test
