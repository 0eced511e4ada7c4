/*
 * Checks that mapPages gives zeroed, writable and suitably aligned blocks, that unmapPages returns
 * all of them, and that impossible sizes yield null. What a block costs is measured from outside,
 * by the number of pages the kernel counts for the process before, during and after its life.
 */
#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/os/Pages.h"

namespace ox::os {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The pages this process maps, read without allocating, so that nothing but the blocks moves it.
std::size_t mappedPages() {
    char text[64] = {};
    const int file = ::open("/proc/self/statm", O_RDONLY);
    // Reading one byte less than the buffer leaves a terminating zero for strtoull, which stops
    // after the first number, the total size in pages.
    const ssize_t length = file < 0 ? -1 : ::read(file, text, sizeof text - 1);
    if (file >= 0) {
        ::close(file);
    }
    return length > 0 ? std::strtoull(text, nullptr, 10) : 0;
}

TEST(Pages, AreZeroedAndWritableOverTheirWholeSize) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{4097}, kLargePage - 1, kLargePage,
                                   kLargePage + 1, std::size_t{20'155'392}}) {
        SCOPED_TRACE(size);
        // Volatile, so that the reads and writes of the memory really take place.
        auto* const block = static_cast<volatile std::uint8_t*>(mapPages(size));
        ASSERT_NE(block, nullptr);
        for (std::size_t at = 0; at < size; at += 4096) {
            ASSERT_EQ(block[at], 0);
        }
        ASSERT_EQ(block[size - 1], 0);
        block[size - 1] = 2;
        EXPECT_EQ(block[size - 1], 2);
        block[0] = 1;
        EXPECT_EQ(block[0], 1);
        // A block of large-page size starts on a large-page boundary, so that all of it can be held in them.
        if (size >= kLargePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePage, 0U);
        }
        unmapPages(const_cast<std::uint8_t*>(block), size);
    }
}

TEST(Pages, HoldNoMoreThanTheBlockAndLeaveNothingOnRelease) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t size : {kLargePage, kLargePage + 1, 3 * kLargePage + 5}) {
        SCOPED_TRACE(size);
        // The count is read at three points with no check between them, because a check might
        // allocate and move it. For kLargePage + 1 and pages of 4096 bytes the block should hold
        // 513.
        const std::size_t before = mappedPages();
        void* const block = mapPages(size);
        const std::size_t held = mappedPages() - before;
        unmapPages(block, size);
        const std::size_t after = mappedPages();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(held, (size + page - 1) / page);
        EXPECT_EQ(after, before);
    }
}

TEST(Pages, AreNotGivenForNothingOrForMoreThanCanBeAddressed) {
    EXPECT_EQ(mapPages(0), nullptr);
    // Rounding SIZE_MAX up to a page would wrap to 0. SIZE_MAX - 4096 survives that rounding with
    // pages of 4096, but wraps once a large page is added for alignment.
    EXPECT_EQ(mapPages(SIZE_MAX), nullptr);
    EXPECT_EQ(mapPages(SIZE_MAX - 4096), nullptr);
    EXPECT_EQ(mapPages(SIZE_MAX - kLargePage), nullptr);
}

}  // namespace
}  // namespace ox::os
