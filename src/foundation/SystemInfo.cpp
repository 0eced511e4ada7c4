#include "foundation/SystemInfo.h"

#include <algorithm>

#include "foundation/StringHelpers.h"
#include "platform/os/ErrorCodes.h"
#include "platform/os/Process.h"

namespace ox {

std::uint32_t getOSPlatform() {
    return getOSVersion(nullptr, nullptr);
}

std::uint32_t getOSVersion(std::uint32_t* major, std::uint32_t* minor) {
    const auto version = os::systemVersion();
    if (!version) {
        return ospUnknown;
    }
    if (major != nullptr) {
        *major = version->major;
    }
    if (minor != nullptr) {
        *minor = version->minor;
    }
    switch (version->platformId) {
        case os::kPlatform9x:
            return osp9x;
        case os::kPlatformNT:
            return ospNT;
        default:
            return ospUnknown;
    }
}

std::string getOSName() {
    switch (getOSPlatform()) {
        case osp9x:
            return "Windows 9x";
        case ospNT:
            return "Windows NT";
        default:
            return "Unknown";
    }
}

std::uint32_t getBuildBitness() {
    return sizeof(void*) == 8 ? bb64 : bb32;
}

std::string getBuildBitnessText() {
    switch (getBuildBitness()) {
        case bb32:
            return "32";
        case bb64:
            return "64";
        default:
            return "Unknown";
    }
}

std::string getErrorText(std::uint32_t code) {
    std::string text = os::errorText(code);
    removeChars(text, "\r\n");
    return text;
}

std::uint32_t getLastErrorText(std::string* text) {
    const std::uint32_t code = os::lastError();
    if (text != nullptr) {
        *text = getErrorText(code);
    }
    return code;
}

bool getEnvironmentVariable(const std::string& name, std::string* value) {
    const auto found = os::environmentVariable(name);
    if (found && value != nullptr) {
        *value = *found;
    }
    return found.has_value();
}

bool setEnvironmentVariable(const std::string& name, const std::string* value) {
    return os::setEnvironmentVariable(name, value);
}

void getLocalTime(std::tm* time) {
    if (time != nullptr) {
        *time = os::localTime();
    }
}

void toForwardSlashes(std::string& path) {
    std::ranges::replace(path, '\\', '/');
}

}  // namespace ox
