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
        camera = &plug({.type = 0x40BD, .serial = "KS001901"});
        ASSERT_EQ(enumerate(), 1);
        driverData = open("KS001901");
        ASSERT_NE(driver, ox::kInvalidHandle);
    }

    Component base(const std::string& path) const { return at(driverData, "ImagingSubsystem/Setting/Base/" + path); }

    // The picture's bytes, empty when the capture failed.
    std::vector<std::uint8_t> capture() {
        std::vector<std::uint8_t> bytes;
        const int result = captureOne(driverData, [&](const Component& request) {
            const auto* data = static_cast<const std::uint8_t*>(at(request, "Image/Data").readPointer());
            const auto size = static_cast<std::size_t>(at(request, "Image/Size").readInt());
            if (data != nullptr) {
                bytes.assign(data, data + size);
            }
        });
        EXPECT_EQ(result, 0);
        return bytes;
    }
    int settings(const char* method, const char* name) {
        return call(at(driverData, std::string("Methods/") + method),
                    {ox::TaggedValue::ofText(name), ox::TaggedValue::ofInt(1), ox::TaggedValue::ofInt(1)});
    }

    ox::sim::Camera* camera = nullptr;
    Component driverData;
};

std::vector<std::uint8_t> bytesOf(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

int writeBytes(const Component& property, const std::vector<std::uint8_t>& bytes) {
    ox::ValueSlot slot{.text = reinterpret_cast<const char*>(bytes.data())};
    const ox::ValueArray values{ox::ValueType::String, 1, &slot};
    const ox::TaggedValue size = ox::TaggedValue::ofInt64(static_cast<std::int64_t>(bytes.size()));
    return ox::phWriteValuesAsApplication(property.handle(), &values, 0, ox::WriteMode::Binary, &size, 1);
}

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
    ASSERT_EQ(base("ImageProcessing/DarkCurrentFilter/CalibrationImageCount").writeTexts({"2"}), 0);
    ASSERT_EQ(mode.writeTexts({"Calibrate"}), 0);
    capture();
    capture();
    ASSERT_EQ(mode.valueText(), "Off");
    ASSERT_EQ(mode.writeTexts({"On"}), 0);
    const std::vector<std::uint8_t> corrected = capture();
    ASSERT_TRUE(corrected != plain) << "the calibration corrected nothing";

    const Component stored = at(driverData, "ImagingSubsystem/DeviceSpecificData/DarkCurrentFilterParameter");
    const std::vector<std::uint8_t> good = bytesOf(stored.valueText());
    // The 8-byte header, the 272-byte head of the image, then its samples.
    const std::size_t samples = (good.size() - 280) / 2;
    ASSERT_EQ(samples, 752u * 480u);
    std::vector<std::uint8_t> foreign = good;
    foreign[0] = 'X';
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } damaged[] = {
        {"a foreign header", foreign},
        {"the header alone", {good.begin(), good.begin() + 8}},
        {"a head cut short", {good.begin(), good.begin() + 108}},
        {"half the samples", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(280 + samples)}},
    };
    for (const auto& each : damaged) {
        SCOPED_TRACE(each.what);
        ASSERT_EQ(writeBytes(stored, each.bytes), 0);
        ASSERT_EQ(settings("SaveSettings@isii", "damaged"), 0);
        ASSERT_EQ(settings("LoadSettings@isii", "damaged"), 0);
        ASSERT_EQ(bytesOf(stored.valueText()), each.bytes);
        EXPECT_TRUE(capture() == corrected) << "the picture is not corrected as before";
    }
}

}  // namespace
}  // namespace oxsphere::test
