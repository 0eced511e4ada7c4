#include "device/DeviceTypeTable.h"

#include <gtest/gtest.h>

#include <set>

namespace ox {
namespace {

TEST(DeviceTypeTable, EveryCodeMapsBackToItselfThroughAUniqueName) {
    const DeviceTypeTable table;
    ASSERT_EQ(table.entries().size(), 73u);
    std::set<std::string> names;
    std::set<int> codes;
    for (const auto& entry : table.entries()) {
        EXPECT_EQ(table.codeFromName(table.nameFromCode(entry->code)), entry->code) << entry->name;
        EXPECT_EQ(entry->name.rfind("oxKestrel-", 0), 0u) << entry->name;
        names.insert(entry->name);
        codes.insert(entry->code);
    }
    EXPECT_EQ(names.size(), 73u);
    EXPECT_EQ(codes.size(), 73u);
}

TEST(DeviceTypeTable, NamesFollowTheCodeScheme) {
    const DeviceTypeTable table;
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0x0000, "oxKestrel-100G"},     {0x0001, "oxKestrel-100C"},       {0x0028, "oxKestrel-120bG"},
        {0x1029, "oxKestrel-120bC-HR"}, {0x205D, "oxKestrel-BL150cC"},    {0x00FC, "oxKestrel-270cG"},
        {0x40BD, "oxKestrel-BX230cC"},  {0x50AC, "oxKestrel-BX220cG-HR"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(table.nameFromCode(each.code), each.name);
    }
}

TEST(DeviceTypeTable, ColourPairsDifferOnlyInBitZeroAndTheColourLetter) {
    const DeviceTypeTable table;
    for (const auto& entry : table.entries()) {
        if ((entry->code & 1) == 0) {
            const std::string colour = table.nameFromCode(entry->code | 1);
            if (colour.empty()) {
                continue;
            }
            std::string expected = entry->name;
            expected[expected.find_last_of('G')] = 'C';
            EXPECT_EQ(colour, expected);
        }
    }
}

TEST(DeviceTypeTable, LookupsAreExact) {
    const DeviceTypeTable table;
    const std::string known = table.nameFromCode(0x00BC);
    ASSERT_FALSE(known.empty());
    std::string lower = known;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(table.codeFromName(lower), -1);
    EXPECT_EQ(table.codeFromName(known + " "), -1);
    EXPECT_EQ(table.codeFromName(""), -1);
    EXPECT_EQ(table.nameFromCode(-1), "");
    EXPECT_EQ(table.nameFromCode(0x0002), "");
    // A camera may set bits 8-11; only the masked value names a model.
    EXPECT_EQ(table.nameFromCode(0x03BC), "");
    EXPECT_EQ(table.nameFromCode(0x03BC & kDeviceTypeCodeMask), known);
}

}  // namespace
}  // namespace ox
