/*
 * Tests the filling of image memory with a fixed value, a ramp or a repeated pattern. The
 * FillMemory tests call the function on plain byte vectors. MemoryInitTest goes through
 * BufferMemoryInit: a property is written, its handler is called to take it over, and Fill then
 * applies the settings to a layout. A pattern gets there from a file, through the file name entry
 * and MemoryInitPatternLoad.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "driverbase/BufferMemoryInit.h"
#include "driverbase/image/ImageLayout.h"
#include "foundation/LogMsgWriter.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

// Bytes that still hold this value after a fill were not written; none of the fills below produces
// it.
constexpr std::uint8_t kUntouched = 0xEE;

// Reads the bytes as 16-bit words in the machine's own byte order. An odd last byte is dropped, so
// 7 bytes give 3 words.
std::vector<std::uint16_t> wordsOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), words.size() * 2);
    return words;
}

std::vector<std::uint8_t> filled(std::size_t size, MemoryInitMode mode, int value,
                                 std::vector<std::uint8_t> pattern = {}) {
    std::vector<std::uint8_t> image(size, kUntouched);
    FillMemory(image, {true, mode, value, std::move(pattern)});
    return image;
}

// The value is the highest step, not the length: 9 counts 0 to 9, a period of 10, so 25 bytes hold
// two full runs and 0 to 4.
TEST(FillMemory, ARampRepeatsItsModulus) {
    const std::vector<std::uint8_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2,
                                                3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4};
    EXPECT_EQ(filled(25, MemoryInitMode::Ramp, 9), expected);
}

TEST(FillMemory, ValuesAboveAByteAreWrittenAsWords) {
    // 1000 does not fit a byte, so the 10 bytes become 5 words, though none of the steps reached
    // here exceeds 4. The width follows from the value, not from what is written.
    EXPECT_EQ(wordsOf(filled(10, MemoryInitMode::Ramp, 1000)), (std::vector<std::uint16_t>{0, 1, 2, 3, 4}));

    const std::vector<std::uint8_t> fixed = filled(7, MemoryInitMode::FixedValue, 300);
    EXPECT_EQ(wordsOf(fixed), (std::vector<std::uint16_t>{300, 300, 300}));
    // Three words cover 6 of the 7 bytes; half a word is not written.
    EXPECT_EQ(fixed[6], kUntouched);
}

TEST(FillMemory, UnknownModesFillLikeAFixedValue) {
    EXPECT_EQ(filled(3, static_cast<MemoryInitMode>(7), 5), (std::vector<std::uint8_t>{5, 5, 5}));
}

TEST(FillMemory, APatternIsRepeatedAndCutAtTheEnd) {
    EXPECT_EQ(filled(8, MemoryInitMode::Pattern, 0, {1, 2, 3}), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 1, 2}));
    // An empty pattern has nothing to repeat, and the image stays as it was.
    EXPECT_EQ(filled(2, MemoryInitMode::Pattern, 0), (std::vector<std::uint8_t>{kUntouched, kUntouched}));
}

// The driver's "MemoryInit" list, in the positions that the handlers address.
class MemoryInitTest : public testing::Test {
protected:
    MemoryInitTest() {
        log.setLevelMask(~0u);
        list.addInt(MemoryInitEntry::Enable, "MemoryInitEnable").dict(kOffOn).value(0);
        list.addInt(MemoryInitEntry::Mode, "MemoryInitMode")
            .dict({{"FixedValue", 0}, {"Ramp", 1}, {"Pattern", 2}})
            .value(0);
        list.addInt(MemoryInitEntry::Value, "MemoryInitValue").range(0, 65535).value(0);
        list.addBinary(MemoryInitEntry::Pattern, "MemoryInitPattern");
        list.addString(MemoryInitEntry::PatternFileName, "MemoryInitPatternFileName");
        list.addInt(MemoryInitEntry::PatternLoad, "MemoryInitPatternLoad@i");  // stands in for the method
    }

    CCompAccess entry(MemoryInitEntry index) const { return list.child(index); }
    // Writes the property and then calls the handler directly, so that init knows the setting when
    // set() returns. A failed ASSERT leaves this helper but not the test that called it.
    void set(MemoryInitEntry index, int value) {
        entry(index).propWriteI(value);
        ASSERT_EQ(init.MemoryInitFeatureChanged(entry(index)), 0);
    }

    test::ScratchList list;
    test::DebugCapture output;
    // init is given the address of log, so log must be declared before it.
    LogMsgWriter log{nullptr, nullptr};
    BufferMemoryInit init{&log};
};

TEST_F(MemoryInitTest, OnlyTheEntriesOfTheChosenModeAreShown) {
    set(MemoryInitEntry::Mode, static_cast<int>(MemoryInitMode::Pattern));
    set(MemoryInitEntry::Enable, 0);
    // Pattern mode was chosen before switching off, yet its entries are hidden too: Enable
    // overrides the mode.
    EXPECT_FALSE(init.IsEnabled());
    for (MemoryInitEntry hidden : {MemoryInitEntry::Mode, MemoryInitEntry::Value, MemoryInitEntry::Pattern,
                                   MemoryInitEntry::PatternFileName, MemoryInitEntry::PatternLoad}) {
        EXPECT_TRUE(entry(hidden).isHidden()) << static_cast<int>(hidden);
    }

    set(MemoryInitEntry::Enable, 1);
    EXPECT_TRUE(init.IsEnabled());
    // A pattern needs no value, so this entry stays hidden although the fill is on.
    EXPECT_TRUE(entry(MemoryInitEntry::Value).isHidden());
    for (MemoryInitEntry shown : {MemoryInitEntry::Mode, MemoryInitEntry::Pattern, MemoryInitEntry::PatternFileName,
                                  MemoryInitEntry::PatternLoad}) {
        EXPECT_FALSE(entry(shown).isHidden()) << static_cast<int>(shown);
    }

    set(MemoryInitEntry::Mode, static_cast<int>(MemoryInitMode::Ramp));
    // The ramp takes its highest step from the value, so that entry appears and the pattern's
    // goes.
    EXPECT_FALSE(entry(MemoryInitEntry::Value).isHidden());
    EXPECT_TRUE(entry(MemoryInitEntry::Pattern).isHidden());
}

TEST_F(MemoryInitTest, ALoadedPatternFillsTheNextBuffer) {
    // OX_HOME must be set in the environment, since the path is built directly from it.
    const std::filesystem::path file = std::filesystem::path(std::getenv("OX_HOME")) / "pattern.bin";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(file, std::ios::binary) << "abc";
    entry(MemoryInitEntry::PatternFileName).propWriteS(file.string());
    // The handler is passed its own entry and finds the file name in the entry beside it.
    ASSERT_EQ(init.MemoryInitPatternLoad(entry(MemoryInitEntry::PatternLoad)), 0);
    set(MemoryInitEntry::Mode, static_cast<int>(MemoryInitMode::Pattern));
    set(MemoryInitEntry::Enable, 1);

    CImageLayout2D layout(ibpfMono8);
    layout.AttachBuffer(std::make_unique<CPoolBuffer>(0, false));
    layout.Allocate(ibpfMono8, 4, 2);
    init.Fill(layout);
    // 4 x 2 pixels of one byte make 8 bytes: the pattern twice, then its first two.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(layout.GetDataPtr()), 8), "abcabcab");
}

// Nothing is compared here: the test passes if both calls return. The first layout has a size but
// a CVirtualBuffer behind it, the second was never given a buffer.
TEST_F(MemoryInitTest, ALayoutWithoutMemoryIsLeftAlone) {
    set(MemoryInitEntry::Value, 300);
    set(MemoryInitEntry::Enable, 1);
    CImageLayout2D described(ibpfMono8);
    described.AttachBuffer(std::make_unique<CVirtualBuffer>(0));
    described.Allocate(ibpfMono8, 64, 64);
    init.Fill(described);
    CImageLayout2D bare(ibpfMono8);
    init.Fill(bare);
}

TEST_F(MemoryInitTest, AMissingOrEmptyFileIsReportedAndChangesNothing) {
    const std::uint8_t kept[] = {7, 8};
    // A recognisable pattern is put in place first, to show at the end that none of the three
    // failed loads replaced it.
    entry(MemoryInitEntry::Pattern).propWriteVal(kept, sizeof kept);

    EXPECT_EQ(init.MemoryInitPatternLoad(entry(MemoryInitEntry::PatternLoad)), Result::PatternLoadFailed);
    EXPECT_TRUE(output.contains("Failed to load memory init pattern(file name: ''(empty))."));

    const std::filesystem::path empty = std::filesystem::path(std::getenv("OX_HOME")) / "empty.bin";
    // The braces make this a temporary, which creates a file of zero bytes and closes it at once.
    // With parentheses the line would declare a variable instead.
    std::ofstream{empty};
    entry(MemoryInitEntry::PatternFileName).propWriteS(empty.string());
    EXPECT_EQ(init.MemoryInitPatternLoad(entry(MemoryInitEntry::PatternLoad)), Result::PatternLoadFailed);
    // The empty file exists and can be opened, so the failure is reported from the reading step.
    EXPECT_TRUE(output.contains("fread failed"));

    entry(MemoryInitEntry::PatternFileName).propWriteS(empty.string() + ".missing");
    EXPECT_EQ(init.MemoryInitPatternLoad(entry(MemoryInitEntry::PatternLoad)), Result::PatternLoadFailed);
    EXPECT_EQ(entry(MemoryInitEntry::Pattern).propReadBytes(), (std::vector<std::uint8_t>{7, 8}));
}

}  // namespace
}  // namespace ox
