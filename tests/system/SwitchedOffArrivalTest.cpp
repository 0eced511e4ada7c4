// A camera whose stored system settings keep it switched off comes into service all the same: it is described, its
// settings are those of its sensor and those that were stored, and switched on it captures with them.
#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestHome.h"

namespace oxsphere::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::StartsWith;

struct Model {
    const char* name;
    const char* camera;
    const char* sensorType;
    const char* pixelFormats;  // the choices of PixelFormat
    const char* width;         // the stored AOI width, with its limits while the camera is off
};

// A CCD is identified only once it has been switched on: until then its settings keep their general limits.
const Model kModels[] = {
    {"CMOS", "0x40BC:KS000701", "CMOS", "PixelFormat = Auto  {Auto|Mono8|Mono10}", "W = 600  [16..752]"},
    {"CCD", "0x0000:KS000702", "CCD", "PixelFormat = Auto  {Auto|Mono8}", "W = 600  [0..100000]"},
};

// The lines that the host program prints for these actions, run on the model's camera with `home` as its home.
std::vector<std::string> host(const std::filesystem::path& home, const Model& model, const std::string& actions) {
    const std::string command = "OX_HOME='" + home.string() + "' " + OX_HOST_PROGRAM + " --camera " + model.camera +
                                " " + actions + " 2>/dev/null";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {"cannot start " + command};
    }
    std::string output;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
        output += chunk.data();
    }
    pclose(pipe);
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(SwitchedOffArrival, DescribesTheCameraAndKeepsItsStoredSettingsUntilItIsSwitchedOn) {
    for (const Model& model : kModels) {
        const std::filesystem::path home = ox::test::testHome() / (std::string("switched-off-") + model.name);
        std::filesystem::create_directories(home);
        ASSERT_THAT(host(home, model,
                         "--set Camera/Aoi/W=600 --set System/PowerMode=Off --call 'Methods/SaveSettingsToDefault()' "
                         "--call 'Methods/SaveSystemToDefault()'"),
                    ElementsAre("0", "0"))
            << model.name;

        const std::vector<std::string> lines =
            host(home, model,
                 "--get Info/State --get Info/Camera/SensorType --get Info/Camera/SensorCaps --tree Camera/PixelFormat "
                 "--tree Camera/Aoi/W --set System/PowerMode=On --get Info/State --capture 1");
        ASSERT_EQ(lines.size(), 7U) << model.name << ": " << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0], "PowerDown") << model.name;
        EXPECT_EQ(lines[1], model.sensorType) << model.name;
        EXPECT_THAT(lines[2], Not(StartsWith("None"))) << model.name;
        EXPECT_EQ(lines[3], model.pixelFormats) << model.name;
        EXPECT_EQ(lines[4], model.width) << model.name;
        EXPECT_EQ(lines[5], "Present") << model.name;
        EXPECT_THAT(lines[6], StartsWith("frame=0 result=0 width=600 height=480 ")) << model.name;
    }
}

}  // namespace
}  // namespace oxsphere::test
