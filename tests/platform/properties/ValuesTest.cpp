/*
 * Checks what a property accepts, how values turn into text and back, and how long lent data stays
 * valid. Values are written from two sides: appWrite acts as an application and returns an error
 * code, while the prop methods act as the owner and have their errors caught by errorOf. The owner
 * may do things an application may not, such as writing a read-only value or moving a limit.
 */
#include <gmock/gmock.h>

#include "tests/platform/properties/Hooks.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

TEST(Values, ApplicationsObeyEverythingAndTheOwnerOnlyTheLimits) {
    ScratchList list;
    const CCompAccess ranged = list.addInt(0, "Ranged").range(0, 100, 10);
    const CCompAccess locked = list.addInt(1, "Locked").readOnly();
    const CCompAccess choice = list.addInt(2, "Choice").dict({{"A", 1}, {"B", 2}});
    // C covers two bits, 4 and 8. So 13 is A and C together, while 4 is only half of C and is
    // refused to an application.
    const CCompAccess bits = list.addInt(3, "Bits").bitMask().dict({{"A", 1}, {"B", 2}, {"C", 12}});
    const CCompAccess growing = list.addInt(4, "Growing", CompFlag::ReadWrite).hidden();
    // The last two columns are the expected error codes for each side, with 0 for success. Rows
    // build on one another: the owner's write to ValueIndex::Max lowers the limit of Ranged to 5,
    // and the 5 written at index 2 afterwards still fits.
    const struct {
        CCompAccess property;
        int value, index, application, owner;
    } cases[] = {
        {ranged, 17, 0, 0, 0},
        {ranged, 101, 0, PropError::ValTooLarge, PropError::ValTooLarge},
        {ranged, -1, 0, PropError::ValTooSmall, PropError::ValTooSmall},
        {ranged, 5, ValueIndex::Max, PropError::NoWriteRights, 0},
        {ranged, 5, 2, PropError::NoModifySizeRights, 0},
        {ranged, 5, -5, PropError::NoWriteRights, PropError::ValIDOutOfBounds},
        {locked, 1, 0, PropError::NoWriteRights, 0},
        {choice, 2, 0, 0, 0},
        {choice, 3, 0, PropError::InvalidValue, 0},
        {bits, 13, 0, 0, 0},
        {bits, 4, 0, PropError::InvalidValue, 0},
        {growing, 7, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property.name() + " = " + std::to_string(c.value));
        // propAccepts is given no index, so it is compared only for rows that write the first
        // value.
        if (c.index == 0) {
            EXPECT_EQ(c.property.propAccepts(c.value), c.application == 0);
        }
        EXPECT_EQ(appWrite(c.property, c.value, c.index), c.application);
        EXPECT_EQ(errorOf([&] { c.property.propWriteI(c.value, c.index); }), c.owner);
    }
    // Writing at index 2 made the array grow from one value to three, and the skipped place was
    // filled with 0.
    EXPECT_THAT(intsOf(ranged), ElementsAre(17, 0, 5));
    EXPECT_THAT(intsOf(growing), ElementsAre(0, 0, 0, 7));
}

TEST(Values, ARefusedArrayWritesNothing) {
    ScratchList list;
    const CCompAccess array = list.addInt(0, "Array").max(10).values({1, 2});
    // Only the last value breaks the limit; 3 and 4 must not be written before that is noticed.
    EXPECT_EQ(errorOf([&] { array.propWriteIVector({3, 4, 11}); }), PropError::ValTooLarge);
    EXPECT_THAT(intsOf(array), ElementsAre(1, 2));
    EXPECT_EQ(errorOf([&] { array.propReadI(2); }), PropError::ValIDOutOfBounds);
    // Without a minimum of its own the property reports the lowest number of its type.
    EXPECT_EQ(array.propMinI(), INT32_MIN);
    EXPECT_EQ(array.propMaxI(), 10);
}

TEST(Values, ANeverWrittenPropertyTakesItsDefaultOrFirstEntry) {
    ScratchList list;
    EXPECT_EQ(list.addInt(0, "A").dict({{"Default", -1}, {"Other", 3}}).propReadI(), -1);
    // An explicitly written 0 counts as written, though it looks like the initial value, so the
    // Default entry does not replace it.
    EXPECT_EQ(list.addInt(1, "B").value(0).dict({{"Default", -1}}).propReadI(), 0);
    EXPECT_EQ(list.addInt(2, "C").defaultValue(9).propReadI(), 9);
    EXPECT_EQ(list.addInt(3, "D").value(2).defaultValue(9).propReadI(), 2);
}

TEST(Values, ADictionaryHoldsEachNameOnce) {
    ScratchList list;
    // A repeated name keeps its first place and takes the latest value, so B ends up as 5.
    const CCompAccess choice = list.addInt(0, "Choice").dict({{"A", 1}, {"B", 2}, {"A", 1}, {"B", 5}});
    EXPECT_THAT(dictionaryOf(choice), ElementsAre(Pair("A", 1), Pair("B", 5)));
    EXPECT_THAT(dictionaryOf(choice.propClearTranslationDict()), IsEmpty());
}

TEST(Values, ConvertFromAndToText) {
    ScratchList list;
    const CCompAccess plain = list.addInt(0, "Plain");
    const CCompAccess hex = list.addInt(1, "Hex").format("0x%04x");
    const CCompAccess percent = list.addDouble(2, "Percent").format("%.1f %%");
    const CCompAccess bits = list.addInt(3, "Bits").bitMask().dict({{"Off", 0}, {"A", 1}, {"B", 2}});
    // Five billion does not fit into 32 bits, so %d has to be widened to the property's type.
    const CCompAccess wide = list.addInt64(4, "Wide").format("%d ns");
    const struct {
        CCompAccess property;
        const char *written, *read;
    } cases[] = {{plain, " -12\r", "-12"}, {plain, "0xFFFFFFFF", "-1"},
                 {hex, "255", "0x00ff"},   {percent, "2.26", "2.3 %"},
                 {bits, "B", "B"},         {bits, "B|A", "A|B"},
                 {bits, "9", "9"},         {wide, "5000000000", "5000000000 ns"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.property.propWriteS(c.written).propReadFormatted(), c.read);
    }
    // The last of these is one above INT32_MAX; in decimal it does not wrap round as the
    // hexadecimal pattern does.
    for (const char* nonsense : {"", "12x", "1.5", "2147483648"}) {
        EXPECT_EQ(appWrite(plain, nonsense), PropError::InvalidValue) << nonsense;
    }
    // Reading starts at index 1, which leaves out the first value.
    EXPECT_EQ(plain.propWriteStrings({"1", "2", "3"}).propReadValuesText("%02d", ";", 1), "02;03");
}

TEST(Values, RefuseWhatDoesNotFitTheType) {
    ScratchList list;
    const CCompAccess number = list.addInt(0, "Number");
    const CCompAccess gain = list.addDouble(1, "Gain").range(0, 20);
    EXPECT_EQ(appWrite(number, 1.5), PropError::InvalidValueType);
    // Cut to 32 bits this would be 0 and pass unnoticed.
    EXPECT_EQ(appWrite(number, std::int64_t{1} << 32), PropError::ValTooLarge);
    // Comparisons with NaN are false, so a plain check against 0 and 20 would let it through.
    EXPECT_EQ(appWrite(gain, "nan"), PropError::InvalidValue);
    EXPECT_EQ(gain.propWriteI(3).propReadF(), 3.0);
    EXPECT_EQ(errorOf([&] { number.propReadS(); }), PropError::InvalidValueType);
    // As printf formats these would read a pointer, write to memory, take a further argument, stop
    // short or pad to an enormous width, so they are refused before formatting.
    for (const char* format : {"%s", "%n", "%*d", "%", "%999999999d"}) {
        EXPECT_EQ(errorOf([&] { number.propReadFormatted(format); }), PropError::InvalidInputParameter) << format;
    }
}

TEST(Values, BinaryValuesHaveTheirOwnLength) {
    ScratchList list;
    // The zeros inside and at the end show that the length is stored and not found by a
    // terminator.
    const std::vector<std::uint8_t> bytes = {0, 255, 0, 7, 0};
    const CCompAccess blob = list.addBinary(0, "Blob").bytes(bytes.data(), bytes.size());
    char small[4];
    EXPECT_EQ(blob.propReadBytes(), bytes);
    EXPECT_EQ(errorOf([&] { blob.propReadBinary(small, sizeof small); }), PropError::InputBufferTooSmall);
    EXPECT_EQ(blob.propWriteVal(nullptr, 0).propBinarySize(), 0U);
}

TEST(Values, LentTextOutlivesItsPropertyInsideAScope) {
    ScratchList list;
    // A hundred characters are too many for the inline buffer of the usual std::string, so the
    // text lies in memory that the later write and deletion could free.
    const CCompAccess word = list.addString(0, "Word").value(std::string(100, 'a'));
    ValBuffer buffer(ValueType::String, 1);
    phScopeBegin(0);
    word.propReadVals(buffer);
    word.propWriteS(std::string(100, 'b')).propReadS();
    list.compDeleteEntry(0);
    // The comparison has to come before phScopeEnd, as the text is only kept within the scope.
    EXPECT_EQ(buffer[0].text, std::string(100, 'a'));
    phScopeEnd();
}

}  // namespace
}  // namespace ox::test
