// The running process, its environment and the system under it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace ox::os {

uint32_t processId();
std::string executablePath();

std::optional<std::string> environmentVariable(const std::string& name);

// A null value removes the variable. Not while another thread may read the environment.
bool setEnvironmentVariable(const std::string& name, const std::string* value);

// Replaces each %NAME% by that variable's value; unknown names stay as they are.
std::string expandEnvironment(std::string_view text);

struct SystemVersion {
    uint32_t platformId;  // kPlatformNT: the services of this library are that family's
    uint32_t major;       // of the kernel
    uint32_t minor;
};
constexpr uint32_t kPlatform9x = 1;
constexpr uint32_t kPlatformNT = 2;
std::optional<SystemVersion> systemVersion();

// Where the system keeps its libraries, and the folder that it is installed in.
std::string systemFolder();
std::string installationFolder();

std::tm localTime();

}  // namespace ox::os
