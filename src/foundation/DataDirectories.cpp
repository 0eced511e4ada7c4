#include "foundation/DataDirectories.h"

#include <cstring>
#include <optional>
#include <string_view>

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

// The shell folder as the registry names it, or the documents folder of the home folder.
std::string shellFolder(bool machineScope) {
    const std::string folder = shellFolderSetting(machineScope);
    return folder.empty() ? os::documentsFolder(machineScope) : os::nativePath(os::expandEnvironment(folder));
}

std::optional<std::string> dataRoot() {
    const std::string shell = shellFolder(true);
    if (shell.empty()) {
        return std::nullopt;
    }
    return shell + kDataRoot;
}

// A folder that cannot be found, or whose data root does not fit, is never reported as found: the answer is
// then 0 or a size above the buffer's, and the buffer holds nothing but, when it fits, the data root.
unsigned subFolder(char* buffer, unsigned size, std::string_view name) {
    const std::optional<std::string> root = dataRoot();
    if (!root) {
        return 0;
    }
    const std::string path = *root + std::string(name);
    const auto needed = static_cast<unsigned>(path.size() + 1);
    if (needed <= size) {
        std::memcpy(buffer, path.c_str(), needed);
    } else if (root->size() < size) {
        std::memcpy(buffer, root->c_str(), root->size() + 1);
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
    const std::string folder = shellFolder(machineScope);
    if (folder.size() >= size) {
        return 0;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<unsigned>(folder.size() + 1);
}

unsigned GetDataRootDirectory(char* buffer, unsigned size) {
    const std::optional<std::string> root = dataRoot();
    if (!root || root->size() >= size) {
        return 0;
    }
    std::memcpy(buffer, root->c_str(), root->size() + 1);
    return static_cast<unsigned>(root->size());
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
