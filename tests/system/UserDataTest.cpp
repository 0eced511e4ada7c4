// The user data that a camera keeps in its EEPROM, as a user sees it in the device list: written through the
// module, and read again when the camera comes back.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

// Where the camera keeps its user data, and how large that block is.
constexpr std::size_t kUserArea = 7000;
constexpr std::size_t kUserAreaSize = 512;

// A change to the stored block while the camera is away: these bytes, or without any, the byte there with one bit
// flipped.
struct Change {
    const char* name;
    std::size_t offset;  // inside the block
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class StoredUserData : public ModuleTest {
protected:
    void SetUp() override {
        camera = &plug({.type = 0x40BC, .serial = "KS000901"});
        ASSERT_EQ(enumerate(), 1);
        userData = at(device("KS000901"), "UserData");
        ASSERT_EQ(call(at(userData, "CreateUserDataEntry@i")), 0);
        ASSERT_EQ(at(userData, "Entries/Entry0/Name").writeTexts({"kept"}), 0);
        ASSERT_EQ(call(at(userData, "WriteUserDataToHardware@i")), 0);
        ASSERT_EQ(at(device("KS000901"), "HWUpdateResult").readInt(), 11);
        written = camera->eeprom(kUserArea, kUserAreaSize);
        ASSERT_EQ(at(userData, "ReconnectBehaviour").writeTexts({"UpdateFromDeviceData"}), 0);
    }

    // Unplugs the camera, changes its block as a programmer would and plugs it in again.
    void comeBackWith(const Change& change) {
        comeBack([&] {
            std::vector<std::uint8_t> bytes = change.bytes;
            if (bytes.empty()) {
                bytes = camera->eeprom(kUserArea + change.offset, 1);
                bytes[0] ^= 0x40;
            }
            camera->writeEeprom(kUserArea + change.offset, bytes);
        });
    }
    void comeBack(const std::function<void()>& meanwhile = [] {}) {
        camera->unplug();
        ox::sim::settle();
        meanwhile();
        camera->plug();
        ox::sim::settle();
        ASSERT_EQ(at(device("KS000901"), "State").valueText(), "Present");
    }

    std::vector<std::string> entryNames() const {
        std::vector<std::string> names;
        for (const Component& entry : at(userData, "Entries").children()) {
            names.push_back(at(entry, "Name").valueText());
        }
        return names;
    }

    ox::sim::Camera* camera = nullptr;
    Component userData;
    std::vector<std::uint8_t> written;
};

class DamagedUserData : public StoredUserData, public ::testing::WithParamInterface<Change> {};

TEST_P(DamagedUserData, DoesNotCostTheEntries) {
    comeBackWith(GetParam());
    EXPECT_EQ(entryNames(), std::vector<std::string>{"kept"});
    EXPECT_EQ(at(userData, "Entries/Entry0/ValidatedEntry").valueText(), "Yes");
    EXPECT_EQ(at(userData, "MemoryConsumed_bytes").readInt(), 10 + 4 + 4 + 1);
    // What was kept can mend the camera.
    ASSERT_EQ(call(at(userData, "WriteUserDataToHardware@i")), 0);
    EXPECT_EQ(camera->eeprom(kUserArea, kUserAreaSize), written);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DamagedUserData,
    ::testing::Values(
        Change{"RecordByte", 13, {}}, Change{"StoredCrc", 8, {}},
        Change{"SizeBeyondTheBlock", 4, {0x00, 0x04, 0x00, 0x00}},
        // The older format: magic, size 4, and a sum of 0 that the record "abc" does not give.
        Change{"OlderFormatWithAWrongSum", 0, {0x42, 0x42, 0x32, 0xC2, 0x04, 0x00, 0x00, 0x00, 3, 'a', 'b', 'c'}}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST_F(StoredUserData, AWriteThatFailsPartWayIsReportedAndCostsNoEntry) {
    // A name long enough that the camera holds a block of which only the start is new.
    const std::string name(200, 'n');
    ASSERT_EQ(at(userData, "Entries/Entry0/Name").writeTexts({name}), 0);
    // The block goes out in pieces that never cross a 32-byte page: 8 bytes up to the page, then whole pages. The
    // third fails.
    camera->inject(
        {.kind = ox::sim::FaultKind::Fail, .only = ox::sim::isI2cWrite(ox::sim::kEepromAddress), .after = 2});
    EXPECT_EQ(call(at(userData, "WriteUserDataToHardware@i")), -2122);
    EXPECT_EQ(at(device("KS000901"), "HWUpdateResult").readInt(), 10);
    camera->clearFaults();
    comeBack();
    EXPECT_EQ(entryNames(), std::vector<std::string>{name});
    // Written again, it is what the camera gives back.
    ASSERT_EQ(call(at(userData, "WriteUserDataToHardware@i")), 0);
    EXPECT_EQ(at(device("KS000901"), "HWUpdateResult").readInt(), 11);
    ASSERT_EQ(at(userData, "Entries/Entry0/Name").writeTexts({"not stored"}), 0);
    comeBack();
    EXPECT_EQ(entryNames(), std::vector<std::string>{name});
}

TEST_F(StoredUserData, ABlockThatPassesItsCheckIsTaken) {
    // The older format with the record "abc", whose sum is 0x61 + 0x62 + 0x63 + 3 = 0x0129.
    comeBackWith({"an older block", 0, {0x42, 0x42, 0x32, 0xC2, 0x04, 0x00, 0x29, 0x01, 3, 'a', 'b', 'c'}});
    EXPECT_EQ(entryNames(), std::vector<std::string>{"Entry0"});
    EXPECT_EQ(at(userData, "Entries/Entry0/Access").valueText(), "Read/Write");
    // An erased block holds no entries.
    comeBackWith({"an erased block", 0, std::vector<std::uint8_t>(kUserAreaSize, 0xFF)});
    EXPECT_EQ(entryNames(), std::vector<std::string>{});
}

}  // namespace
}  // namespace oxsphere::test
