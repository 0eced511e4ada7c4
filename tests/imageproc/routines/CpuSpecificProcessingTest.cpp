/*
 * Checks the text given for processor type codes and the set-up call that reports a type. That
 * call takes a requested type and two optional outputs, the resulting type and a stream for a
 * message.
 */
#include "foundation/CpuSpecificProcessing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ox {
namespace {

TEST(CpuSpecificProcessing, NamesEveryKnownType) {
    EXPECT_STREQ(CpuTypeToString(0x25), "Intel(R) Core(TM) i7 processor");
    EXPECT_STREQ(CpuTypeToString(0x60), "A processor that supports 64 bit extensions");
    EXPECT_STREQ(CpuTypeToString(0x4A), "Unhandled CPU Type");
    EXPECT_STREQ(CpuTypeToString(12), "Unhandled CPU Type");
}

TEST(CpuSpecificProcessing, SucceedsWithAKnownType) {
    // Request -1 also writes the type's name to the stream, whereas 0 finds the same type
    // silently. A positive request such as 6 is handed back as given, and both outputs may be
    // null.
    std::ostringstream query;
    std::uint32_t type = 0;
    EXPECT_TRUE(InitCpuSpecificProcessing(-1, &type, &query));
    EXPECT_STRNE(CpuTypeToString(type), "Unhandled CPU Type");
    EXPECT_EQ(query.str(), std::string("CPU type = ") + CpuTypeToString(type) + ". ");
    std::ostringstream automatic;
    std::uint32_t detected = 0;
    EXPECT_TRUE(InitCpuSpecificProcessing(0, &detected, &automatic));
    EXPECT_EQ(detected, type);
    EXPECT_NE(detected, 0U);
    EXPECT_EQ(automatic.str(), "");
    EXPECT_TRUE(InitCpuSpecificProcessing(6, &type, &automatic));
    EXPECT_EQ(type, 6U);
    EXPECT_TRUE(InitCpuSpecificProcessing(0, nullptr, nullptr));
    EXPECT_EQ(getCPUFeatureFlags(), 0U);
}

}  // namespace
}  // namespace ox
