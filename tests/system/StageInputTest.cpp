// What the stages and the real-time controller make of files and stored data that cannot be used: each refuses them
// with its error and keeps what was there.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestHome.h"
#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

namespace fs = std::filesystem;

// The texts of every property below `list`, by path.
void collect(const Component& list, const std::string& path, std::map<std::string, std::vector<std::string>>& all) {
    for (const Component& entry : list.children()) {
        const std::string name = path + "/" + entry.name();
        if (entry.isList()) {
            collect(entry, name, all);
        } else if (!entry.isMethod()) {
            all[name] = entry.valueTexts();
        }
    }
}
std::map<std::string, std::vector<std::string>> snapshot(const Component& list) {
    std::map<std::string, std::vector<std::string>> all;
    collect(list, "", all);
    return all;
}

// Paths that open as something other than a file that can be read whole: a folder, and a file whose first read
// fails (the memory of the reading process at address 0, which is never mapped).
struct BadPath {
    const char* what;
    std::string path;
};
std::vector<BadPath> unreadablePaths(const std::string& extension) {
    const fs::path folder = ox::test::testHome() / ("folder" + extension);
    fs::create_directories(folder);
    const fs::path unreadable = ox::test::testHome() / ("unreadable" + extension);
    if (!fs::is_symlink(unreadable)) {
        fs::create_symlink("/proc/self/mem", unreadable);
    }
    return {{"a folder", folder.string()}, {"a file that fails to read", unreadable.string()}};
}

class StageInput : public ModuleTest {
protected:
    void SetUp() override {
        plug({.type = 0x40BD, .serial = "KS001901"});
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS001901");
        ASSERT_NE(driver, ox::kInvalidHandle);
    }

    Component base(const std::string& path) const { return at(driverData, "ImagingSubsystem/Setting/Base/" + path); }

    Component driverData;
};

TEST_F(StageInput, ALUTFileThatCannotBeReadIsRefusedInEitherMode) {
    const Component operations = base("ImageProcessing/LUTOperations");
    ASSERT_EQ(at(operations, "LUTEnable").writeTexts({"On"}), 0);
    const Component lut = at(operations, "LUTs/LUT-1");
    for (const char* mode : {"Direct", "Interpolated"}) {
        ASSERT_EQ(at(operations, "LUTMode").writeTexts({mode}), 0);
        // Values of the user's, which no import of nothing could give.
        ASSERT_EQ(at(lut, "ValueCount").writeTexts({"3"}), 0);
        ASSERT_EQ(at(lut, "InputValues").writeTexts({"0", "100", "255"}), 0);
        ASSERT_EQ(at(lut, "OutputValues").writeTexts({"10", "20", "30"}), 0);
        ASSERT_EQ(at(lut, "DirectValues").writeTexts({"7", "8"}), 0);
        for (const BadPath& bad : unreadablePaths(".csv")) {
            SCOPED_TRACE(std::string(mode) + ", " + bad.what);
            ASSERT_EQ(at(lut, "FileName").writeTexts({bad.path}), 0);
            const auto before = snapshot(operations);
            EXPECT_EQ(call(at(lut, "Import@i")), -2129);
            EXPECT_EQ(snapshot(operations), before);
        }
    }
}

}  // namespace
}  // namespace oxsphere::test
