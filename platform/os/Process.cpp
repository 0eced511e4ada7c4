#include "platform/os/Process.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace ox::os {

uint32_t processId() {
    return static_cast<uint32_t>(::getpid());
}

std::string executablePath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

std::optional<std::string> environmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

bool setEnvironmentVariable(const std::string& name, const std::string* value) {
    return (value != nullptr ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str())) == 0;
}

std::string expandEnvironment(std::string_view text) {
    std::string result;
    for (;;) {
        const size_t open = text.find('%');
        const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            return result.append(text);
        }
        if (const auto value = environmentVariable(std::string(text.substr(open + 1, close - open - 1)))) {
            result.append(text.substr(0, open)).append(*value);
            text.remove_prefix(close + 1);
        } else {
            result.append(text.substr(0, close));
            text.remove_prefix(close);
        }
    }
}

std::optional<SystemVersion> systemVersion() {
    utsname system{};
    SystemVersion version{kPlatformNT, 0, 0};
    if (::uname(&system) != 0 || std::sscanf(system.release, "%u.%u", &version.major, &version.minor) != 2) {
        return std::nullopt;
    }
    return version;
}

std::string systemFolder() {
    return "/usr/lib";
}

std::string installationFolder() {
    return "/usr";
}

std::tm localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm result{};
    ::localtime_r(&now, &result);
    return result;
}

}  // namespace ox::os
