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
// Keys are relative to the given list and begin with a slash, as in "/ProgramState". Comparing two
// snapshots finds changed texts as well as properties that appeared or vanished.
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
// The folder comes first and the failing file second, and the program file test relies on that
// order when it picks entries by index. Repeated calls in one home are fine, since what exists
// already is kept.
std::vector<BadPath> unreadablePaths(const std::string& extension) {
    const fs::path folder = ox::test::testHome() / ("folder" + extension);
    fs::create_directories(folder);
    const fs::path unreadable = ox::test::testHome() / ("unreadable" + extension);
    if (!fs::is_symlink(unreadable)) {
        fs::create_symlink("/proc/self/mem", unreadable);
    }
    return {{"a folder", folder.string()}, {"a file that fails to read", unreadable.string()}};
}

std::string writeFile(const std::string& name, const std::string& content) {
    const std::string path = (ox::test::testHome() / name).string();
    // The stream is a temporary that flushes and closes at the end of this statement, so the file
    // is complete before its path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// Two hex digits make one byte: "58FF" gives 0x58 and 0xFF. An empty text gives no bytes, a single
// digit left at the end is dropped, and a pair such as "zz" makes stoi throw.
std::vector<std::uint8_t> bytesOf(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The bytes may contain zeros, so their number goes along as a separate value instead of being
// taken from a terminator. The slot only points into the vector, which must live until the call
// returns.
int writeBytes(const Component& property, const std::vector<std::uint8_t>& bytes) {
    ox::ValueSlot slot{.text = reinterpret_cast<const char*>(bytes.data())};
    const ox::ValueArray values{ox::ValueType::String, 1, &slot};
    const ox::TaggedValue size = ox::TaggedValue::ofInt64(static_cast<std::int64_t>(bytes.size()));
    return ox::phWriteValuesAsApplication(property.handle(), &values, 0, ox::WriteMode::Binary, &size, 1);
}

struct Damaged {
    const char* what;
    std::vector<std::uint8_t> bytes;
};

class StageInput : public ModuleTest {
protected:
    // The camera has to be plugged in before enumerate, which must find exactly this one, and
    // enumerated before it is opened. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        camera = &plug({.type = 0x40BD, .serial = "KS001901"});
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS001901");
        ASSERT_NE(driver, ox::kInvalidHandle);
    }

    Component base(const std::string& path) const { return at(driverData, "ImagingSubsystem/Setting/Base/" + path); }

    // The picture's bytes, empty when the capture failed.
    std::vector<std::uint8_t> capture() {
        // The bytes are copied inside the callback, so pictures can be compared later without
        // going back to their requests.
        std::vector<std::uint8_t> bytes;
        const int result = captureOne(driverData, [&](const Component& request) {
            const auto* data = static_cast<const std::uint8_t*>(at(request, "Image/Data").readPointer());
            const auto size = static_cast<std::size_t>(at(request, "Image/Size").readInt());
            if (data != nullptr) {
                bytes.assign(data, data + size);
            }
        });
        // A function that returns a value can't use ASSERT, so a failed capture is only recorded
        // here and the caller goes on with whatever bytes came back.
        EXPECT_EQ(result, 0);
        return bytes;
    }
    int settings(const char* method, const char* name) {
        return call(at(driverData, std::string("Methods/") + method),
                    {ox::TaggedValue::ofText(name), ox::TaggedValue::ofInt(1), ox::TaggedValue::ofInt(1)});
    }

    // Puts `bytes` into the stored data, saves the setting and loads it back: the damaged data reach the stage
    // the way a file's do.
    void reloadWith(const Component& stored, const std::vector<std::uint8_t>& bytes) {
        ASSERT_EQ(writeBytes(stored, bytes), 0);
        ASSERT_EQ(settings("SaveSettings@isii", "damaged"), 0);
        ASSERT_EQ(settings("LoadSettings@isii", "damaged"), 0);
        // Reading the data back shows that the damaged bytes survived saving and loading. Without
        // this a test could pass because the stage never met them.
        ASSERT_EQ(bytesOf(stored.valueText()), bytes);
    }

    ox::sim::Camera* camera = nullptr;
    Component driverData;
};

TEST_F(StageInput, ALUTFileThatCannotBeReadIsRefusedInEitherMode) {
    const Component operations = base("ImageProcessing/LUTOperations");
    ASSERT_EQ(at(operations, "LUTEnable").writeTexts({"On"}), 0);
    const Component lut = at(operations, "LUTs/LUT-1");
    std::vector<BadPath> refused = unreadablePaths(".csv");
    // A device reads as a file without a line, which would import nothing with success.
    const fs::path device = ox::test::testHome() / "device.csv";
    if (!fs::is_symlink(device)) {
        fs::create_symlink("/dev/null", device);
    }
    refused.push_back({"a device", device.string()});
    for (const char* mode : {"Direct", "Interpolated"}) {
        ASSERT_EQ(at(operations, "LUTMode").writeTexts({mode}), 0);
        // Values of the user's, which no import of nothing could give.
        ASSERT_EQ(at(lut, "ValueCount").writeTexts({"3"}), 0);
        ASSERT_EQ(at(lut, "InputValues").writeTexts({"0", "100", "255"}), 0);
        ASSERT_EQ(at(lut, "OutputValues").writeTexts({"10", "20", "30"}), 0);
        ASSERT_EQ(at(lut, "DirectValues").writeTexts({"7", "8"}), 0);
        for (const BadPath& bad : refused) {
            SCOPED_TRACE(std::string(mode) + ", " + bad.what);
            ASSERT_EQ(at(lut, "FileName").writeTexts({bad.path}), 0);
            // Taken after FileName is written, so that the new name doesn't count as a change. It
            // covers the whole of LUTOperations, the mode included, not LUT-1 alone.
            const auto before = snapshot(operations);
            EXPECT_EQ(call(at(lut, "Import@i")), -2129);
            EXPECT_EQ(snapshot(operations), before);
        }
    }
}

// A setting whose stored dark-current data are damaged keeps the correction that was in use.
TEST_F(StageInput, DamagedCorrectionDataKeepTheCorrectionInUse) {
    ox::sim::Scene scene{.width = 64, .height = 48, .bits = 8};
    for (int i = 0; i < scene.width * scene.height; ++i) {
        scene.samples.push_back(static_cast<std::uint16_t>(60 + (i * 13) % 90));
    }
    camera->setScene(scene);
    const std::vector<std::uint8_t> plain = capture();
    ASSERT_FALSE(plain.empty());
    const Component mode = base("ImageProcessing/DarkCurrentFilter/Mode");
    // Two calibration pictures are asked for, so after two captures the mode is expected to have
    // gone back to "Off" by itself. The filter then has to be switched on explicitly.
    ASSERT_EQ(base("ImageProcessing/DarkCurrentFilter/CalibrationImageCount").writeTexts({"2"}), 0);
    ASSERT_EQ(mode.writeTexts({"Calibrate"}), 0);
    capture();
    capture();
    ASSERT_EQ(mode.valueText(), "Off");
    ASSERT_EQ(mode.writeTexts({"On"}), 0);
    const std::vector<std::uint8_t> corrected = capture();
    // If the correction changed nothing, a lost correction would look the same as a kept one and
    // the loop below would prove nothing.
    ASSERT_TRUE(corrected != plain) << "the calibration corrected nothing";

    const Component stored = at(driverData, "ImagingSubsystem/DeviceSpecificData/DarkCurrentFilterParameter");
    const std::vector<std::uint8_t> good = bytesOf(stored.valueText());
    // The 8-byte header, the 272-byte head of the image, then its samples.
    const std::size_t samples = (good.size() - 280) / 2;
    // 752 times 480 is 360960 samples of two bytes, so the stored data are 280 + 721920 = 722200
    // bytes long. The cuts below depend on this layout.
    ASSERT_EQ(samples, 752u * 480u);
    std::vector<std::uint8_t> foreign = good;
    foreign[0] = 'X';
    // Cutting at 108 bytes leaves 100 of the 272-byte head. Cutting at 280 + 360960 keeps the
    // whole head but only half of the sample bytes, as each sample takes two.
    const Damaged damaged[] = {
        {"a foreign header", foreign},
        {"the header alone", {good.begin(), good.begin() + 8}},
        {"a head cut short", {good.begin(), good.begin() + 108}},
        {"half the samples", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(280 + samples)}},
    };
    for (const auto& each : damaged) {
        SCOPED_TRACE(each.what);
        reloadWith(stored, each.bytes);
        // An ASSERT inside reloadWith leaves only reloadWith, so the loop has to check for its
        // failure before it captures with data that may not have arrived.
        if (HasFatalFailure()) {
            return;
        }
        // The filter is not calibrated again between rounds, so a correction lost in one round
        // would not be put back for the next.
        EXPECT_TRUE(capture() == corrected) << "the picture is not corrected as before";
    }
}

// A damaged stored defect list leaves the list in use as it was.
TEST_F(StageInput, ADamagedDefectListKeepsTheListInUse) {
    ox::sim::Scene scene{.width = 64, .height = 48, .bits = 8, .samples = std::vector<std::uint16_t>(64 * 48, 20)};
    // Two bright spots, at column 10 of row 10 and column 41 of row 30, stand out at 250 from an
    // even 20 and give the calibration something to find.
    scene.samples[10 * 64 + 10] = scene.samples[30 * 64 + 41] = 250;
    camera->setScene(scene);
    ASSERT_EQ(base("ImageProcessing/DefectivePixelsFilter/Mode").writeTexts({"Calibrate leaky pixel"}), 0);
    capture();
    const Component found = base("ImageProcessing/DefectivePixelsFilter/DefectivePixelsFound");
    const std::int64_t defects = found.readInt();
    ASSERT_GT(defects, 0);

    const Component stored = at(driverData, "ImagingSubsystem/DeviceSpecificData/DefectiveFilterParameter");
    const std::vector<std::uint8_t> good = bytesOf(stored.valueText());
    ASSERT_GT(good.size(), 24u);
    std::vector<std::uint8_t> foreign = good;
    foreign[0] = 'X';
    std::vector<std::uint8_t> overCounted = good;
    overCounted[8 + 2] = 0xFF;  // the count of values, low byte
    // Together with the byte before it, the low sixteen bits read 0x7FFF, so the list claims at
    // least 32767 values while its length stays as it was.
    overCounted[8 + 3] = 0x7F;
    const Damaged damaged[] = {
        {"a foreign header", foreign},
        {"the head alone", {good.begin(), good.begin() + 24}},
        {"more values than words", overCounted},
    };
    for (const auto& each : damaged) {
        SCOPED_TRACE(each.what);
        reloadWith(stored, each.bytes);
        if (HasFatalFailure()) {
            return;
        }
        EXPECT_EQ(found.readInt(), defects);
    }
}

TEST_F(StageInput, AProgramFileThatCannotBeLoadedKeepsTheProgram) {
    const Component controller = at(driverData, "IOSubSystem/HardwareRealTimeController/HRTCtrl_0");
    ASSERT_EQ(at(controller, "ProgramSize").writeTexts({"3"}), 0);
    ASSERT_EQ(at(controller, "RTCtrProgram/Step1/OpCode").writeTexts({"WaitClocks"}), 0);
    ASSERT_EQ(at(controller, "RTCtrProgram/Step1/Clocks_us").writeTexts({"1000"}), 0);
    ASSERT_EQ(at(controller, "Filename").writeTexts({(ox::test::testHome() / "good.rtp").string()}), 0);
    ASSERT_EQ(call(at(controller, "Save@i")), 0);
    std::ifstream saved(ox::test::testHome() / "good.rtp", std::ios::binary);
    const std::string good{std::istreambuf_iterator<char>(saved), {}};
    ASSERT_GT(good.size(), 100u);

    // The program in use differs from the stored one everywhere the file could reach.
    ASSERT_EQ(at(controller, "ProgramSize").writeTexts({"2"}), 0);
    // The saved program has three steps and starts with WaitClocks; the one in use has two and
    // starts with Jump. A load that applied the stored size or first step would show in the
    // snapshot.
    ASSERT_EQ(at(controller, "RTCtrProgram/Step1/OpCode").writeTexts({"Jump"}), 0);
    struct Refused {
        BadPath file;
        int result;
    };
    const std::vector<BadPath> unreadable = unreadablePaths(".rtp");
    // A path that can't be read gives -2025; a file that is read but holds no complete program
    // gives -2035.
    const Refused refused[] = {
        {unreadable[0], -2025},
        {unreadable[1], -2025},
        {{"an empty file", writeFile("empty.rtp", "")}, -2035},
        {{"a file cut short", writeFile("cut.rtp", good.substr(0, good.size() / 2))}, -2035},
        {{"a file of no program", writeFile("foreign.rtp", "not a program\n")}, -2035},
    };
    for (const auto& [each, result] : refused) {
        SCOPED_TRACE(each.what);
        ASSERT_EQ(at(controller, "Filename").writeTexts({each.path}), 0);
        auto before = snapshot(controller);
        EXPECT_EQ(call(at(controller, "Load@i")), result);
        auto after = snapshot(controller);
        // With start position 0, rfind can match only at the very beginning, so a result of 0
        // means that the text starts with this prefix. What follows the colon is left open.
        EXPECT_EQ(after["/ProgramState"].at(0).rfind("Error while loading RTCProg from " + each.path + ": ", 0), 0u)
            << after["/ProgramState"].at(0);
        // ProgramState is meant to change, as it carries the error text, so it is taken out of
        // both copies. Everything else below the controller must be the same.
        before.erase("/ProgramState");
        after.erase("/ProgramState");
        EXPECT_EQ(after, before);
    }
}

}  // namespace
}  // namespace oxsphere::test
