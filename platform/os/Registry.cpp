// A key is a folder "<name>.key" that holds a file with its exact name and, when it is volatile, a
// file with the id of the boot that created it. A value is a file "<name>.value" made of the line
// "<type> <name length>", the exact name and the data.
#include "platform/os/Registry.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "platform/os/FileDescriptor.h"
#include "platform/os/Files.h"

namespace ox::os {
namespace {

namespace fs = std::filesystem;

constexpr char kNameFile[] = "/name";
constexpr char kBootFile[] = "/volatile";

std::string folded(std::string_view name) {
    std::string result(name);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c += 'a' - 'A';
        }
    }
    return result;
}

std::string keyFolder(const std::string& parent, std::string_view name) {
    return parent + "/" + escapeName(folded(name)) + ".key";
}

std::string valueFile(const std::string& key, std::string_view name) {
    return key + "/" + escapeName(folded(name)) + ".value";
}

std::vector<std::string_view> levelsOf(std::string_view path) {
    std::vector<std::string_view> levels;
    while (!path.empty()) {
        const size_t length = std::min(path.find('\\'), path.size());
        if (length > 0) {
            levels.push_back(path.substr(0, length));
        }
        path.remove_prefix(std::min(length + 1, path.size()));
    }
    return levels;
}

std::string bootId() {
    return readFile("/proc/sys/kernel/random/boot_id").value_or("");
}

// The name file is written last and deleted first, so a key that a crash left half made does not exist.
std::optional<std::string> nameOfKey(const std::string& folder) {
    const auto boot = readFile(folder + kBootFile);
    if (boot && *boot != bootId()) {
        setLastError(kErrorFileNotFound);
        return std::nullopt;
    }
    return readFile(folder + kNameFile);
}

ErrorCode removeKey(const std::string& folder) {
    std::error_code error;
    fs::remove(folder + kNameFile, error);
    fs::remove_all(folder, error);
    return errorFromErrno(error.value());
}

bool makeKey(const std::string& folder, std::string_view name, bool isVolatile) {
    removeKey(folder);
    return createFolders(folder) && (!isVolatile || replaceFile(folder + kBootFile, bootId())) &&
           replaceFile(folder + kNameFile, name);
}

ErrorCode readValue(const std::string& file, std::string& name, RegistryValue& value) {
    auto content = readFile(file);
    if (!content) {
        return lastError();
    }
    const char* const end = content->data() + content->size();
    const char* position = content->data();
    const auto number = [&](uint32_t& result, char terminator) {
        const auto parsed = std::from_chars(position, end, result);
        position = parsed.ptr;
        return parsed.ec == std::errc() && position != end && *position++ == terminator;
    };
    uint32_t type = 0;
    uint32_t nameLength = 0;
    if (!number(type, ' ') || !number(nameLength, '\n') || nameLength > static_cast<size_t>(end - position)) {
        return kErrorInvalidData;
    }
    name.assign(position, nameLength);
    content->erase(0, static_cast<size_t>(position - content->data()) + nameLength);
    value = {static_cast<RegistryValueType>(type), std::move(*content)};
    return kErrorSuccess;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::ranges::sort(names, {}, [](const std::string& name) { return folded(name); });
    return names;
}

}  // namespace

RegistryKey RegistryKey::root(const char* name) {
    const std::string tree = homeFolder() + "/registry/" + name;
    return {tree, tree};
}

RegistryKey RegistryKey::currentUser() {
    return root("user");
}

RegistryKey RegistryKey::localMachine() {
    return root("machine");
}

ErrorCode RegistryKey::check() const {
    if (m_folder.empty()) {
        return kErrorInvalidHandle;
    }
    return m_folder == m_tree || nameOfKey(m_folder) ? kErrorSuccess : kErrorKeyDeleted;
}

ErrorCode RegistryKey::open(std::string_view subKey, RegistryKey& result) const {
    if (const ErrorCode error = check()) {
        return error;
    }
    std::string folder = m_folder;
    for (const std::string_view level : levelsOf(subKey)) {
        folder = keyFolder(folder, level);
        if (!nameOfKey(folder)) {
            return lastError();
        }
    }
    result = RegistryKey(m_tree, folder);
    return kErrorSuccess;
}

ErrorCode RegistryKey::create(std::string_view subKey, RegistryKey& result, bool isVolatile, bool* created) const {
    const auto levels = levelsOf(subKey);
    if (std::ranges::any_of(levels, [](std::string_view level) { return level.size() > kLongestName; })) {
        return kErrorInvalidParameter;
    }
    if (m_folder.empty()) {
        return kErrorInvalidHandle;
    }
    const FolderLock lock(m_tree);
    if (const ErrorCode error = lock ? check() : lastError()) {
        return error;
    }
    std::string folder = m_folder;
    bool isNew = false;
    for (size_t i = 0; i < levels.size(); ++i) {
        folder = keyFolder(folder, levels[i]);
        isNew = !nameOfKey(folder);
        // Only the last level is volatile: those above it may come to hold keys that must last.
        if (isNew &&
            (lastError() != kErrorFileNotFound || !makeKey(folder, levels[i], isVolatile && i + 1 == levels.size()))) {
            return lastError();
        }
    }
    if (created != nullptr) {
        *created = isNew;
    }
    result = RegistryKey(m_tree, folder);
    return kErrorSuccess;
}

ErrorCode RegistryKey::deleteTree(std::string_view subKey) const {
    RegistryKey key;
    if (const ErrorCode error = levelsOf(subKey).empty() ? kErrorInvalidParameter : open(subKey, key)) {
        return error;
    }
    const FolderLock lock(m_tree);
    return lock ? removeKey(key.m_folder) : lastError();
}

ErrorCode RegistryKey::getValue(std::string_view name, RegistryValue& value) const {
    if (const ErrorCode error = check()) {
        return error;
    }
    std::string storedName;
    return readValue(valueFile(m_folder, name), storedName, value);
}

ErrorCode RegistryKey::setValue(std::string_view name, RegistryValueType type, std::string_view data) const {
    if (const ErrorCode error = check()) {
        return error;
    }
    std::string content = std::to_string(static_cast<uint32_t>(type)) + " " + std::to_string(name.size()) + "\n";
    content.append(name).append(data);
    return createFolders(m_tree) && replaceFile(valueFile(m_folder, name), content) ? kErrorSuccess : lastError();
}

ErrorCode RegistryKey::deleteValue(std::string_view name) const {
    if (const ErrorCode error = check()) {
        return error;
    }
    return ::unlink(valueFile(m_folder, name).c_str()) == 0 ? kErrorSuccess : errorFromErrno(errno);
}

std::vector<std::string> RegistryKey::subKeyNames() const {
    std::vector<std::string> names;
    if (check() == kErrorSuccess) {
        for (const std::string& entry : listDirectory(m_folder + "/*.key")) {
            if (auto name = nameOfKey(m_folder + "/" + entry)) {
                names.push_back(std::move(*name));
            }
        }
    }
    return sorted(std::move(names));
}

std::vector<std::string> RegistryKey::valueNames() const {
    std::vector<std::string> names;
    if (check() == kErrorSuccess) {
        for (const std::string& entry : listDirectory(m_folder + "/*.value")) {
            std::string name;
            RegistryValue value;
            if (readValue(m_folder + "/" + entry, name, value) == kErrorSuccess) {
                names.push_back(std::move(name));
            }
        }
    }
    return sorted(std::move(names));
}

}  // namespace ox::os
