/*
 * Tests how the tree of settings, kept as pairs of a name and the name it is based on, is stored,
 * read back and deleted. SettingHierarchyProcessor writes it either as a HierarchyTable inside an
 * XML settings file that must already exist, or as nested registry keys below a key of its own.
 * Most tests store a hierarchy, query it and compare; messages are checked through the debug
 * capture, and refused stores through ECantAccessData. The last test needs no store: it checks
 * defectOf(), which names what keeps a hierarchy from being rebuilt.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "driverbase/settings/SettingHierarchy.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyErrors.h"
#include "platform/os/Files.h"
#include "platform/os/Registry.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"
#include "tests/support/TestHome.h"

namespace ox {
namespace {

using ::testing::HasSubstr;

constexpr std::uint32_t kXml = 0;
constexpr std::uint32_t kNative = settings::kNativeStore;
// A scope other than 0 means the current user's registry, 0 the machine's; settingsKey() maps them
// the same way.
constexpr std::uint32_t kUser = 1;
constexpr std::uint32_t kMachine = 0;

// As the driver builds it for storing: "Base" keeps its own base.
const SettingHierarchy kStored = {{"Base", "Default"}, {"B", "Base"}, {"A", "Base"}, {"C", "A"}};
// The stored tree starts at "Base", so the "Default" above it is not kept and the base of "Base"
// comes back empty.
const SettingHierarchy kReadBack = {{"Base", ""}, {"A", "Base"}, {"B", "Base"}, {"C", "A"}};

class SettingHierarchyTest : public ::testing::Test {
protected:
    // Lets messages of every level through, because the tests look for them in the captured debug
    // output.
    SettingHierarchyTest() { log.setLevelMask(~0u); }

    std::string path(const std::string& name) const { return (test::testHome() / name).string(); }

    // A stored setting the way the property library writes it: a list that holds lists.
    std::string savedSetting(const std::string& fileName) {
        // The nested list matters: the table is inserted before the second PropList, and a file
        // with a single one gets no table.
        const ListBuilder camera = root.addList(kAnyIndex, "Camera");
        camera.addInt(kAnyIndex, "Gain").value(7);
        root.listSave(path(fileName), StorageFlag::XmlFile, kMachine);
        return path(fileName);
    }

    SettingHierarchy query(const std::string& name, std::uint32_t flags, std::uint32_t scope = kUser) {
        // Starts with an entry that was never stored, so each comparison also proves that query()
        // discards what the result held before.
        SettingHierarchy result{{"stale", "entry"}};
        processor.query(name, result, flags, scope);
        return result;
    }

    static os::RegistryKey settingsKey(std::uint32_t scope = kUser) {
        os::RegistryKey key;
        const os::RegistryKey root = scope != 0 ? os::RegistryKey::currentUser() : os::RegistryKey::localMachine();
        EXPECT_EQ(root.open(settings::kSettingsPath, key), os::kErrorSuccess);
        return key;
    }

    // The processor keeps the address of log, so log has to be declared before it and be destroyed
    // after it.
    LogMsgWriter log{nullptr, nullptr};
    const test::DebugCapture debug;
    SettingHierarchyProcessor processor{&log};
    test::ScratchList root;
};

TEST_F(SettingHierarchyTest, FileNamesKeepAnExtensionBetweenPieces) {
    // The extension is added unless a dot stands between two non-empty pieces. "cam." has nothing
    // behind its dot and ".cfg" nothing before it, so both get ".xml"; "a..b" has both pieces and
    // stays.
    const std::pair<const char*, const char*> kNames[] = {
        {"cam.cfg", "cam.cfg"}, {"cam", "cam.xml"}, {"cam.", "cam..xml"}, {".cfg", ".cfg.xml"}, {"a..b", "a..b"}};
    for (const auto& [name, expected] : kNames) {
        EXPECT_EQ(SettingHierarchyProcessor::buildFileName(name, ".xml"), expected) << name;
    }
}

TEST_F(SettingHierarchyTest, EntriesAreWrittenDepthFirstInNameOrder) {
    std::string text;
    // B was listed before A but is written after it, and C is finished inside A before B begins.
    SettingHierarchyProcessor::writeEntry(text, kStored, "Base");
    EXPECT_EQ(text,
              "<HierarchyEntry name=\"Base\">\n"
              "<HierarchyEntry name=\"A\">\n"
              "<HierarchyEntry name=\"C\">\n"
              "</HierarchyEntry>\n"
              "</HierarchyEntry>\n"
              "<HierarchyEntry name=\"B\">\n"
              "</HierarchyEntry>\n"
              "</HierarchyEntry>\n");

    std::string detached;
    // X and Y are based only on each other. The walk goes down from "Base" and never meets them,
    // so they are left out and cause no endless recursion.
    SettingHierarchyProcessor::writeEntry(detached, {{"X", "Y"}, {"Y", "X"}}, "Base");
    EXPECT_EQ(detached, "<HierarchyEntry name=\"Base\">\n</HierarchyEntry>\n");
}

TEST_F(SettingHierarchyTest, BothStoresGiveTheHierarchyBack) {
    for (const std::uint32_t flags : {kXml, kNative, kNative | settings::kVolatileStore}) {
        SCOPED_TRACE(flags);
        // The flags are part of the registry name, so the two native rounds don't read each
        // other's keys. The XML round needs a saved settings file first.
        const std::string name = flags == kXml ? savedSetting("both.xml") : "both" + std::to_string(flags);
        processor.store(name, kStored, flags, kUser);
        EXPECT_EQ(query(name, flags), kReadBack);
    }
    os::RegistryKey base;
    // "both1" is the name the loop made for kNative. C is missing from the list because its key
    // lies below A.
    ASSERT_EQ(settingsKey().open("both1_SettingHierarchy\\Base", base), os::kErrorSuccess);
    EXPECT_THAT(base.subKeyNames(), ::testing::ElementsAre("A", "B"));
}

TEST_F(SettingHierarchyTest, TableGoesInFrontOfTheSecondListAndTheSettingStillLoads) {
    const std::string file = savedSetting("table.xml");
    const std::string before = *os::readFile(file);
    processor.store(file, kStored, kXml, kUser);
    const std::string after = *os::readFile(file);
    // Searching from one character behind the first hit finds the second list, where the table is
    // expected.
    const std::size_t second = before.find("<PropList", before.find("<PropList") + 1);
    EXPECT_EQ(after.substr(0, second), before.substr(0, second));
    // Takes as many characters from the end of the new file as the old one had from the second
    // list on. With the equal beginnings above, this shows that text was only inserted.
    EXPECT_EQ(after.substr(after.size() - (before.size() - second)), before.substr(second));
    EXPECT_THAT(after, HasSubstr("<HierarchyTable>\n<HierarchyEntry name=\"Base\">\n"));

    // Overwrites the saved 7, so that reading 7 afterwards proves the value came from the file.
    root.child(0).child(0).propWriteI(1);
    EXPECT_NO_THROW(root.listLoad(file, StorageFlag::XmlFile, kMachine));
    EXPECT_EQ(root.child(0).child(0).propReadI(), 7);
}

TEST_F(SettingHierarchyTest, NothingIsWrittenForAnEmptyHierarchyOrAFileWithOneList) {
    processor.store("empty", {}, kNative, kUser);
    os::RegistryKey key;
    EXPECT_NE(os::RegistryKey::currentUser().open(std::string(settings::kSettingsPath) + "empty_SettingHierarchy", key),
              os::kErrorSuccess);

    // With one list there is no second one to put the table in front of, so the file stays as it
    // is, for an empty hierarchy and a filled one alike, and without a message.
    ASSERT_TRUE(os::replaceFile(path("flat.xml"), "<PropList name=\"Flat\"></PropList>"));
    processor.store(path("flat.xml"), {}, kXml, kUser);
    processor.store(path("flat.xml"), kStored, kXml, kUser);
    EXPECT_EQ(*os::readFile(path("flat.xml")), "<PropList name=\"Flat\"></PropList>");
    EXPECT_EQ(debug.text(), "");
}

// "Default" is what "Base" is based on, so a setting of that name closes a circle.
TEST_F(SettingHierarchyTest, SettingNamedAfterTheBaseOfBaseIsStoredOnce) {
    // Followed literally, Base leads to Default and Default back to Base. Writing Base once as the
    // root, without its own base, breaks the circle, and Default remains below it.
    const SettingHierarchy circle = {{"Base", "Default"}, {"Default", "Base"}, {"X", "Default"}};
    const SettingHierarchy expected = {{"Base", ""}, {"Default", "Base"}, {"X", "Default"}};
    processor.store("circle", circle, kNative, kUser);
    EXPECT_EQ(query("circle", kNative), expected);
    const std::string file = savedSetting("circle.xml");
    processor.store(file, circle, kXml, kUser);
    EXPECT_EQ(query(file, kXml), expected);
}

TEST_F(SettingHierarchyTest, AnyNameReadsBackFromTheFile) {
    // Quotes, ampersands and angle brackets would break the markup if written raw, and an XML
    // parser turns a raw line break in an attribute into a space. The names come back equal only
    // if all of these are escaped.
    const SettingHierarchy odd = {{"Base", ""}, {"Tom & \"Jerry\" <1>", "Base"}, {"two\nlines", "Base"}};
    const std::string file = savedSetting("odd.xml");
    processor.store(file, odd, kXml, kUser);
    EXPECT_EQ(query(file, kXml), odd);
}

// A name is one key below the settings key, whatever it holds.
TEST_F(SettingHierarchyTest, NamesNeverBecomeKeyPaths) {
    // The registry separates keys by backslashes, so a name written raw would become two nested
    // keys. The percent sign and the empty name have to survive the same treatment.
    const SettingHierarchy odd = {{"Base", ""}, {"left\\right", "Base"}, {"100%", "left\\right"}, {"", "Base"}};
    // With a setting "Cam" present, "Cam\Other" taken as a path would end up below it; the empty
    // list of sub keys further down rules that out.
    root.listSave("Cam", StorageFlag::Native, kUser);
    processor.store("Cam\\Other", odd, kNative, kUser);
    EXPECT_EQ(query("Cam\\Other", kNative), odd);
    os::RegistryKey cam;
    ASSERT_EQ(settingsKey().open("Cam", cam), os::kErrorSuccess);
    EXPECT_THAT(cam.subKeyNames(), ::testing::IsEmpty());

    EXPECT_TRUE(processor.deleteHierarchy("Cam\\Other", kNative, kUser));
    // Deleting the hierarchy must leave the stored setting "Cam" alone.
    EXPECT_EQ(phCheckStoredSetting("Cam", StorageFlag::Native, kUser), 0);
    EXPECT_EQ(query("Cam\\Other", kNative), SettingHierarchy{});
}

TEST_F(SettingHierarchyTest, StoringReplacesTheWholeHierarchy) {
    processor.store("replaced", kStored, kNative, kUser);
    // A, B and C don't occur in the second hierarchy; keys left over from the first store would
    // show up in the query.
    processor.store("replaced", {{"Base", "Default"}, {"Z", "Base"}}, kNative, kUser);
    EXPECT_EQ(query("replaced", kNative), (SettingHierarchy{{"Base", ""}, {"Z", "Base"}}));
}

TEST_F(SettingHierarchyTest, MissingHierarchyIsEmptyAndAMissingStoreIsRefused) {
    // Creates the user's settings key, so the first query lacks only its own hierarchy. That
    // counts as empty, whereas a missing settings key or file throws, as the loop shows.
    processor.store("present", kStored, kNative, kUser);
    EXPECT_EQ(query("never", kNative), SettingHierarchy{});
    EXPECT_TRUE(
        debug.contains("ox::SettingHierarchyProcessorImpl::query: Could not open key "
                       "SOFTWARE\\KORVANTIS\\Settings\\never_SettingHierarchy."));
    for (const auto& [name, flags, scope] : {std::tuple{"never", kNative, kMachine}, {"nofile", kXml, kUser}}) {
        try {
            query(path(name), flags, scope);
            // Records the failure without leaving the test, so the second case runs as well.
            ADD_FAILURE() << name;
        } catch (const ECantAccessData& error) {
            EXPECT_EQ(error.getErrorCode(), -2025);
        }
    }
}

TEST_F(SettingHierarchyTest, SaveIntoAFileThatCannotBeReadFails) {
    try {
        // The directory "absent" doesn't exist. Storing as XML adds to a file that is already
        // there, so it can't start without reading one.
        processor.store(path("absent/cam.xml"), kStored, kXml, kUser);
        FAIL();
    } catch (const ECantAccessData& error) {
        EXPECT_EQ(error.getErrorCode(), -2025);
    }
    EXPECT_TRUE(debug.contains("Cannot open file"));
}

TEST_F(SettingHierarchyTest, OnlyTheRegistryDeletes) {
    processor.store("deleted", kStored, kNative, kUser);
    // The refusal for XML leaves the registry untouched, which is why the next native call still
    // finds something to delete.
    EXPECT_FALSE(processor.deleteHierarchy("deleted", kXml, kUser));
    EXPECT_TRUE(debug.contains("Right now only native setting hierarchies can be deleted. Operation skipped"));
    EXPECT_TRUE(processor.deleteHierarchy("deleted", kNative, kUser));
    // The answer tells whether something was deleted, so repeating the call gives false.
    EXPECT_FALSE(processor.deleteHierarchy("deleted", kNative, kUser));
    EXPECT_FALSE(processor.deleteHierarchy("deleted", kNative, kMachine));  // no settings key there
}

// Tables as a hand would write them.
TEST_F(SettingHierarchyTest, ParserReadsEntriesWhereverTheyStand) {
    ASSERT_TRUE(os::replaceFile(path("hand.xml"),
                                "<PropList name=\"x\">\n"
                                "<HierarchyTable>\n"
                                "<HierarchyEntry name=\"Base\">\n"
                                "<HierarchyEntry><HierarchyEntry name=\"Orphan\"/></HierarchyEntry>\n"
                                "<HierarchyEntry name=\"A\"/>\n"
                                "</HierarchyEntry>\n"
                                "</HierarchyTable>\n"
                                "<HierarchyTable><HierarchyEntry name=\"A\"/><HierarchyEntry name=\"Late\"/>"
                                "</HierarchyTable>\n"
                                "</PropList>\n"));
    // Orphan stands inside an entry without a name and goes to the nearest named one, Base. The
    // second table doesn't move A, which keeps the base it got first, and Late has no entry around
    // it, so its base is empty.
    EXPECT_EQ(query(path("hand.xml"), kXml),
              (SettingHierarchy{{"Base", ""}, {"Orphan", "Base"}, {"A", "Base"}, {"Late", ""}}));
    EXPECT_TRUE(debug.contains("ERROR: HierarchyEntry element without a name attribute detected."));
    EXPECT_TRUE(debug.contains("ERROR!!! more than one hierarchy tables detected."));
}

TEST_F(SettingHierarchyTest, MalformedFileKeepsWhatWasReadBeforeTheError) {
    ASSERT_TRUE(os::replaceFile(path("broken.xml"),
                                "<PropList><HierarchyTable><HierarchyEntry name=\"Base\">"
                                "<HierarchyEntry name=\"A\"></Wrong>"));
    // The wrong closing tag stops the parser inside A. Both entries are kept because an entry
    // counts from its opening tag on, not from its end.
    EXPECT_EQ(query(path("broken.xml"), kXml), (SettingHierarchy{{"Base", ""}, {"A", "Base"}}));
    EXPECT_TRUE(debug.contains("ERROR!!! XML error: "));
}

// What is read back decides whether the settings there may be replaced by it: only a tree below "Base" whose
// every setting has a name of its own can be rebuilt whole.
TEST(SettingHierarchyDefect, NamesWhatKeepsAHierarchyFromBeingRebuilt) {
    // Names met more than once are passed separately in repeated: that case uses the intact
    // kReadBack and fails only because of the A listed there. An empty defect means that the
    // hierarchy can be rebuilt.
    const struct {
        const char* label;
        SettingHierarchy hierarchy;
        std::vector<std::string> repeated;
        std::string defect;
    } kCases[] = {
        {"read back whole", kReadBack, {}, ""},
        {"only the root", {{"Base", ""}}, {}, ""},
        {"a nameless setting", {{"Base", ""}, {"", "Base"}, {"A", "Base"}}, {}, "a setting without a name"},
        {"a name given twice", kReadBack, {"A"}, "A is named more than once"},
        {"no root", {{"A", ""}, {"B", "A"}}, {}, "Base is not at its top"},
        {"a root with a base", {{"Base", "A"}, {"A", "Base"}}, {}, "Base is not at its top"},
        {"a base that is missing", {{"Base", ""}, {"A", "Base"}, {"X", "Y"}}, {}, "X is not derived from Base"},
        {"a loop", {{"Base", ""}, {"A", "Base"}, {"B", "C"}, {"C", "B"}}, {}, "B is not derived from Base"},
        {"a second top", {{"Base", ""}, {"Late", ""}}, {}, "Late is not derived from Base"},
    };
    for (const auto& each : kCases) {
        // In the loop case B leads to C and C back to B, so neither reaches Base, and B is the one
        // named. Late has an empty base like the root, but only Base may stand at the top.
        EXPECT_EQ(settings::defectOf(each.hierarchy, each.repeated), each.defect) << each.label;
    }
}

}  // namespace
}  // namespace ox
