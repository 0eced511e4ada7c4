// The main of every benchmark program: a temporary OX_HOME for its whole run, which holds the current folder and is
// removed at exit, as for the tests.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TemporaryHome {
public:
    TemporaryHome() {
        std::string name = (std::filesystem::temp_directory_path() / "oxbench-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), name);
        }
        m_path = name;
        setenv("OX_HOME", name.c_str(), 1);
        // Simulated hardware needs no time to settle.
        setenv("OX_SLEEP_SCALE", "0.01", 0);
        // Files that sensors and writers leave in the current folder go with the home.
        const std::filesystem::path current = m_path / "work";
        std::filesystem::create_directory(current);
        std::filesystem::current_path(current);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_path;
};

// The global log writer reads OX_HOME when it is made, so the folder comes before every other static object.
[[gnu::init_priority(101)]] const TemporaryHome home;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
