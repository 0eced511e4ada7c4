#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

class TemporaryHome {
public:
    TemporaryHome() {
        constexpr size_t kUniqueLetters = 6;  // the tail that mkdtemp fills in
        std::string name = (std::filesystem::temp_directory_path() / "oxtest-").string();
        name.append(kUniqueLetters, 'X');
        if (mkdtemp(name.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), name);
        }
        m_path = name;
        setenv("OX_HOME", name.c_str(), 1);
        // Simulated hardware needs no time to settle. Programs that a test starts inherit this.
        setenv("OX_SLEEP_SCALE", "0.01", 0);
        // Some sensors and writers leave files in the current folder: they go with the home, wherever the
        // program was started. Programs that a test starts inherit this too.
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

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The global log writer reads OX_HOME in its constructor and writes there in its destructor, so
// the folder comes before, and goes after, every other static object.
[[gnu::init_priority(101)]] const TemporaryHome home;

}  // namespace

const std::filesystem::path& testHome() {
    return home.path();
}

}  // namespace ox::test

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
