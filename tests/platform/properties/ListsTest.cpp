/*
 * Exercises component lists apart from inheritance and storage: how places are given out, how
 * entries are found, when handles go stale, and when the change stamp moves. The tests share no
 * fixture, so indices start afresh in each ScratchList. Failures of the wrapper methods are caught
 * through errorOf, while the ph functions return their code directly.
 */
#include <gmock/gmock.h>

#include "tests/platform/properties/Hooks.h"

namespace ox::test {
namespace {

using testing::ElementsAre;

TEST(Lists, AreSparseAndGiveOutTheLowestFreePlace) {
    ScratchList list;
    list.addInt(3, "D");
    list.addInt(1, "B");
    // With 1 and 3 taken, the lowest gap is 0, then 2, and after that 4.
    EXPECT_EQ(list.addInt(kAnyIndex, "A").compIndex(), 0);
    EXPECT_EQ(list.addList(kFirstFreeIndex, "C").compIndex(), 2);
    EXPECT_EQ(list.compFirstFreeIndex(), 4);

    list.compDeleteEntry(0);
    list.child(2).compDelete();
    EXPECT_THAT(entryNames(list), ElementsAre("B", "D"));
    // This is the number of entries, here those at 1 and 3, and not the highest index.
    EXPECT_EQ(list.compGetParam12(), 2);
    EXPECT_EQ(list.compFirstFreeIndex(), 0);
    // The step from 3 leads to 1, over the gap left at 2.
    EXPECT_EQ(list.child(3).compGetParam14(), list.child(1));
    EXPECT_EQ(list.child(3)[2], CCompAccess::invalid());

    EXPECT_EQ(errorOf([&] { list.addInt(1, "E"); }), PropError::ListEntryOccupied);
    // Names must be unique within a list, even when a free place is available.
    EXPECT_EQ(errorOf([&] { list.addList(kAnyIndex, "B"); }), PropError::ComponentAlreadyRegistered);
    EXPECT_EQ(errorOf([&] { list.compDeleteEntry(0); }), PropError::ComponentIDInvalid);
    EXPECT_EQ(errorOf([&] { list.child(1).compFirstChild(); }), PropError::NotAList);
    EXPECT_EQ(errorOf([&] { list.propReadI(); }), PropError::NotAProperty);
}

TEST(Lists, HandlesIntoADeletedListStayStale) {
    ScratchList root;
    const CCompAccess stale = root.addList(0, "Old").addInt(0, "X");
    root.compDeleteEntry(0);
    // The new entries reuse the same index and names, yet the old handle must not resolve to them.
    root.addList(0, "New").addInt(0, "X");
    EXPECT_FALSE(stale.compIsValid());
    EXPECT_EQ(errorOf([&] { stale.propWriteI(1); }), PropError::InvalidListID);
    EXPECT_EQ(errorOf([] { CCompAccess().compDelete(); }), PropError::UnsupportedOperation);
}

TEST(Lists, FindAmongSiblingsByPathAndBelow) {
    ScratchList root;
    const ListBuilder outer = root.addList(0, "Outer");
    const CCompAccess deep = outer.addList(0, "Inner").addInt(0, "X");
    const CCompAccess near = root.addList(1, "Other").addInt(0, "X");

    EXPECT_EQ(root.compGetParam3(), CCompAccess());
    // compFind and compHasChild search among the component's own siblings, which is why outer
    // finds Other but does not see its own child Inner.
    EXPECT_EQ(outer.compFind("Other"), root.child(1));
    EXPECT_FALSE(outer.compHasChild("Inner"));
    EXPECT_FALSE(root.addList(2, "Empty").compFirstChild().compHasChild("X"));
    EXPECT_EQ(root.compFindByPath("Outer/Inner/X"), deep);
    EXPECT_EQ(errorOf([&] { root.compFindByPath("Other/X/Y"); }), PropError::ComponentNotFound);
    // Both lists hold an X. The one in Other wins over the one in Outer/Inner although Outer comes
    // first, because it lies less deep.
    EXPECT_EQ(root.compFindByName("X"), near);
    // findChild looks one level down only, and no X lies directly below root.
    EXPECT_EQ(root.findChild("X"), CCompAccess::invalid());
    EXPECT_EQ(outer.findChild("Inner"), deep.compGetParam3());
}

TEST(Lists, KeepFlagsAndParametersTheyDoNotKnow) {
    ScratchList root;
    const CCompAccess property = root.addInt(0, "X", 0x40000107).hidden().readOnly().doc("text").level(Level::Expert);
    // The value 1 << 40 needs more than 32 bits, so it would come back changed if unknown
    // parameters were narrowed.
    property.compSetParam(CompParam{77}, TaggedValue::ofInt64(1LL << 40));
    const TaggedValue id = TaggedValue::ofInt(77);
    // Together the two calls set 0x10 and clear 0x2; the remaining bits of 0x40000107 stay as they
    // were given.
    EXPECT_EQ(property.flags(), 0x40000115U);
    EXPECT_EQ(property.compGetInfo(CompInfo::Parameter, &id, 1).value.i64, 1LL << 40);
    EXPECT_EQ(property.textParam(CompParam::DocString), "text");
    EXPECT_EQ(property.level(), Level::Expert);
}

TEST(Lists, StampMovesOnNestedChangesButNotOnEqualWrites) {
    ScratchList root;
    const ListBuilder list = root.addList(0, "List");
    const CCompAccess number = list.addList(0, "Inner").addInt(0, "X").value(1);
    const CCompAccess word = list.addString(1, "S").value("a");
    const CCompAccess outside = root.addInt(1, "Y");

    // Runs the action and tells whether the stamp of the outer list differs afterwards.
    const auto moves = [&](const std::function<void()>& action) {
        const std::uint32_t before = list.compGetInfo15();
        action();
        return list.compGetInfo15() != before;
    };
    // The number already holds 1 and is not hidden, so neither call changes anything.
    EXPECT_FALSE(moves([&] { number.propWriteI(1).setHidden(false); }));
    EXPECT_FALSE(moves([&] { word.propWriteS("a"); }));
    EXPECT_FALSE(moves([&] { outside.propWriteI(5); }));
    EXPECT_TRUE(moves([&] { number.propWriteI(2); }));
    EXPECT_TRUE(moves([&] { word.propWriteS("b"); }));
    EXPECT_TRUE(moves([&] { list.compDeleteEntry(1); }));
}

TEST(Lists, NullArgumentsAndOtherRevisionsAreRefused) {
    ListId id = 0;
    EXPECT_EQ(phCreateList(&id, nullptr, 0, 3), PropError::InvalidInputParameter);
    EXPECT_EQ(phCreateList(nullptr, "X", 0, 3), PropError::InvalidInputParameter);
    EXPECT_EQ(phReadValues(kRootHandle, nullptr, 0), PropError::InvalidInputParameter);
    // The arguments are the valid ones; only the revision, one above the current, causes the
    // refusal.
    EXPECT_EQ(phCreateList(&id, "X", 0, 3, kPhRevision + 1), PropError::UnsupportedParameter);
}

}  // namespace
}  // namespace ox::test
