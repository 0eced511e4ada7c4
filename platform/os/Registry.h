// The registry: two persistent trees of keys with named values, shared by all processes that have
// the same home folder. Names keep their case but are compared without it. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/ErrorCodes.h"

namespace ox::os {

enum class RegistryValueType : uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    MultiString = 7,
    Qword = 11,
};

struct RegistryValue {
    RegistryValueType type = RegistryValueType::None;
    std::string data;  // any bytes, of any length
};

// Names a key; it holds nothing open, so it is copied freely and needs no closing. In a sub-key's
// path only '\' separates the levels, and empty levels are skipped.
class RegistryKey {
public:
    static constexpr size_t kLongestName = 255;

    RegistryKey() = default;  // no key: every operation gives kErrorInvalidHandle
    static RegistryKey currentUser();
    static RegistryKey localMachine();

    // kErrorFileNotFound when the key does not exist.
    ErrorCode open(std::string_view subKey, RegistryKey& result) const;

    // Opens the key and creates the levels that are missing. A key created as volatile is gone,
    // with everything below it, once the machine has restarted.
    ErrorCode create(std::string_view subKey, RegistryKey& result, bool isVolatile = false,
                     bool* created = nullptr) const;

    // Deletes the sub-key, which must be named, with its sub-keys and values.
    ErrorCode deleteTree(std::string_view subKey) const;

    ErrorCode getValue(std::string_view name, RegistryValue& value) const;
    ErrorCode setValue(std::string_view name, RegistryValueType type, std::string_view data) const;
    ErrorCode deleteValue(std::string_view name) const;

    // Both in ascending order without regard to case.
    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;

private:
    RegistryKey(std::string tree, std::string folder) : m_tree(std::move(tree)), m_folder(std::move(folder)) {}
    static RegistryKey root(const char* name);
    ErrorCode check() const;

    std::string m_tree;
    std::string m_folder;
};

}  // namespace ox::os
