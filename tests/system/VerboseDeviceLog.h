// While it lives, the log writer of the cameras with device ID 0, as the simulator's are, sends every level to the
// debug output.
#pragma once

#include <filesystem>
#include <fstream>

#include "tests/support/TestHome.h"

namespace oxsphere::test {

class VerboseDeviceLog {
public:
    VerboseDeviceLog() {
        std::filesystem::create_directories(m_flags.parent_path());
        std::ofstream(m_flags) << R"(<DebugWriterList><DebugWriter name="oxKestrel-000" flags="11111111"/>)"
                               << "</DebugWriterList>";
    }
    ~VerboseDeviceLog() { std::filesystem::remove(m_flags); }
    VerboseDeviceLog(const VerboseDeviceLog&) = delete;
    VerboseDeviceLog& operator=(const VerboseDeviceLog&) = delete;

private:
    std::filesystem::path m_flags = ox::test::testHome() / "documents/KORVANTIS/oxSPHERE capture/Logs/oxDebugFlags.oxd";
};

}  // namespace oxsphere::test
