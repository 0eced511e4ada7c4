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

// The system debug output of a host program that loads the module in a home of its own and lists the cameras,
// started by the shell after the given commands.
std::string debugOutputOfAHostIn(const std::filesystem::path& home, const std::string& before = "") {
    const std::string command =
        before + "OX_HOME='" + home.string() + "' OX_DEBUG_OUTPUT=1 " + OX_HOST_PROGRAM + " --list 2>&1 >/dev/null";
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

// A list of log files that opens but cannot be read is not written anew from what was read before the failure:
// that would drop the names after it. A folder fails its first read.
TEST(LogSetup, ALogFileListThatCannotBeReadIsLeftAsItWas) {
    const std::filesystem::path home = ox::test::testHome() / "folder-list";
    const std::filesystem::path logs = home / "documents/KORVANTIS/oxSPHERE capture/Logs";
    std::filesystem::create_directories(logs / "files.oxloglist");
    std::ofstream(logs / "oxDebugFlags.oxd") << "<DebugWriterList><DebugWriter name=\"oxKestrel\" flags=\"1111111\" "
                                                "outputmask=\"110\" outputfile=\"STDLOGDIR/listed\" "
                                                "fileFormat=\"oxlog\" /></DebugWriterList>";
    const std::string output = debugOutputOfAHostIn(home);
    EXPECT_THAT(output, HasSubstr("WARNING!!! log file list(" + (logs / "files.oxloglist").string() +
                                  ") cannot be read, it is left as it was."));
    EXPECT_THAT(output, Not(HasSubstr("XML error")));
    EXPECT_TRUE(std::filesystem::is_directory(logs / "files.oxloglist"));
    EXPECT_TRUE(std::filesystem::exists(logs / "listed.oxlog")) << "the log itself is written";
}

// A file that the module reads and writes anew when it starts, and a file-size limit that leaves too little room
// for the new one.
struct Rewrite {
    const char* name;
    const char* writer;  // how the module's writer logs to a file
    const char* file;    // in the Logs folder
    int blocks;          // the limit, in blocks of 512 bytes, below the size of the file
};

void PrintTo(const Rewrite& rewrite, std::ostream* out) {
    *out << rewrite.name;
}

class ALogRewrittenAtStart : public ::testing::TestWithParam<Rewrite> {};

// Past a file-size limit, or on a full disk, nothing that an earlier run logged is lost.
TEST_P(ALogRewrittenAtStart, ThatCannotBeWrittenWholeStaysAsItWas) {
    const Rewrite& rewrite = GetParam();
    const std::filesystem::path home = ox::test::testHome() / rewrite.name;
    const std::filesystem::path logs = home / "documents/KORVANTIS/oxSPHERE capture/Logs";
    std::filesystem::create_directories(logs);
    std::ofstream(logs / "oxDebugFlags.oxd")
        << "<DebugWriterList><DebugWriter name=\"oxKestrel\" flags=\"1111111\" outputmask=\"100\" " << rewrite.writer
        << " /></DebugWriterList>";
    debugOutputOfAHostIn(home);
    const std::string earlier = read(logs / rewrite.file);
    ASSERT_GT(earlier.size(), 512U * rewrite.blocks);
    // An ignored signal stays ignored in the host, whose writes then fail instead of ending it.
    debugOutputOfAHostIn(home, "ulimit -f " + std::to_string(rewrite.blocks) + "; trap '' XFSZ; ");
    EXPECT_EQ(read(logs / rewrite.file), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ALogRewrittenAtStart,
    ::testing::Values(Rewrite{"XmlLog", R"(outputfile="STDLOGDIR/earlier" clearFile="0")", "earlier.xml", 1},
                      Rewrite{"LogFileList", R"(outputfile="STDLOGDIR/earlier" fileFormat="oxlog")", "files.oxloglist",
                              0}),
    [](const ::testing::TestParamInfo<Rewrite>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxsphere::test
