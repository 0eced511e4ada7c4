// How the module's log writers set themselves up from the Logs folder that a process starts with.
#include <sys/wait.h>

#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestHome.h"

namespace oxsphere::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kInitialConfiguration =
    "LogMsgWriter::logCurrentConfiguration: output set to system debug output, bitmask set to "
    "10000000 00000000 00000000 00000000.\n";
constexpr const char* kList = "<logfiles>\n  <logfile name=\"kept.oxlog\" />\n</logfiles>";

std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The system debug output of a host program that loads the module in a home of its own and lists the cameras.
std::string debugOutputOfAHostIn(const std::filesystem::path& home) {
    const std::string command =
        "OX_HOME='" + home.string() + "' OX_DEBUG_OUTPUT=1 " + OX_HOST_PROGRAM + " --list 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "cannot start " + command;
    }
    std::string output;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
        output += chunk.data();
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output;
}

// A flags file that cannot be read is taken as no flags file: the module keeps logging as it starts, and the
// list of its log files stays as it was.
TEST(LogSetup, AFlagsFileThatIsAFolderLeavesTheInitialLoggingAndTheList) {
    const std::filesystem::path home = ox::test::testHome() / "folder-flags";
    const std::filesystem::path logs = home / "documents/KORVANTIS/oxSPHERE capture/Logs";
    std::filesystem::create_directories(logs / "oxDebugFlags.oxd");
    std::ofstream(logs / "files.oxloglist") << kList;
    const std::string output = debugOutputOfAHostIn(home);
    EXPECT_THAT(output, HasSubstr(kInitialConfiguration));
    EXPECT_THAT(output, Not(HasSubstr("XML error")));
    EXPECT_EQ(read(logs / "files.oxloglist"), kList);
}

}  // namespace
}  // namespace oxsphere::test
