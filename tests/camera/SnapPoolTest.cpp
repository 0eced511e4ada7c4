#include "camera/SnapPool.h"

#include <gtest/gtest.h>

#include "tests/usb/UsbTesting.h"
#include "usb/OxUsbSnapRequest.h"

namespace ox::test {
namespace {

TEST(SnapPool, HandsOutTheRequestsInTheOrderTheyCameBack) {
    OpenCamera open;
    SnapPool pool(open.connection);
    pool.resize(3);
    COxUsbSnapRequest* first = pool.takeFree();
    COxUsbSnapRequest* second = pool.takeFree();
    COxUsbSnapRequest* third = pool.takeFree();
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(first->isStarted());
    EXPECT_EQ(pool.takeFree(), nullptr);
    pool.giveBack(second);
    pool.giveBack(first);
    EXPECT_FALSE(first->isStarted());
    EXPECT_EQ(pool.takeFree(), second);
    EXPECT_EQ(pool.takeFree(), first);
    EXPECT_FALSE(pool.allFree());
}

TEST(SnapPool, ShrinksOnlyByRequestsThatAreFree) {
    OpenCamera open;
    SnapPool pool(open.connection);
    pool.resize(300);
    EXPECT_EQ(pool.size(), 255u);

    pool.resize(3);
    COxUsbSnapRequest* a = pool.takeFree();
    pool.takeFree();
    COxUsbSnapRequest* c = pool.takeFree();
    pool.resize(1);
    // The two at the end are still in use: they go when they come back, and the first stays.
    EXPECT_EQ(pool.size(), 3u);
    pool.giveBack(c);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool.freeCount(), 0u);
    pool.giveBack(a);
    EXPECT_EQ(pool.freeCount(), 1u);
    pool.giveBack(a);  // twice is once
    EXPECT_EQ(pool.freeCount(), 1u);
}

// The acquisition thread still resets and aborts a transfer that it has just given back; a pool that shrank meanwhile
// must not have deleted it under the thread.
TEST(SnapPool, KeepsARequestThatLeftThePoolUntilTheNextResize) {
    OpenCamera open;
    SnapPool pool(open.connection);
    pool.resize(2);
    pool.takeFree();
    COxUsbSnapRequest* last = pool.takeFree();
    pool.resize(1);
    pool.giveBack(last);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_FALSE(last->isStarted());
    EXPECT_NO_THROW(last->abort_snap());
    pool.resize(1);
    EXPECT_EQ(pool.size(), 1u);
}

// A plan reaches a request when it is next taken, never while its transfer is under way.
TEST(SnapPool, PlansRequestsWhenTheyAreTaken) {
    OpenCamera open;
    SnapPool pool(open.connection);
    pool.resize(1);
    COxUsbSnapRequest* busy = pool.takeFree();
    pool.setPlan(752 * 480, 0x20000);
    open.connection.enable(false);
    pool.giveBack(busy);
    EXPECT_THROW(pool.takeFree(), EDeviceNotOpen);
    EXPECT_EQ(pool.freeCount(), 1u);
    ASSERT_EQ(open.connection.enable(true), 0);
    EXPECT_EQ(pool.takeFree(), busy);
}

}  // namespace
}  // namespace ox::test
