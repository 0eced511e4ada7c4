/*
 * Saves lists to an XML file or the native store and compares what a later load brings back. The
 * fixture holds two sibling lists, Saved and Loaded, so that a test can give the receiving side
 * other types, limits or dictionaries than the writing side. Entries are matched by name and not
 * by index. The file lies in the test home and is overwritten by each save, so a load sees what
 * was written last.
 */
#include <gmock/gmock.h>

#include "platform/os/Files.h"
#include "platform/os/Registry.h"
#include "tests/platform/properties/Hooks.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

struct Storage : testing::Test {
    void save(CCompAccess list, std::uint32_t flags = StorageFlag::XmlFile) { list.listSave(file, flags, 0); }
    void load(CCompAccess list, std::uint32_t flags = StorageFlag::XmlFile) { list.listLoad(file, flags, 0); }

    ScratchList root;
    ListBuilder saved = root.addList(0, "Saved");
    ListBuilder loaded = root.addList(1, "Loaded");
    std::string file = testHome() / "list.xml";
};

TEST_F(Storage, EveryKindOfValueComesBackExactly) {
    std::vector<std::uint8_t> blob(3'000'001);
    for (std::size_t i = 0; i < blob.size(); i += 7) {
        // Since 7 and 256 share no factor, the low bytes of these indices run through all 256
        // values, with zeros in between.
        blob[i] = static_cast<std::uint8_t>(i);
    }
    // These hold markup characters, outer blanks, a carriage return that XML parsers would turn
    // into a line feed, a control character XML 1.0 forbids, a byte that is not UTF-8, a valid
    // two-byte character and an empty text.
    const std::string awkward[] = {" <PropList \"&'>\n ", "\t\r\x01\xFF", "\xC3\xA4", ""};
    for (const ListBuilder& list : {saved, loaded}) {
        list.addInt(0, "Choice").dict(kOffOn).hidden();
        list.addInt64(1, "Wide");
        list.addList(2, "Odd <\xFF>").addDouble(0, "Real").format("%.1f");
        // Both sides start with five texts, so loading the four saved ones must also shrink the
        // array.
        list.addString(3, "Texts", CompFlag::ReadWrite).values({"1", "2", "3", "4", "5"});
        list.addBinary(4, "Blob");
    }
    saved.child(0).propWriteI(-5);
    saved.child(1).propWriteI64(INT64_MIN);
    // The display format shows one decimal; the stored number must keep its full precision and not
    // go through that format.
    saved.child(2).child(0).propWriteF(1.0 / 3);
    saved.child(3).setValCount(0).propWriteStrings({std::begin(awkward), std::end(awkward)});
    saved.child(4).propWriteVal(blob.data(), blob.size());
    save(saved);
    load(loaded);

    EXPECT_EQ(loaded.child(0).propReadI(), -5);
    EXPECT_EQ(loaded.child(1).propReadI64(), INT64_MIN);
    EXPECT_EQ(loaded.child(2).child(0).propReadF(), 1.0 / 3);
    ASSERT_EQ(loaded.child(3).valCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded.child(3).propReadS(i), awkward[i]);
    }
    EXPECT_TRUE(loaded.child(4).propReadBytes() == blob);
}

TEST_F(Storage, SkipsWhatIsReadOnlyUnstoredOrDoesNotFit) {
    for (const char* name : {"ReadOnly", "Limited", "Retyped", "Unknown", "Fine"}) {
        saved.addInt(kAnyIndex, name).value(50);
    }
    // The flag sits on the list, and the entry X inside it is left out of the file along with it.
    saved.addList(kAnyIndex, "Info").addFlags(CompFlag::NotStored).addInt(0, "X").value(50).doc("text");
    loaded.addInt(0, "ReadOnly").readOnly();
    // The saved 50 exceeds this limit, so the entry keeps 0 and the load goes on without an error.
    loaded.addInt(1, "Limited").max(10);
    loaded.addDouble(2, "Retyped");
    loaded.addInt(3, "Fine");
    loaded.addList(4, "Info").addInt(0, "X");
    save(saved);
    load(loaded);
    for (const char* name : {"ReadOnly", "Limited", "Retyped", "Info/X"}) {
        EXPECT_EQ(text(loaded, name), "0") << name;
    }
    EXPECT_EQ(text(loaded, "Fine"), "50");

    // With Everything the unstored list is written as well, and Documentation carries the help
    // text along with it.
    save(saved, StorageFlag::Documentation | StorageFlag::Everything);
    load(loaded, StorageFlag::Documentation | StorageFlag::Everything);
    EXPECT_EQ(find(loaded, "Info/X").textParam(CompParam::DocString), "text");
}

TEST_F(Storage, HandlersPrepareForTheOtherValues) {
    Hooks hooks;
    saved.addInt(0, "Early").value(20);
    saved.addInt(1, "Size").value(20);
    saved.addList(2, "Step").addInt(0, "X").value(7);
    const IntBuilder early = loaded.addInt(0, "Early").max(10);
    // Early is saved first, but its 20 does not fit under 10 until the handler for Size raises the
    // limit. Step does not even exist before that. The load therefore has to come back to values
    // it could not place at first.
    loaded.addInt(1, "Size").onChange(hooks.onChange([&](CCompAccess size) {
        early.max(size.propReadI());
        loaded.addList(2, "Step").addInt(0, "X");
    }));
    save(saved);
    load(loaded);
    EXPECT_EQ(text(loaded, "Step/X"), "7");
    EXPECT_EQ(early.propReadI(), 20);
}

TEST_F(Storage, ADictionaryNameOutranksItsNumber) {
    saved.addInt(0, "Setting").dict({{"Base", 100}, {"Fast", 101}}).value(101);
    // The saved 101 is called Fast, and Fast means 201 here, so the name decides and the number is
    // ignored.
    loaded.addInt(0, "Setting").dict({{"Base", 200}, {"Fast", 201}});
    save(saved);
    load(loaded);
    EXPECT_EQ(loaded.child(0).propReadI(), 201);
}

TEST_F(Storage, AValueOutsideTheDictionaryComesBackAsItIs) {
    for (const ListBuilder& list : {saved, loaded}) {
        list.addInt(0, "Mode").dict({{"Off", 0}, {"On", 1}});
    }
    // The owner may write a number that has no dictionary entry; with no name to go by, the load
    // falls back on the number itself.
    saved.child(0).propWriteI(42);
    save(saved);
    load(loaded);
    EXPECT_EQ(loaded.child(0).propReadI(), 42);
    EXPECT_EQ(loaded.child(0).propReadFormatted(), "42");
}

TEST_F(Storage, WhatWasInheritedIsInheritedAgain) {
    const ListBuilder base = saved.addList(0, "Base");
    base.addInt(0, "Follows").value(1);
    base.addInt(1, "Own").value(1);
    const CCompAccess derived = CComponentList::AddCopy(saved, base, "Derived");
    set(derived, "Own", 1);
    save(saved);
    set(derived, "Follows", 9);
    load(saved);

    set(base, "Follows", 2);
    set(base, "Own", 2);
    EXPECT_EQ(text(derived, "Follows"), "2");
    EXPECT_EQ(text(derived, "Own"), "1");
}

TEST_F(Storage, LoadsAPartOfAFileWithAHierarchyTable) {
    const IntBuilder gain = saved.addList(0, "Setting").addInt(0, "Gain").value(3);
    save(saved);
    std::string xml = os::readFile(file).value();
    // The inner search finds the outer list and the second one starts a character later, so the
    // table lands inside the outer list, just before Setting.
    xml.insert(xml.find("<PropList", xml.find("<PropList") + 1),
               "<HierarchyTable>\n<HierarchyEntry name=\"Base\">\n</HierarchyEntry>\n</HierarchyTable>\n");
    os::replaceFile(file, xml);
    gain.value(0);
    // Only Setting is loaded, although the root element of the file is the list around it.
    load(saved.child(0));
    EXPECT_EQ(gain.propReadI(), 3);
}

TEST_F(Storage, AMalformedFileChangesNothing) {
    const CCompAccess number = loaded.addInt(0, "X");
    // X comes first and is valid in each text built on this start. If values were applied while
    // parsing, X would already be 1 when the fault is met.
    const std::string start = R"(<PropList name="L"><Property name="X" type="int"><Value>1</Value></Property>)";
    std::string deep = start;
    // Ten thousand open lists must end in an error and not exhaust the stack.
    for (int i = 0; i < 10000; ++i) {
        deep += "<PropList>";
    }
    for (const std::string& xml :
         {std::string(), std::string("<Other/>"), start, deep, "<!DOCTYPE PropList>" + start + "</PropList>",
          start + R"(<Property name="Y" type="int"><Value>one</Value></Property></PropList>)",
          start + R"(<Property name="Y" type="bool"/></PropList>)",
          start + R"(<Property name="Y" type="string"><Value encoding="base64">*</Value></Property></PropList>)",
          start + "<Value>1</Value></PropList>"}) {
        os::replaceFile(file, xml);
        EXPECT_EQ(errorOf([&] { load(loaded); }), PropError::InvalidFileContent) << xml.substr(0, 200);
        EXPECT_EQ(errorOf([&] { loaded.compCreate116(file); }), PropError::InvalidFileContent);
    }
    EXPECT_EQ(number.propReadI(), 0);
    // Only X remains, so the failed imports left no half-built list behind.
    EXPECT_EQ(loaded.compGetParam12(), 1);
}

TEST_F(Storage, ImportsAHandWrittenFile) {
    // Written by hand, the file has blanks between elements, a hexadecimal number (0x90 is 144), a
    // property with a dictionary but no value, and an empty value element.
    os::replaceFile(file, R"(<PropList name="Features"><PropList name="oxKestrel">
        <Property name="Addresses" type="int"> <Value>72</Value> <Value>0x90</Value> </Property>
        <Property name="InitMode" type="int"> <Translation name="Test" value="1"/> </Property>
        <Property name="File" type="string"> <Value/> </Property>
    </PropList></PropList>)");
    const CCompAccess features = loaded.compCreate116(file);
    EXPECT_THAT(intsOf(find(features, "oxKestrel/Addresses")), ElementsAre(72, 144));
    EXPECT_THAT(dictionaryOf(find(features, "oxKestrel/InitMode")), ElementsAre(Pair("Test", 1)));
    EXPECT_EQ(text(features, "oxKestrel/File"), "");
    // A second import makes another list and does not hand back the first.
    EXPECT_NE(loaded.compCreate116(file), features);
}

TEST_F(Storage, AddsTheExtensionOnlyWhenThereIsNone) {
    // A lone trailing dot does not count as an extension, so "cam." becomes "cam..xml".
    for (const auto& [name, written] : {std::pair("cam", "cam.xml"), {"cam.cfg", "cam.cfg"}, {"cam.", "cam..xml"}}) {
        saved.listSave(testHome() / name, StorageFlag::XmlFile, 0);
        EXPECT_TRUE(std::filesystem::exists(testHome() / written)) << name;
    }
    EXPECT_EQ(errorOf([&] { saved.listLoad(testHome() / "none", 0, 0); }), PropError::CantAccessData);
    // The loop above created cam.cfg as a plain file, so nothing can be stored below it.
    EXPECT_EQ(errorOf([&] { saved.listSave(testHome() / "cam.cfg/below", 0, 0); }), PropError::CantAccessData);
}

TEST_F(Storage, TheNativeStoreKeepsScopesAndNamesApart) {
    constexpr std::uint32_t kNative = StorageFlag::Native;
    saved.addInt(0, "X").value(4);
    loaded.addInt(0, "X");
    saved.listSave("Cam", kNative, StorageScope::User);
    saved.listSave("Cam\\Inner", kNative, StorageScope::User);
    // The name differs from the saved one in case only and must still find it.
    loaded.listLoad("CAM", kNative | StorageFlag::Setting, StorageScope::User);
    EXPECT_EQ(text(loaded, "X"), "4");

    os::RegistryKey key;
    EXPECT_EQ(os::RegistryKey::currentUser().open("SOFTWARE\\KORVANTIS\\Settings\\Cam", key), os::kErrorSuccess);
    EXPECT_EQ(phCheckStoredSetting("Cam", kNative, StorageScope::Machine), PropError::CantAccessData);
    EXPECT_EQ(phDeleteStoredSetting("", kNative, StorageScope::User), PropError::CantAccessData);
    EXPECT_EQ(phDeleteStoredSetting("Cam", kNative, StorageScope::User), PropError::None);
    EXPECT_EQ(phCheckStoredSetting("Cam", kNative, StorageScope::User), PropError::CantAccessData);
    // Deleting Cam leaves the setting nested below it in place.
    EXPECT_EQ(phCheckStoredSetting("Cam\\Inner", kNative, StorageScope::User), PropError::None);
}

}  // namespace
}  // namespace ox::test
