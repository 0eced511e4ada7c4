/*
 * Checks the per-class object counters by making and dropping objects, then reading the counts
 * back by class name, as collected records and as printed text. Two small local classes carry
 * counters, and one test loads a library that has a registry of its own. The counters are shared
 * by the whole program, so each test has to let its objects go: others expect an empty list or an
 * empty report at their start.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include "foundation/Crc32Dynamic.h"
#include "foundation/UsageInfo.h"
#include "tests/support/DebugCapture.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::StrEq;

// Stand-ins under the names of classes that this program does not link.
struct TapSort {
    // Makes the size at least 40, so the reported size cannot be mistaken for that of an empty
    // class.
    char payload[40] = {};
    USAGE_NAMED(TapSort, "CTapSortFunc")
};
struct Rotate {
    USAGE_NAMED(Rotate, "CImageRotateFunc_CData")
};

std::vector<std::string> names(const std::vector<UsageInfo>& records) {
    std::vector<std::string> result;
    for (const UsageInfo& record : records) {
        result.emplace_back(record.name);
    }
    return result;
}

TEST(UsageInfo, HoldsEveryCountedClassInNameOrder) {
    std::vector<UsageInfo> all;
    // With false, classes without live objects are listed too; with true, just those that have
    // some.
    UsageInfo::collectUsage(all, false);
    ASSERT_EQ(all.size(), 96U);
    EXPECT_STREQ(all.front().name, "CBayerConversionFunc");
    EXPECT_STREQ(all.back().name, "ParameterAccessFilter");
    for (std::size_t i = 1; i < all.size(); ++i) {
        // The comparison is strict, so a name registered twice fails here as well as a wrong
        // order.
        EXPECT_LT(std::strcmp(all[i - 1].name, all[i].name), 0) << all[i].name;
    }
}

TEST(UsageInfo, CountsEveryObjectThatIsMadeCopiedOrMoved) {
    std::vector<UsageInfo> live;
    UsageInfo::collectUsage(live, true);
    EXPECT_THAT(live, testing::IsEmpty());
    {
        const TapSort first;
        TapSort copy = first;
        const TapSort moved(std::move(copy));
        // A moved-from object still exists until its scope ends, so first, copy and moved make
        // three.
        EXPECT_EQ(UsageInfo::getInstanceCount("CTapSortFunc"), 3);
        UsageInfo::collectUsage(live, true);
        ASSERT_THAT(names(live), ElementsAre("CTapSortFunc"));
        EXPECT_EQ(*live[0].size, sizeof(TapSort));
        // The record points at the class's own counter and size rather than at copies of them.
        EXPECT_EQ(live[0].count, TapSort::usageCounterAddress());
        EXPECT_EQ(live[0].size, TapSort::usageObjectSize());
    }
    EXPECT_EQ(UsageInfo::getInstanceCount("CTapSortFunc"), 0);
    // An unknown name gives -1, which keeps it apart from a known class with no objects.
    EXPECT_EQ(UsageInfo::getInstanceCount("CNothing"), -1);
}

TEST(UsageInfo, ACalculatorCountsWhileItHasATable) {
    Crc32Dynamic crc;
    // The calculator exists already, yet counts as 0: its count runs from Init to Free, not from
    // construction to destruction.
    EXPECT_EQ(UsageInfo::getInstanceCount("Crc32Dynamic"), 0);
    crc.Init();
    EXPECT_EQ(UsageInfo::getInstanceCount("Crc32Dynamic"), 1);
    crc.Free();
    EXPECT_EQ(UsageInfo::getInstanceCount("Crc32Dynamic"), 0);
}

TEST(UsageInfo, ReportsOnlyClassesWithLiveObjects) {
    DebugCapture output;
    printUsageInfo();
    // Without live objects even the heading is left out.
    EXPECT_EQ(output.take(), "");
    const Rotate one, two;
    const TapSort three;
    printUsageInfo();
    EXPECT_EQ(output.take(),
              "Allocated objects at this moment:\n"
              "Class 'CImageRotateFunc_CData'(2)\n"
              "Class 'CTapSortFunc'(1)\n");
}

TEST(UsageInfo, CountsObjectsOfManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 10000;
    std::vector<std::thread> threads;
    // Each thread fills its own vector, so the vectors need no lock and the counter is the only
    // thing the threads contend for. Growth of a vector also makes and destroys elements, which
    // must cancel out.
    std::vector<std::vector<Rotate>> kept(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const Rotate passing;
                if (round % 100 == 0) {
                    kept[t].emplace_back();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Every thread keeps one object in 100 rounds, so 4 * 10000 / 100 = 400 remain; a lost update
    // would shift the number.
    EXPECT_EQ(UsageInfo::getInstanceCount("CImageRotateFunc_CData"), kThreads * kRounds / 100);
}

// The library keeps its registry apart from the program's and leaves nothing behind when it goes.
TEST(UsageInfo, ALibraryUnloadsCleanly) {
    // The second round shows that unloading left nothing that disturbs a new load.
    for (int load = 0; load < 2; ++load) {
        void* const library = ::dlopen(OX_USAGE_PROBE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        const auto records = reinterpret_cast<int (*)()>(::dlsym(library, "oxUsageProbeRecords"));
        ASSERT_NE(records, nullptr);
        // The probe answers -1 instead if its own object is not counted exactly once.
        EXPECT_EQ(records(), 96);
        EXPECT_EQ(::dlclose(library), 0);
    }
    // The library counted an object under this name, but in its own registry, so the program still
    // sees 0.
    EXPECT_EQ(UsageInfo::getInstanceCount("CBitAlign"), 0);
}

}  // namespace
}  // namespace ox::test
