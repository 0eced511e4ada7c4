#include "platform/properties/internal/Store.h"

#include <algorithm>
#include <filesystem>

#include "platform/os/Files.h"
#include "platform/os/Registry.h"
#include "platform/properties/PropTypes.h"
#include "platform/properties/internal/Failure.h"

namespace ox::props {
namespace {

constexpr std::string_view kSettingsKey = "SOFTWARE\\KORVANTIS\\Settings\\";
constexpr std::string_view kContentValue = "Content";

os::RegistryKey rootOf(std::uint32_t scope) {
    return scope == StorageScope::Machine ? os::RegistryKey::localMachine() : os::RegistryKey::currentUser();
}

void requireAccess(bool succeeded) {
    require(succeeded, PropError::CantAccessData);
}

}  // namespace

// The same rule as that of the setting hierarchies, which go into the same file: the name stands as
// it is when a dot lies between two of its other characters.
std::string Store::filePath() const {
    const std::size_t dot = m_name.find('.', m_name.find_first_not_of('.'));
    const bool hasExtension = m_name.find_first_not_of('.', dot) != std::string::npos;
    return os::nativePath(hasExtension ? m_name : m_name + ".xml");
}

std::string Store::keyPath() const {
    return std::string(kSettingsKey) + os::escapeName(m_name);
}

bool Store::exists() const {
    if (!hasFlag(StorageFlag::Native)) {
        std::error_code ignored;
        return std::filesystem::is_regular_file(filePath(), ignored);
    }
    os::RegistryKey key;
    return rootOf(m_scope).open(keyPath(), key) == os::kErrorSuccess &&
           std::ranges::count(key.valueNames(), kContentValue) != 0;
}

std::string Store::read() const {
    if (!hasFlag(StorageFlag::Native)) {
        auto content = os::readFile(filePath());
        requireAccess(content.has_value());
        return std::move(*content);
    }
    os::RegistryKey key;
    os::RegistryValue value;
    requireAccess(rootOf(m_scope).open(keyPath(), key) == os::kErrorSuccess &&
                  key.getValue(kContentValue, value) == os::kErrorSuccess);
    return std::move(value.data);
}

void Store::write(std::string_view content) const {
    if (!hasFlag(StorageFlag::Native)) {
        requireAccess(os::replaceFile(filePath(), content));
        return;
    }
    // The parent first, or it would become volatile along with the setting's key.
    os::RegistryKey key;
    requireAccess(rootOf(m_scope).create(kSettingsKey, key) == os::kErrorSuccess &&
                  rootOf(m_scope).create(keyPath(), key, hasFlag(StorageFlag::Volatile)) == os::kErrorSuccess &&
                  key.setValue(kContentValue, os::RegistryValueType::Binary, content) == os::kErrorSuccess);
}

void Store::remove() const {
    std::error_code ignored;
    requireAccess(exists() && (hasFlag(StorageFlag::Native) ? rootOf(m_scope).deleteTree(keyPath()) == os::kErrorSuccess
                                                            : std::filesystem::remove(filePath(), ignored)));
}

}  // namespace ox::props
