// A fresh folder under the system's temporary one, made the process's OX_HOME and the folder below it the current
// one for its whole run, and removed with everything in it at exit. The test and benchmark programs make one before any
// other static object.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ox::test {

class TemporaryHome {
public:
    explicit TemporaryHome(const std::string& prefix) {
        constexpr std::size_t kUniqueLetters = 6;  // the tail that mkdtemp fills in
        std::string name = (std::filesystem::temp_directory_path() / prefix).string();
        name.append(kUniqueLetters, 'X');
        if (mkdtemp(name.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), name);
        }
        m_path = name;
        setenv("OX_HOME", name.c_str(), 1);
        // Simulated hardware needs no time to settle. Programs that the process starts inherit this.
        setenv("OX_SLEEP_SCALE", "0.01", 0);
        // Some sensors and writers leave files in the current folder: they go with the home, wherever the
        // program was started. Programs that the process starts inherit this too.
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

}  // namespace ox::test
