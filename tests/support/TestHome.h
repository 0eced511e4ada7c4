// The temporary folder of a test process. It is the process's OX_HOME, holds its current folder and is removed
// at exit.
#pragma once

#include <filesystem>

namespace ox::test {

const std::filesystem::path& testHome();

}  // namespace ox::test
