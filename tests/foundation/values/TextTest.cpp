/*
 * Pins down the text and file helpers by their results on small inputs, with weight on the odd
 * ones: empty text, overflow, missing digits, null data and files that do not open. Parsers and
 * converters return a status and write the value through an argument, so the tests check both.
 * Output variables often start with a stale value, which shows whether a call overwrites them. The
 * file tests work on files under the test home directory.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Crc32Dynamic.h"
#include "foundation/FilePtr.h"
#include "foundation/Format.h"
#include "foundation/StringHelpers.h"
#include "foundation/TextValue.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(StringHelpers, SplitsIntoRunsBetweenSeparators) {
    // The old entry must vanish, since split replaces the contents of the vector. Empty runs are
    // dropped, so the leading, doubled and trailing slashes add no pieces.
    std::vector<std::string> pieces{"old"};
    EXPECT_EQ(split("/a//b/", "/\\", pieces), 2U);
    EXPECT_THAT(pieces, ElementsAre("a", "b"));
    EXPECT_EQ(split("", "/", pieces), 0U);
    EXPECT_THAT(pieces, IsEmpty());
    EXPECT_EQ(split("a;b;;c", ";", pieces), 3U);
}

TEST(StringHelpers, ReplacesAndRemovesCharactersOfASet) {
    std::string path = "a\\b/c";
    EXPECT_EQ(replaceChars(path, "\\/", '#'), 2U);
    EXPECT_EQ(path, "a#b#c");
    std::string text = "a\"b>c&";
    EXPECT_EQ(removeChars(text, "\">&"), 3U);
    EXPECT_EQ(text, "abc");
}

TEST(StringHelpers, ComparesWithoutRegardToCase) {
    // Results are just -1, 0 or 1, and a text that is a prefix of the other counts as the smaller
    // one.
    EXPECT_EQ(compareNoCase("abc", "ABD"), -1);
    EXPECT_EQ(compareNoCase("abd", "ABC"), 1);
    EXPECT_EQ(compareNoCase("abc", "AB"), 1);
    EXPECT_EQ(compareNoCase("ab", "ABC"), -1);
    EXPECT_EQ(compareNoCase("Cam", "cAM"), 0);
    EXPECT_TRUE(endsWith("X.OXLOG", ".oxlog"));
    // A suffix longer than the text must give false without looking before the start of the text.
    EXPECT_FALSE(endsWith("g", ".oxlog"));
    EXPECT_FALSE(endsWith("x.oxlo", ".oxlog"));
}

TEST(StringHelpers, WritesBitsInGroupsFromTheRight) {
    std::string out;
    const std::uint32_t five = 5;
    // The last argument drops leading zeros, so 5 leaves three digits. With the top bit set
    // nothing can be dropped, and all 32 digits appear in groups of 8.
    bitsToString(out, &five, " ", '1', '0', 8, true);
    EXPECT_EQ(out, "101");
    const std::uint32_t high = 0x80000005;
    bitsToString(out, &high, " ", '1', '0', 8, true);
    EXPECT_EQ(out, "10000000 00000000 00000000 00000101");
    bitsToString(out, &five, "_", 'x', '.', 2, false);
    std::string expected;
    // Without dropping, 32 bits make 16 groups of 2. For 5, binary 0101 at the low end, the first
    // 14 groups are blank and the last two are both \".x\".
    for (int group = 0; group < 14; ++group) {
        expected += ".._";
    }
    EXPECT_EQ(out, expected + ".x_.x");
}

TEST(StringHelpers, ParsesDigitsTheWayTheyStand) {
    struct Case {
        const char* text;
        bool hexadecimal;
        std::size_t start;
        std::uint32_t value;
        int result;
    };
    // The two overflows differ: nine hexadecimal digits return -1 but still store the low 32 bits,
    // 0x23456789, while decimal 4294967297, which is 2^32 + 1, wraps to 1 and returns 0. A letter
    // after decimal digits yields 0 without an error, and a start of 2 steps over the 0x prefix.
    const Case cases[] = {
        {"1f", true, 0, 31, 0},         {"FF", true, 0, 255, 0},  {"123456789", true, 0, 0x23456789, -1},
        {"12a", false, 0, 0, 0},        {"a12", false, 0, 12, 0}, {"42 rest", false, 0, 42, 0},
        {"4294967297", false, 0, 1, 0}, {"0x10", true, 2, 16, 0}, {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 0;
        EXPECT_EQ(parseUnsigned(c.text, &value, c.hexadecimal, c.start), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // The preset bits must be overwritten, not merged: 1001 gives 9.
    std::uint32_t bits = 0xFF;
    parseBinaryDigits("1001", '1', &bits);
    EXPECT_EQ(bits, 9U);
}

TEST(StringHelpers, TrimsEitherEnd) {
    std::string text = "ab  ";
    // The trim functions return how many characters they removed, not the length that is left.
    EXPECT_EQ(trimRight(text, " "), 2U);
    EXPECT_EQ(text, "ab");
    text = "  ab";
    EXPECT_EQ(trimLeft(text, " "), 2U);
    EXPECT_EQ(text, "ab");
    text = "   ";
    EXPECT_EQ(trimRight(text, " "), 3U);
    EXPECT_EQ(text, "");
    EXPECT_EQ(trimLeft(text, " "), 0U);
    text = "  ab  ";
    EXPECT_EQ(trim(text, " "), 4U);
    EXPECT_EQ(text, "ab");
}

TEST(StringHelpers, SortsAndDropsDuplicates) {
    std::vector<std::string> list{"b", "a", "b", "C", "a"};
    sortUnique(list);
    // The order is by character code, so the capital C comes before a and b.
    EXPECT_THAT(list, ElementsAre("C", "a", "b"));
}

TEST(TextValue, ReadsTheFormsAUserTypes) {
    struct Case {
        const char* text;
        bool hexadecimal;
        std::uint32_t value;
    };
    // A 0x prefix selects hexadecimal even when the flag is false. A minus sign wraps within 32
    // bits, so -5 becomes 2^32 - 5 = 0xFFFFFFFB, and a lone minus or an empty text stores 0.
    const Case cases[] = {
        {"0x1F", false, 31}, {"0X1f", false, 31}, {"-5", false, 0xFFFFFFFB},
        {"-", true, 0},      {"10", false, 10},   {"10", true, 16},
        {"", true, 0},       {"7", true, 7},
    };
    for (const Case& c : cases) {
        // Starts at 99 so that a call which returns 0 without storing anything is noticed.
        std::uint32_t value = 99;
        EXPECT_EQ(stringToValue(c.text, &value, c.hexadecimal), 0) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    std::uint32_t value = 0;
    EXPECT_EQ(stringToValue("0x123456789", &value), -1);
}

TEST(TextValue, KeepsOnlyTheBitsOfItsType) {
    char value = 1;
    EXPECT_EQ(parseInteger("7f", value, true), 0);
    EXPECT_EQ(value, 0x7f);
    EXPECT_EQ(parseInteger("0x41", value, false), 0);
    EXPECT_EQ(value, 'A');
    EXPECT_EQ(parseInteger("-5", value, false), 0);
    EXPECT_EQ(value, -5);
    // Three hexadecimal digits exceed the two that a char holds and are refused. Decimal input is
    // cut instead: 300 below returns 0 and stores 300 - 256 = 44.
    EXPECT_EQ(parseInteger("123", value, true), -1);
    EXPECT_EQ(parseInteger("", value, true), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(parseInteger("a12", value, false), 0);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(parseInteger("300", value, false), 0);
    EXPECT_EQ(value, static_cast<char>(300 - 256));
}

TEST(Format, GrowsTheBufferUntilTheTextFits) {
    std::string out;
    EXPECT_EQ(sprintf(out, "%s-%d", std::string(1000, 'x').c_str(), 7), 1002U);
    EXPECT_EQ(out, std::string(1000, 'x') + "-7");

    // 256 characters do not fit into 256 bytes with their terminator.
    AutoArrayPtr<char> buffer;
    const std::string exact(256, 'y');
    // formatToBuffer takes a va_list, which only a variadic function can make, hence this wrapper.
    const auto format = [&](const char* f, ...) {
        va_list arguments;
        va_start(arguments, f);
        const std::string text = formatToBuffer(buffer, f, arguments);
        va_end(arguments);
        return text;
    };
    EXPECT_EQ(format("%s", exact.c_str()), exact);
    // The text needs 257 bytes with its terminator, so the buffer ends up at 512. The short text
    // afterwards must not shrink it again.
    EXPECT_EQ(buffer.count(), 512U);
    EXPECT_EQ(format("%s", "short"), "short");
    EXPECT_EQ(buffer.count(), 512U);
}

TEST(Format, TakesSizeLengthsOfTheOtherPlatform) {
    std::string out;
    // Needs more than 32 bits, so a length modifier that is lost in translation would show up as a
    // wrong number.
    const std::size_t big = 0x123456789;
    // The last piece is an escaped percent sign followed by plain letters, so it must come out as
    // %Iu and use no argument.
    sprintf(out, "%Iu|%Id|%5Ix|%I64d|%%Iu", big, std::ptrdiff_t{-3}, std::size_t{255}, std::int64_t{-4});
    EXPECT_EQ(out, "4886718345|-3|   ff|-4|%Iu");
    // The padding is made of the letter I, which must stay as it is where no percent sign precedes
    // it.
    const std::string padding(1000, 'I');  // a format longer than any that is translated in place
    sprintf(out, (padding + "%Iu|%I64d").c_str(), big, std::int64_t{-4});
    EXPECT_EQ(out, padding + "4886718345|-4");
}

TEST(Crc32, IsTheChecksumOfIeee8023) {
    Crc32Dynamic crc32;
    crc32.Init();
    std::uint32_t crc = 0;
    const std::string check = "123456789";
    EXPECT_EQ(crc32.BufferCrc32(reinterpret_cast<const std::uint8_t*>(check.data()), 9, &crc), 0);
    EXPECT_EQ(crc, 0xCBF43926U);  // the check value of the standard
    // The pointer is valid, so this tests a length of zero alone. A null pointer is a separate
    // case: it returns 1 and stores 0xFFFFFFFF.
    const std::uint8_t none = 0;
    EXPECT_EQ(crc32.BufferCrc32(&none, 0, &crc), 0);
    EXPECT_EQ(crc, 0U);
    EXPECT_EQ(crc32.BufferCrc32(nullptr, 4, &crc), 1);
    EXPECT_EQ(crc, 0xFFFFFFFFU);
    crc32.Free();
}

TEST(FilePtr, ClosesWhatItOpened) {
    const std::string path = (testHome() / "owned.txt").string();
    {
        // The block ends before the file is read back, because closing it is what flushes the
        // buffered text.
        ox::CFilePtr file(path.c_str(), "w");
        ASSERT_FALSE(file == nullptr);
        std::fputs("kept", file.GetFile());
    }
    std::ifstream in(path);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "kept");
    const CFilePtr missing((testHome() / "none" / "x").c_str(), "r");
    EXPECT_TRUE(missing == nullptr);
}

TEST(FilePtr, TellsItsSizeAndKeepsItsPlace) {
    const std::string path = (testHome() / "sized.txt").string();
    // The temporary stream closes at the end of this statement, so all 12 bytes are in the file
    // before it is opened below.
    std::ofstream(path) << "twelve bytes";
    const ox::CFilePtr file(path.c_str(), "r");
    // Moves the position to 1, so that a size query which seeks to the end and does not return is
    // caught.
    std::fgetc(file.GetFile());
    EXPECT_EQ(file.GetFileSize(), 12);
    EXPECT_EQ(std::ftell(file.GetFile()), 1);
    EXPECT_EQ(ox::CFilePtr((path + ".none").c_str(), "r").GetFileSize(), -1);
}

}  // namespace
}  // namespace ox::test
