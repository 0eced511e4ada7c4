/*
 * Tests the user data list of a device from the application's side: building it from an image,
 * creating, changing and deleting entries, writing them back and refreshing them after a
 * reconnect. The usual path is test::build with an image, then writes and method calls through the
 * property tree, then a look at the entries or at what TestDevice kept in written. Entries are
 * reached by index or by name, and their ValidatedEntry field tells whether the device holds them.
 * Rights are checked through test::appWrite, which answers with an error code where a write is
 * refused.
 */
#include <gtest/gtest.h>

#include "TestDevice.h"
#include "device/UserDataImage.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

using test::Record;
using test::ScratchList;
using test::TestDevice;

std::string nameOf(CCompAccess entry) {
    return entry.child(UserDataField::Name).propReadS();
}

// Reads the data as bytes and not as text, so zero bytes in a binary block survive the comparison.
std::string dataOf(CCompAccess entry) {
    const auto bytes = entry.child(UserDataField::Data).propReadBytes();
    return std::string(bytes.begin(), bytes.end());
}

int memoryConsumed(const TestDevice& device) {
    return device.userData().child(UserDataListEntry::MemoryConsumed).propReadI();
}

TEST(UserData, ABadImageGivesAListWithoutEntries) {
    // The first image has no magic number and the second has a good header with a payload that no
    // longer matches its CRC. Both must leave a working, empty list, so that the application can
    // still create entries and write them.
    for (auto image : {std::vector<std::uint8_t>(513, 0xFF), test::userDataImage({{"one", "first"}})}) {
        image[20] ^= 0x40;  // spoils the CRC of the second
        ScratchList parent;
        TestDevice device(parent);
        test::build(device, image);
        EXPECT_EQ(device.entries().compGetParam12(), 0);
        EXPECT_TRUE(device.method(UserDataListEntry::CreateUserDataEntry).compIsValid());
        EXPECT_TRUE(device.method(UserDataListEntry::WriteUserDataToHardware).compIsValid());
        // An empty list already counts 10 bytes, which is why the later tests add their entries to
        // 10.
        EXPECT_EQ(memoryConsumed(device), 10);
        EXPECT_EQ(device.userData().child(UserDataListEntry::MemoryAvailable).propReadI(), 512);
    }
}

TEST(UserData, EntriesFromTheImageCountTheirBytes) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, test::userDataImage({{"abc", "12345"}, {"def", "67890"}}));
    EXPECT_EQ(test::entryNames(device.entries()), (std::vector<std::string>{"Entry0", "Entry1"}));
    EXPECT_EQ(nameOf(device.entry(1)), "def");
    EXPECT_EQ(test::text(device.entry(0), "ValidatedEntry"), "Yes");
    // Each entry has 3 name bytes, 5 data bytes and 4 bytes for lengths and access, which makes
    // 12; the total is 34.
    EXPECT_EQ(memoryConsumed(device), 10 + 2 * 12);
}

TEST(UserData, CreatedEntriesAreNewAndProtected) {
    ScratchList parent;
    TestDevice device(parent);
    // An image of zeros has no magic number, so this is the short way to an empty list.
    test::build(device, std::vector<std::uint8_t>(513, 0));
    const CCompAccess create = device.method(UserDataListEntry::CreateUserDataEntry);
    ASSERT_EQ(test::call(create), 0);
    ASSERT_EQ(test::call(create), 0);
    EXPECT_EQ(test::entryNames(device.entries()), (std::vector<std::string>{"Entry0", "Entry1"}));
    const CCompAccess entry = device.entry(0);
    EXPECT_EQ(nameOf(entry), "");
    EXPECT_EQ(dataOf(entry), "");
    EXPECT_EQ(test::text(entry, "Access"), "Read/Write with password");
    EXPECT_EQ(test::text(entry, "ValidatedEntry"), "No");
    // Beyond the current setting, a new entry offers a choice of two access modes.
    EXPECT_EQ(test::dictionaryOf(entry.child(UserDataField::Access)).size(), 2u);
}

TEST(UserData, NamesMustNotBeginWithAnExclamationMark) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, std::vector<std::uint8_t>(513, 0));
    ASSERT_EQ(test::call(device.method(UserDataListEntry::CreateUserDataEntry)), 0);
    const CCompAccess name = device.entry(0).child(UserDataField::Name);
    // Gives the name a known value first, so the check after the refused write shows that the old
    // name stayed.
    ASSERT_EQ(test::appWrite(name, "kept"), 0);
    EXPECT_EQ(test::appWrite(name, "!mine"), PropError::ValidationFailed);
    EXPECT_EQ(name.propReadS(), "kept");
    // The exclamation mark is refused at the start only; at the end, or with an empty name, the
    // write goes through.
    EXPECT_EQ(test::appWrite(name, "mine!"), 0);
    EXPECT_EQ(test::appWrite(name, ""), 0);
    EXPECT_EQ(test::appWrite(name, 5), PropError::ValidationFailed);
}

TEST(UserData, AProtectedEntryOpensOnlyWithItsPassword) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, test::userDataImage({{"secret", "data", 7, "P"}}));
    const CCompAccess entry = device.entry(0);
    // Straight after the list is built, before any change has been handled.
    EXPECT_EQ(test::appWrite(entry.child(UserDataField::Name), "changed"), PropError::NoWriteRights);
    EXPECT_EQ(test::appWrite(entry.child(UserDataField::Data), "changed"), PropError::NoWriteRights);
    // Deleting asks for the password as writing does, otherwise a protected entry could be removed
    // and created anew.
    EXPECT_EQ(test::call(device.method(UserDataListEntry::DeleteUserDataEntry), 0), Result::WrongPassword);
    // Writing a wrong password is itself accepted with 0; the refusal shows in the fields, which
    // stay closed.
    EXPECT_EQ(test::appWrite(entry.child(UserDataField::Password), "wrong"), 0);
    EXPECT_FALSE(entry.child(UserDataField::Name).isWritable());
    EXPECT_EQ(test::appWrite(entry.child(UserDataField::Password), "P"), 0);
    EXPECT_EQ(test::appWrite(entry.child(UserDataField::Name), "changed"), 0);
    // The right password opens name and data but not the access mode.
    EXPECT_FALSE(entry.child(UserDataField::Access).isWritable());
    EXPECT_EQ(test::call(device.method(UserDataListEntry::DeleteUserDataEntry), 0), 0);
    EXPECT_EQ(device.entries().compGetParam12(), 0);
}

TEST(UserData, AReadOnlyEntryStaysClosed) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, test::userDataImage({{"fixed", "data", 1}}));
    const CCompAccess entry = device.entry(0);
    EXPECT_FALSE(entry.child(UserDataField::Name).isWritable());
    // The empty password matches the one stored for this entry, yet access 1 has no write right
    // that a password could open.
    ASSERT_EQ(test::appWrite(entry.child(UserDataField::Password), ""), 0);
    EXPECT_FALSE(entry.child(UserDataField::Name).isWritable());
    EXPECT_FALSE(entry.child(UserDataField::Data).isWritable());
}

TEST(UserData, DeletingRefusesIndicesThatNameNoEntry) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, test::userDataImage({{"one", "first"}}));
    const CCompAccess remove = device.method(UserDataListEntry::DeleteUserDataEntry);
    // 65536 would wrap to the first entry.
    for (const int index : {65536, 1, -1}) {
        EXPECT_EQ(test::call(remove, index), Result::MissingParameter) << index;
    }
    // A call without an index fails on the parameter count, with a different error than an index
    // out of range.
    EXPECT_EQ(test::call(remove), PropError::WrongParamCount);
    EXPECT_EQ(device.entries().compGetParam12(), 1);
}

TEST(UserData, WritingLaysOutTheEntriesAndMarksThemWritten) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, std::vector<std::uint8_t>(513, 0));
    const std::string binary("\0\0\x01\x02\x12", 5);
    // Adding an entry from code may use a name with a leading exclamation mark; the check applies
    // to writes by the application.
    device.AddUserDataEntry(nullptr, "!SCD", binary, "", 1, 1, kFirstFreeIndex);
    const CCompAccess entry = device.AddUserDataEntry(nullptr, std::string(300, 'n'), "d", "", 7, 0, kFirstFreeIndex);
    // A new entry takes the password that is typed into it.
    ASSERT_EQ(test::appWrite(entry.child(UserDataField::Password), "pw"), 0);
    ASSERT_EQ(test::call(device.method(UserDataListEntry::WriteUserDataToHardware)), 0);
    ASSERT_EQ(device.written.size(), 1u);
    const auto parsed = parseUserDataImage(device.written[0]);
    ASSERT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].data, binary);
    // The image stores the name length in one byte, so 300 characters are cut to 255 instead of
    // being stored with a wrong length.
    EXPECT_EQ(parsed.records[1].name, std::string(255, 'n'));
    EXPECT_EQ(parsed.records[1].password, "pw");
    EXPECT_EQ(test::text(device.entry(1), "ValidatedEntry"), "Yes");
}

TEST(UserData, WritingStopsAtTheCapacity) {
    // With a one-byte name, 495 data bytes make 1 + 495 + 4 = 500, just what 512 - 12 allows; 496
    // make 501.
    for (const std::size_t data : {495u, 496u}) {
        ScratchList parent;
        TestDevice device(parent);
        test::build(device, std::vector<std::uint8_t>(513, 0));
        device.AddUserDataEntry(nullptr, "n", std::string(data, 'd'), "", 3, 0, kFirstFreeIndex);
        // The call answers 0 in both cases; that nothing was written shows in HWUpdateResult, in
        // written and in the entry that stays new.
        EXPECT_EQ(device.WriteUserDataToHardware(), 0);
        const bool fits = data == 495;
        EXPECT_EQ(device.written.size(), fits ? 1u : 0u);
        if (!fits) {
            EXPECT_EQ(device.list().child(DeviceEntry::HWUpdateResult).propReadI(), 9);
            EXPECT_EQ(test::text(device.entry(0), "ValidatedEntry"), "No");
        }
    }
}

TEST(UserData, EntriesThatWereNotWrittenStayNew) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, std::vector<std::uint8_t>(513, 0));
    device.AddUserDataEntry(nullptr, "n", "d", "", 3, 0, kFirstFreeIndex);
    // The camera refuses the data.
    device.writeResult = -2122;
    // An error from the device is passed on to the caller unchanged, and the entry must not be
    // marked as written.
    EXPECT_EQ(device.WriteUserDataToHardware(), -2122);
    EXPECT_EQ(test::text(device.entry(0), "ValidatedEntry"), "No");
    // The camera is absent.
    device.list().child(DeviceEntry::State).propWriteI(DeviceState::Absent);
    // Set back to success, so what follows is due to the absent state and not to the earlier
    // refusal.
    device.writeResult = 0;
    EXPECT_EQ(device.WriteUserDataToHardware(), 0);
    EXPECT_EQ(device.list().child(DeviceEntry::HWUpdateResult).propReadI(), 10);
    // The one image is from the refused attempt, as TestDevice keeps it before it answers; the
    // absent device was not asked at all.
    EXPECT_EQ(device.written.size(), 1u);
    EXPECT_EQ(test::text(device.entry(0), "ValidatedEntry"), "No");
}

TEST(UserData, RefreshFollowsTheReconnectBehaviour) {
    ScratchList parent;
    TestDevice device(parent);
    test::build(device, test::userDataImage({{"a", "1"}, {"b", "2", 7, "old"}, {"c", "3"}}));
    const auto refresh = [&](const std::vector<Record>& records) {
        const auto image = test::userDataImage(records);
        device.RefreshUserData(image.data(), static_cast<std::uint32_t>(image.size()));
    };
    // Until ReconnectBehaviour is changed, a refresh leaves the three entries of the application
    // alone.
    refresh({{"x", "9"}});
    EXPECT_EQ(device.entries().compGetParam12(), 3);
    test::set(device.userData(), "ReconnectBehaviour", "UpdateFromDeviceData");
    // The second record lost its password on the camera: it must open without the old one.
    refresh({{"x", "9"}, {"y", "8"}});
    // Going from three entries to two must remove the surplus one, and the later refresh to four
    // must add entries with the next numbers.
    EXPECT_EQ(test::entryNames(device.entries()), (std::vector<std::string>{"Entry0", "Entry1"}));
    EXPECT_EQ(nameOf(device.entry(1)), "y");
    // Entry1 had access 7 and the password "old". If either were left over from before the
    // refresh, the name would not be writable.
    EXPECT_TRUE(device.entry(1).child(UserDataField::Name).isWritable());
    refresh({{"x", "9"}, {"y", "8"}, {"z", "7"}, {"w", "6"}});
    EXPECT_EQ(test::entryNames(device.entries()), (std::vector<std::string>{"Entry0", "Entry1", "Entry2", "Entry3"}));
    EXPECT_EQ(nameOf(device.entry(3)), "w");
    // One name byte, one data byte and 4 more make 6 for each of the four entries, so nothing is
    // counted from those that were replaced.
    EXPECT_EQ(memoryConsumed(device), 10 + 4 * 6);
}

TEST(UserData, FindsAnEntryByName) {
    ScratchList parent;
    TestDevice device(parent);
    // Before the list is built the search must give an invalid entry rather than fail.
    EXPECT_FALSE(device.FindUserDataEntry("b").compIsValid());
    test::build(device, test::userDataImage({{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(device.FindUserDataEntry("b"), device.entry(1));
    // The comparison of names heeds upper and lower case.
    EXPECT_FALSE(device.FindUserDataEntry("B").compIsValid());
}

}  // namespace
}  // namespace ox
