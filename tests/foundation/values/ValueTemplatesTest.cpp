/*
 * Checks small value templates at their edges: an owning array holder, bit masks and range
 * limiting. The holder tests follow one array through resizing and through transfer of ownership,
 * comparing pointers to see who holds it. The mask and range tests run tables of cases, including
 * inputs outside the sensible range.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/AutoArrayPtr.h"
#include "foundation/BitMask.h"
#include "foundation/Clamp.h"

namespace ox::test {
namespace {

TEST(AutoArrayPtr, AnEmptyHolderHasNoArray) {
    AutoArrayPtr<char> empty(0);
    EXPECT_EQ(empty.get(), nullptr);
    AutoArrayPtr<char> some(4);
    some.realloc(0);
    EXPECT_EQ(some.get(), nullptr);
    EXPECT_EQ(some.count(), 0U);
}

TEST(AutoArrayPtr, KeepsItsContentsUnlessTheCountChanges) {
    AutoArrayPtr<char> text(4);
    std::memcpy(text.data(), "abc", 4);
    text.realloc(4);
    EXPECT_STREQ(text.get(), "abc");
    // Growing to a smaller or equal count does nothing; growing to 8 makes a larger array and
    // carries the old contents over.
    text.grow(3);
    text.grow(4);
    EXPECT_STREQ(text.get(), "abc");
    text.grow(8);
    EXPECT_EQ(text.count(), 8U);
    EXPECT_STREQ(text.get(), "abc");
}

TEST(AutoArrayPtr, HandingOnLeavesTheSourceEmpty) {
    AutoArrayPtr<char> source(3);
    char* const array = source.get();
    // Construction from a non-const holder takes the array over instead of copying it, so exactly
    // one holder frees it.
    AutoArrayPtr<char> taker(source);
    EXPECT_EQ(taker.get(), array);
    EXPECT_EQ(taker.count(), 3U);
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(source.count(), 0U);

    // After release the caller must delete the array, which the unique_ptr does here.
    const std::unique_ptr<char[]> released(taker.release());
    EXPECT_EQ(released.get(), array);
    EXPECT_EQ(taker.get(), nullptr);
}

TEST(BitMask, CoversOneBitToAllOfThem) {
    struct Case {
        int bits;
        unsigned int mask;
    };
    // Counts below 1 act as 1 and counts above the width act as the full width. The full width
    // matters because shifting a word by its own width is undefined.
    for (const Case c : {Case{-3, 1}, {0, 1}, {1, 1}, {2, 3}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFF}, {40, 0xFFFFFFFF}}) {
        EXPECT_EQ(bitMask<unsigned int>(c.bits), c.mask) << c.bits;
    }
    EXPECT_EQ(bitMask<unsigned char>(0), 1);
    EXPECT_EQ(bitMask<unsigned char>(3), 7);
    EXPECT_EQ(bitMask<unsigned char>(8), 0xFF);
    EXPECT_EQ(bitMask<unsigned char>(12), 0xFF);
}

TEST(BitMask, ASingleBitMustFitTheWord) {
    EXPECT_EQ(singleBitMask(0), 1U);
    EXPECT_EQ(singleBitMask(31), 0x80000000U);
    EXPECT_THROW(singleBitMask(32), std::invalid_argument);
    EXPECT_THROW(singleBitMask(-1), std::invalid_argument);
}

TEST(Clamp, TestsTheUpperLimitFirst) {
    struct Case {
        int value, low, high, result;
    };
    // The last two cases have low above high. With 7 the upper test applies first and gives 5; 3
    // is not above 5 but is below 10, so it gives 10.
    for (const Case c : {Case{5, 10, 20, 10}, {25, 10, 20, 20}, {15, 10, 20, 15}, {7, 10, 5, 5}, {3, 10, 5, 10}}) {
        EXPECT_EQ(clamp(c.value, c.low, c.high), c.result) << c.value << " in " << c.low << ".." << c.high;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so neither limit applies and it passes through.
    EXPECT_TRUE(std::isnan(clamp(nan, 0.0, 1.0)));
    const unsigned int value = 7, low = 1, high = 5;
    // The result refers to one of the arguments, so they must be variables that outlive the call.
    EXPECT_EQ(&ClampToRange_u32(value, low, high), &high);
}

}  // namespace
}  // namespace ox::test
