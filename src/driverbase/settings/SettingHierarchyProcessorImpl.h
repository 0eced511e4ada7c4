// The registry side of the setting hierarchies: below the settings key, one key per stored setting,
// "Base" in it, and every setting's key below that of the setting it is based on. Any thread.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "driverbase/settings/SettingHierarchy.h"
#include "platform/os/Registry.h"

namespace ox {

struct SettingHierarchyProcessorImpl {
    // A hierarchy that was never stored is empty; a settings key that cannot be opened throws. A name
    // that stands in more than one branch keeps its first parent and goes into `repeated` again.
    static void query(const std::string& name, SettingHierarchy& result, LogMsgWriter* log, std::uint32_t flags,
                      std::uint32_t scope, std::vector<std::string>& repeated);
    static void doQuery(SettingHierarchy& result, const std::string& parent, const os::RegistryKey& key,
                        LogMsgWriter* log, std::vector<std::string>& repeated);
    // Replaces the stored hierarchy as a whole.
    static void store(const std::string& name, const SettingHierarchy& hierarchy, LogMsgWriter* log,
                      std::uint32_t flags, std::uint32_t scope);
    // A key that cannot be created loses its branch. Below a volatile key every key is volatile.
    static void doStore(const SettingHierarchy& hierarchy, const std::string& name, const os::RegistryKey& parent,
                        LogMsgWriter* log, bool isVolatile, std::set<std::string>& written);
    static bool deleteHierarchy(const std::string& name, LogMsgWriter* log, std::uint32_t flags, std::uint32_t scope);
};

}  // namespace ox
