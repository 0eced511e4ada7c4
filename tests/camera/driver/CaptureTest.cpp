#include <gtest/gtest.h>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

TEST(Capture, AnOpenedCameraIsPresentAndDeliversAnImage) {
    OpenedCamera open;
    EXPECT_EQ(open.state(), "Present");
    const int number = open.capture();
    ASSERT_GE(number, 0);
    EXPECT_EQ(open.result(number), 0);
    EXPECT_EQ(find(open.request(number), "Image/Width").propReadI(), 640);
    EXPECT_EQ(find(open.request(number), "Image/Height").propReadI(), 480);
}

}  // namespace
}  // namespace ox::test
