#include <gtest/gtest.h>
#include <sched.h>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

// Keeps the calling thread, and the threads that it starts, on one processor: a thread that is woken then runs at
// once, and the others wait.
class OneProcessor {
public:
    OneProcessor() {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof m_before, &m_before); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t m_before{};
};

// The camera fills the transfers in the order they were started. A request whose setting has to be programmed
// first must still get the frame before those queued behind it.
TEST(FrameOrder, RequestsQueuedBehindAReprogrammingGetTheirFramesInOrder) {
    const OneProcessor oneProcessor;
    OpenedCamera open;
    const CCompAccess camera = find(open.base(), "Camera");
    constexpr int kBursts = 8;
    constexpr int kRequests = 4;
    int previous = -1;
    for (int burst = 0; burst < kBursts; ++burst) {
        set(camera, "Expose_us", 10000 + burst % 2);
        for (int i = 0; i < kRequests; ++i) {
            ASSERT_GE(open.driver->ImageRequestSingle(0), 0);
        }
        for (int i = 0; i < kRequests; ++i) {
            const int number = open.driver->ImageRequestWaitFor(5000, 0);
            ASSERT_GE(number, 0);
            ASSERT_EQ(open.result(number), 0);
            const int frame = find(open.request(number), "Info/FrameNr").propReadI();
            EXPECT_EQ(frame, previous + 1) << "burst " << burst << ", request " << number;
            previous = frame;
            open.unlock(number);
        }
    }
}

}  // namespace
}  // namespace ox::test
