// The module can be loaded, used and unloaded again and again, and leaves nothing behind: no threads, and no copy of
// itself in the process.
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <thread>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

constexpr int kRounds = 3;

bool isLoaded() {
    void* handle = dlopen(OX_MODULE_FILE, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// Not a ModuleTest: that keeps one module loaded for the whole program.
TEST(ModuleLifetime, LoadingUsingAndUnloadingRepeatsAndLeavesNothingBehind) {
    if (isLoaded()) {
        GTEST_SKIP() << "a module test earlier in this process keeps the module loaded; this one needs a process "
                        "of its own";
    }
    ox::sim::Camera camera({.type = 0x40BC, .serial = "KS000501"});
    ox::sim::settle();
    // A sanitizer's runtime starts a helper thread of its own with the first thread of the process: let that come
    // first.
    std::thread([] {}).join();
    const int threads = threadCount();
    for (int round = 0; round < kRounds; ++round) {
        {
            DriverModule loaded(OX_MODULE_FILE);
            const OwnList devices("LifetimeDevices");
            ASSERT_EQ(loaded.enumerate(devices.get().handle()), 1) << "round " << round;
            std::uint32_t handle = ox::kInvalidHandle;
            ASSERT_EQ(loaded.init(at(devices.get(), "KS000501").handle(), &handle), 0) << "round " << round;
            const Component driverData(handle);
            ASSERT_GE(call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)}), 0);
            const int number = call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                                    {ox::TaggedValue::ofInt(5000), ox::TaggedValue::ofInt(0)});
            ASSERT_GE(number, 0) << "round " << round;
            EXPECT_EQ(at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number) + "/Result").readInt(),
                      0);
            call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
            EXPECT_EQ(loaded.close(handle), 0);
            EXPECT_EQ(loaded.enumClose(), 0);
        }
        ox::sim::settle();
        EXPECT_FALSE(isLoaded()) << "round " << round;
        EXPECT_EQ(threadCount(), threads) << "round " << round;
    }
}

}  // namespace
}  // namespace oxsphere::test
