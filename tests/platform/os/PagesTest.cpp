#include <gmock/gmock.h>

#include <cstddef>
#include <cstdint>

#include "platform/os/Pages.h"

namespace ox::os {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

TEST(Pages, AreZeroedAndWritableOverTheirWholeSize) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{4097}, kLargePage - 1, kLargePage,
                                   kLargePage + 1, std::size_t{20'155'392}}) {
        SCOPED_TRACE(size);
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

TEST(Pages, AreNotGivenForNothingOrForMoreThanCanBeAddressed) {
    EXPECT_EQ(mapPages(0), nullptr);
    EXPECT_EQ(mapPages(SIZE_MAX), nullptr);
    EXPECT_EQ(mapPages(SIZE_MAX - 4096), nullptr);
    EXPECT_EQ(mapPages(SIZE_MAX - kLargePage), nullptr);
}

}  // namespace
}  // namespace ox::os
