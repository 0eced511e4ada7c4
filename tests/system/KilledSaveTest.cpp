// A process killed while it saves settings leaves every stored setting whole: the next process loads each of them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Starts the host program with a long list of saves, kills it part way at a varying moment and
// does so several times over the same stored settings. Afterwards fresh host processes load what
// the saves left, and their printed answers and exit status decide the test. The saving process is
// spawned directly, so the test holds the pid it has to kill; the loading ones run through a shell
// and are read to their end.
extern char** environ;

namespace oxsphere::test {
namespace {

constexpr int kSaves = 3000;  // more than can be done before the kill
constexpr int kKills = 6;
constexpr const char* kCamera = "0x40BC:KS000601";
constexpr const char* kSaveNamed = "Methods/SaveSettings(\"killed\",1,1)";
constexpr const char* kSaveDefault = "Methods/SaveSettingsToDefault()";

// The host program with the camera and these actions; its process.
pid_t start(const std::vector<std::string>& actions) {
    std::vector<std::string> words{OX_HOST_PROGRAM, "--camera", kCamera};
    words.insert(words.end(), actions.begin(), actions.end());
    std::vector<char*> argv;
    // The argument list points into these strings, so they must stay unchanged until the spawn has
    // returned.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

// Runs the host to its end; what it printed, and whether it succeeded.
std::pair<std::string, bool> run(const std::string& actions) {
    // The shell parses the actions, so callers must quote any that hold parentheses or double
    // quotes.
    const std::string command = std::string(OX_HOST_PROGRAM) + " --camera " + kCamera + " " + actions + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {"cannot start " + command, false};
    }
    std::string output;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
        output += chunk.data();
    }
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

TEST(KilledSave, EveryStoredSettingStaysLoadable) {
    std::vector<std::string> saves;
    for (int n = 0; n < kSaves; ++n) {
        // The exposure runs from 1000 to 3999, so successive saves differ in content.
        saves.insert(saves.end(), {"--set", "Camera/Expose_us=" + std::to_string(1000 + n), "--call", kSaveNamed,
                                   "--call", kSaveDefault});
    }
    std::mt19937 random(7);
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t pid = start(saves);
        // A failed start gives -1, and a kill with that pid would signal every process this one
        // may signal.
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(300, 1500)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Reaping the process here also ensures it has gone before the next one saves to the same
        // place.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the saving ended before it was killed";
    }
    const auto [named, namedLoaded] = run("--call 'Methods/LoadSettings(\"killed\",1,1)' --get Camera/Expose_us");
    EXPECT_TRUE(namedLoaded) << named;
    // Only the load's answer is compared: the exposure printed after it depends on when the last
    // kill fell.
    EXPECT_EQ(named.substr(0, 2), "0\n") << named;
    const auto [fallback, defaultLoaded] = run("--call 'Methods/LoadSettingsFromDefault()'");
    EXPECT_TRUE(defaultLoaded) << fallback;
    EXPECT_EQ(fallback, "0\n");
}

}  // namespace
}  // namespace oxsphere::test
