/*
 * Checks how a list made with AddCopy keeps following the list it was copied from. The fixture
 * builds three generations, Template, Base and Child, and hands out their shared entry Camera/Gain
 * as gain, baseGain and childGain. Tests change one generation and read the effect in another. The
 * fixture's members depend on each other in declaration order, since each copy needs its source to
 * exist.
 */
#include <gmock/gmock.h>

#include "tests/platform/properties/Hooks.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

struct Inheritance : testing::Test {
    ScratchList root;
    ListBuilder origin = root.addList(0, "Template");
    IntBuilder gain = origin.addList(1, "Camera").addInt(6, "Gain").value(1);
    CCompAccess base = CComponentList::AddCopy(root, origin, "Base");
    CCompAccess child = CComponentList::AddCopy(root, base, "Child");
    CCompAccess baseGain = find(base, "Camera/Gain");
    CCompAccess childGain = find(child, "Camera/Gain");
};

TEST_F(Inheritance, EverythingShowsThroughTwoGenerations) {
    gain.max(9).values({4, 5}).dict({{"Four", 4}}).hidden().doc("text");
    ListBuilder(origin.child(1)).addList(39, "HDR").addInt(2, "Knee").dict({{"High", 3030}});

    EXPECT_THAT(intsOf(childGain), ElementsAre(4, 5));
    EXPECT_EQ(childGain.propMaxI(), 9);
    EXPECT_THAT(dictionaryOf(childGain), ElementsAre(Pair("Four", 4)));
    EXPECT_TRUE(childGain.isHidden());
    EXPECT_EQ(childGain.textParam(CompParam::DocString), "text");
    // The source reported is gain, two generations up, because baseGain holds nothing of its own.
    EXPECT_EQ(childGain.compGetParam23(), gain);
    // The subscript picks a sibling by index: HDR sits at 39 beside Gain in Camera.
    EXPECT_EQ(childGain[39].child(2).propReadI(), 3030);

    origin.child(1).compDeleteEntry(39);
    EXPECT_THAT(entryNames(child.child(1)), ElementsAre("Gain"));
}

TEST_F(Inheritance, OverridesStayLocalAndCoverOnlyWhatWasSet) {
    IntBuilder(baseGain).value(1).min(0).hidden(false).dict({{"Own", 1}});
    gain.value(7).range(5, 8).hidden().readOnly().dict({{"Other", 7}});

    EXPECT_EQ(gain.propReadI(), 7);
    EXPECT_EQ(childGain.propReadI(), 1);
    EXPECT_EQ(childGain.compGetParam23(), baseGain);
    EXPECT_EQ(childGain.propMinI(), 0);
    // baseGain set a minimum but no maximum, so 8 still comes from gain.
    EXPECT_EQ(childGain.propMaxI(), 8);
    // hidden(false) on baseGain covers the later hidden() on gain; the read-only flag, untouched
    // there, comes through.
    EXPECT_EQ(childGain.flags(), CompFlag::ReadOnly);
    EXPECT_THAT(dictionaryOf(childGain), ElementsAre(Pair("Own", 1)));
    EXPECT_THAT(dictionaryOf(gain), ElementsAre(Pair("Other", 7)));
}

TEST_F(Inheritance, AnInheritedChangeGivesEachListAStampOfItsOwn) {
    const std::uint32_t before = child.compGetInfo15();
    gain.value(2);
    EXPECT_NE(child.compGetInfo15(), before);
    EXPECT_NE(child.compGetInfo15(), base.compGetInfo15());

    const std::uint32_t overridden = childGain.propWriteI(3).compGetInfo15();
    gain.value(4);
    // childGain now has a value of its own, so gain's change to 4 no longer reaches it or its
    // stamp.
    EXPECT_EQ(childGain.compGetInfo15(), overridden);
}

TEST_F(Inheritance, SourcesMayGoFirst) {
    baseGain.propWriteI(50, ValueIndex::Max);
    base.compDelete();
    // The maximum of 50 that baseGain held has passed to childGain, so max(9) has no effect there,
    // while the value follows gain again.
    gain.value(2).max(9);
    EXPECT_EQ(childGain.propReadI(), 2);
    EXPECT_EQ(childGain.propMaxI(), 50);

    origin.compDelete();
    EXPECT_EQ(childGain.propReadI(), 2);
    // With no source left, the entry keeps the last inherited value and names itself as the
    // source.
    EXPECT_EQ(childGain.compGetParam23(), childGain);
}

TEST_F(Inheritance, DeletingAnEntryTakesAlongWhatItsHeirsHold) {
    const CCompAccess nested = CComponentList::AddCopy(base.child(1), origin.child(1));
    origin.compDeleteEntry(1);
    EXPECT_FALSE(nested.compIsValid());
    EXPECT_THAT(entryNames(child), IsEmpty());
}

TEST_F(Inheritance, ACopyIsIndependent) {
    ScratchList other;
    const CCompAccess copy = other.compCreateFromSource(origin);
    gain.value(2);
    origin.addInt(0, "Late");
    EXPECT_EQ(copy.name(), "Template");
    EXPECT_EQ(text(copy, "Camera/Gain"), "1");
    EXPECT_FALSE(exists(copy, "Late"));
}

TEST_F(Inheritance, ADerivedListsOwnEntriesWin) {
    ListBuilder(base).addInt(0, "Own").value(5);
    origin.addInt(0, "Late");
    origin.addInt(4, "Own").value(6);
    // Index 0 is taken by Base's Own, so the inherited Late moves behind Camera, and Template's
    // Own is left out.
    EXPECT_THAT(entryNames(child), ElementsAre("Own", "Camera", "Late"));
    EXPECT_EQ(text(child, "Own"), "5");
}

TEST_F(Inheritance, AListCannotHoldWhatDerivesFromIt) {
    EXPECT_EQ(errorOf([&] { CComponentList::AddCopy(origin.child(1), base); }), PropError::IncompatibleComponents);
    EXPECT_THAT(entryNames(base.child(1)), ElementsAre("Gain"));
}

}  // namespace
}  // namespace ox::test
