#include <gmock/gmock.h>

#include "foundation/ObjectHandler.h"
#include "foundation/PropertyErrors.h"
#include "tests/support/PropertyTesting.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::Throws;
using testing::ThrowsMessage;

TEST(CompAccess, EveryLibraryCodeIsThrownAsItCame) {
    for (int code = -2040; code <= -1999; ++code) {
        EXPECT_EQ(errorOf([&] { CCompAccess::invalid().throwException(code); }), code);
    }
}

TEST(CompAccess, ErrorsNameTheComponentOrTheContext) {
    ScratchList root;
    const CCompAccess gain = root.addList(0, "Camera").addInt(0, "Gain").max(1);
    EXPECT_THAT([&] { gain.propWriteI(2); }, ThrowsMessage<EValTooLarge>(StrEq("EProperty: Gain")));
    EXPECT_THAT([&] { gain.propReadI(1); },
                ThrowsMessage<EProperty>(StrEq("EProperty: Val ID range (-1 - -1) out of bounds for Gain")));
    EXPECT_THAT([&] { gain.compFind("X"); },
                ThrowsMessage<EComponentNotFound>(StrEq("EPropertyList: Component X is no member of list Camera")));
    EXPECT_THAT([&] { root.addList(1, "Camera"); },
                ThrowsMessage<EComponent>(
                    StrEq("EPropertyList: A component with the name Camera is already registered in this list")));
    EXPECT_THAT([&] { gain.throwException(-2026); },
                ThrowsMessage<EMethod>(StrEq("EMethod: The function pointer for Method Gain is invalid")));
    EXPECT_THAT(
        [&] { gain.throwException(-2035, "a.xml"); },
        ThrowsMessage<EPropertyHandling>(StrEq("The file a.xml doesn't contain valid data for this operation")));
    EXPECT_THAT([&] { gain.throwException(-2030); },
                ThrowsMessage<Eox>(StrEq("unknown errorCode occurred during processing of component Gain")));
}

TEST(CompAccess, AListThatCannotBeAttachedIsDeleted) {
    ScratchList root;
    ListId orphan = 0;
    ASSERT_EQ(phCreateList(&orphan, "Orphan", 0, CompFlag::ReadWrite), PropError::None);
    EXPECT_THAT([&] { root.listAttach(kInvalidHandle, orphan, "Orphan", 0); }, Throws<EInvalidListID>());
    EXPECT_EQ(phDeleteList(orphan), PropError::InvalidListID);
}

TEST(CompAccess, ReadsTextLongerThanItsFirstBuffer) {
    ScratchList root;
    for (const std::size_t length : {8191, 8192, 20000}) {
        const std::string longText(length, 'x');
        EXPECT_EQ(root.addString(kAnyIndex, std::to_string(length)).value(longText).propReadFormatted(), longText);
    }
}

TEST(CompAccess, ReadsARangeOfIntegers) {
    ScratchList root;
    const CCompAccess array = root.addInt(0, "Array").array(4).fill(7).value(-1, 2);
    std::vector<int> values(9);
    array.propReadIVector(values, 1, 2);
    EXPECT_THAT(values, ElementsAre(7, -1));
    EXPECT_THAT([&] { array.propReadIVector(values, 3, 1); }, Throws<EValIDOutOfBounds>());
}

std::intptr_t ignoreChange(CompHandle, CompHandle, const TaggedValue*, std::size_t, TaggedValue*, std::size_t) {
    return 0;
}

TEST(CompAccess, KeepsTheUserPointerAndTheChangeHandlerOfAComponent) {
    ScratchList root;
    const CCompAccess gain = root.addInt(0, "Gain");
    int owner = 0;
    gain.compSetParam42(&owner);
    EXPECT_EQ(gain.compGetParam42(), reinterpret_cast<std::intptr_t>(&owner));

    EXPECT_FALSE(gain.compGetParam43().compIsValid());
    const CCompAccess handler = root.addMethod(1, "GainChanged@i", Handler{&ignoreChange, nullptr});
    gain.compLink(handler);
    EXPECT_EQ(gain.compGetParam43(), handler);
}

TEST(CompAccess, WalksTheRootFirstAndNestedListsAfterTheirEntries) {
    ScratchList root;
    const ListBuilder top = root.addList(0, "Top");
    top.addInt(5, "Last");
    top.addList(2, "Nested").addInt(0, "Inner");
    std::vector<std::string> visited;
    const auto note = [&](CCompAccess component) { visited.push_back(component.name()); };
    forEachComponent(CCompAccess::invalid(), note);
    forEachComponent(top, note);
    EXPECT_THAT(visited, ElementsAre("Top", "Inner", "Nested", "Last"));
}

TEST(Errors, AFailedPrimitiveIsDescribedInTheText) {
    const auto fail = [] { ThrowInternalException("ox::CFltRotate::DoExecute", -8, "(rotate)"); };
    EXPECT_THAT(fail, ThrowsMessage<EFilter>(
                          StrEq("ox::CFltRotate::DoExecute raised an internal exception (errorCode: -8, (rotate))")));
    EXPECT_EQ(errorOf(fail), -4002);
}

}  // namespace
}  // namespace ox::test
