/*
 * Pins how an image is divided into blocks of lines. The shared helper answers with a single block
 * for the whole image, and forEachLineBlock hands its callback a first line and a count.
 */
#include "imageproc/filters/LineBlockSplit.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace ox {
namespace {

TEST(LineBlockSplit, OneBlockHoldsEveryLine) {
    // A height of 0 still gives one block, with no lines in it, so code that loops over blocks
    // must cope with a count of 0.
    for (const std::uint32_t height : {480U, 0U}) {
        const CLineBlockSplit split = ParallelExecutionHelper::Instance().GetLineBlockSplit(640, height);
        EXPECT_EQ(split.GetBlockCount(), 1U);
        EXPECT_EQ(split.GetLinesPerBlock(), height);
        EXPECT_EQ(split.GetLineCount(0), height);
    }
}

TEST(LineBlockSplit, TheLastBlockHasItsOwnLineCount) {
    // Three blocks covering 100 + 100 + 40 = 240 lines.
    const CLineBlockSplit split(3, 100, 40);
    EXPECT_EQ(split.GetLineCount(0), 100U);
    EXPECT_EQ(split.GetLineCount(1), 100U);
    EXPECT_EQ(split.GetLineCount(2), 40U);
}

TEST(LineBlockSplit, WalksTheImageFromTheTop) {
    std::vector<std::pair<int, int>> blocks;
    forEachLineBlock(7, 5, [&](int first, int count) { blocks.emplace_back(first, count); });
    EXPECT_EQ(blocks, (std::vector<std::pair<int, int>>{{0, 5}}));
}

TEST(LineBlockSplit, ThereIsOneHelperForAllThreads) {
    ParallelExecutionHelper* seen[2] = {};
    // Each thread writes its own slot, and both are joined before the slots are read.
    std::thread first([&] { seen[0] = &ParallelExecutionHelper::Instance(); });
    std::thread second([&] { seen[1] = &ParallelExecutionHelper::Instance(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &ParallelExecutionHelper::Instance());
}

}  // namespace
}  // namespace ox
