#include "foundation/DataDirectories.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "platform/os/Registry.h"

namespace ox {
namespace {

constexpr char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr char kMachineDocuments[] = "Common Documents";
constexpr char kUserDocuments[] = "Personal";
constexpr char kDataRoot[] = "/KORVANTIS/oxSPHERE capture";

std::string shellFolderSetting(bool machineScope) {
    const os::RegistryKey tree = machineScope ? os::RegistryKey::localMachine() : os::RegistryKey::currentUser();
    os::RegistryKey folders;
    os::RegistryValue value;
    if (tree.open(kShellFoldersKey, folders) != os::kErrorSuccess ||
        folders.getValue(machineScope ? kMachineDocuments : kUserDocuments, value) != os::kErrorSuccess) {
        return {};
    }
    return value.data.substr(0, value.data.find('\0'));  // a stored terminator ends the text
}

unsigned subFolder(char* buffer, unsigned size, std::string_view name) {
    const unsigned root = GetDataRootDirectory(buffer, size);
    if (root > size) {
        return root;
    }
    const std::string previous = size == 0 ? std::string() : std::string(buffer, ::strnlen(buffer, size));
    const std::string path = previous + std::string(name);
    const auto needed = static_cast<unsigned>(path.size() + 1);
    if (needed <= size) {
        std::memcpy(buffer, path.c_str(), needed);
    }
    return needed;
}

std::string withSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

}  // namespace

unsigned getShellFolder(char* buffer, unsigned size, bool machineScope) {
    std::string folder = shellFolderSetting(machineScope);
    folder = folder.empty() ? os::documentsFolder(machineScope) : os::nativePath(os::expandEnvironment(folder));
    if (folder.size() >= size) {
        return 0;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<unsigned>(folder.size() + 1);
}

unsigned GetDataRootDirectory(char* buffer, unsigned size) {
    std::vector<char> shell(size == 0 ? 1 : size, '\0');
    if (getShellFolder(shell.data(), size, true) == 0) {
        return 0;
    }
    const std::string root = std::string(shell.data()) + kDataRoot;
    if (root.size() >= size) {
        std::memcpy(buffer, shell.data(), std::strlen(shell.data()) + 1);
        return 0;
    }
    std::memcpy(buffer, root.c_str(), root.size() + 1);
    return static_cast<unsigned>(root.size());
}

unsigned GetLogsDirectory(char* buffer, unsigned size) {
    return subFolder(buffer, size, "/Logs");
}

unsigned GetCameraFilesDirectory(char* buffer, unsigned size) {
    return subFolder(buffer, size, "/CameraFiles");
}

unsigned GetGenICamDirectory(char* buffer, unsigned size) {
    return subFolder(buffer, size, "/GenICam");
}

std::string getSystemDirectory() {
    return withSeparator(os::systemFolder());
}

std::string getWindowsDirectory() {
    return withSeparator(os::installationFolder());
}

}  // namespace ox
