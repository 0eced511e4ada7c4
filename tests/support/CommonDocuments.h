// Names the machine-wide documents folder, below which the data root and its Logs folder lie, for as long as it
// lives; afterwards the home folder's documents folder serves again.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/os/Registry.h"

namespace ox::test {

class CommonDocuments {
public:
    explicit CommonDocuments(const std::string& folder) {
        EXPECT_EQ(os::RegistryKey::localMachine().create(kShellFolders, m_key), os::kErrorSuccess);
        EXPECT_EQ(m_key.setValue(kValue, os::RegistryValueType::ExpandString, std::string(folder) + '\0'),
                  os::kErrorSuccess);
    }
    ~CommonDocuments() { m_key.deleteValue(kValue); }

    // A path below `base`, `length` characters long, in levels short enough for any file system. Nothing is created.
    static std::string deepFolder(std::string base, std::size_t length) {
        constexpr std::size_t kLevel = 200;
        while (base.size() + 1 < length) {
            base += '/' + std::string(std::min(kLevel, length - base.size() - 1), 'd');
        }
        return base;
    }
    CommonDocuments(const CommonDocuments&) = delete;
    CommonDocuments& operator=(const CommonDocuments&) = delete;

private:
    static constexpr char kShellFolders[] =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr char kValue[] = "Common Documents";

    os::RegistryKey m_key;
};

}  // namespace ox::test
