#include "driverbase/settings/SettingHierarchyProcessorImpl.h"

#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyErrors.h"
#include "foundation/RegistryAccess.h"
#include "foundation/SystemInfo.h"

namespace ox {
namespace {

os::RegistryKey rootOf(std::uint32_t scope) {
    return scope != 0 ? os::RegistryKey::currentUser() : os::RegistryKey::localMachine();
}

std::string hierarchyKeyName(const std::string& name) {
    return settings::keyNameOf(name) + settings::kKeySuffix;
}

}  // namespace

void SettingHierarchyProcessorImpl::query(const std::string& name, SettingHierarchy& result, LogMsgWriter* log,
                                          std::uint32_t /*flags*/, std::uint32_t scope,
                                          std::vector<std::string>& repeated) {
    os::RegistryKey settingsKey;
    if (RegistryAccess::openKey(rootOf(scope), settings::kSettingsPath, 0, kKeyRead, &settingsKey) != 0) {
        if (log != nullptr) {
            log->writeError("%s: ERROR!!! Could not open root key (%s).\n", "ox::SettingHierarchyProcessorImpl::query",
                            settings::kSettingsPath);
        }
        throw ECantAccessData(settings::kSettingsPath);
    }
    const std::string keyName = hierarchyKeyName(name);
    os::RegistryKey hierarchyKey;
    const os::ErrorCode code = RegistryAccess::openKey(settingsKey, keyName.c_str(), 0, kKeyRead, &hierarchyKey);
    if (code == os::kErrorFileNotFound || code == os::kErrorPathNotFound) {
        if (log != nullptr) {
            log->writeWarning("%s: Could not open key %s%s. System message: %s.\n",
                              "ox::SettingHierarchyProcessorImpl::query", settings::kSettingsPath, keyName.c_str(),
                              getErrorText(code).c_str());
        }
        return;
    }
    if (code != 0) {
        if (log != nullptr) {
            log->writeError("%s: ERROR!!! Could not open key %s%s. System message: %s\n",
                            "ox::SettingHierarchyProcessorImpl::query", settings::kSettingsPath, keyName.c_str(),
                            getErrorText(code).c_str());
        }
        throw ECantAccessData(settings::kSettingsPath + keyName);
    }
    doQuery(result, {}, hierarchyKey, log, repeated);
}

void SettingHierarchyProcessorImpl::doQuery(SettingHierarchy& result, const std::string& parent,
                                            const os::RegistryKey& key, LogMsgWriter* log,
                                            std::vector<std::string>& repeated) {
    for (const std::string& keyName : key.subKeyNames()) {
        os::RegistryKey subKey;
        if (RegistryAccess::openKey(key, keyName.c_str(), 0, kKeyRead, &subKey) != 0) {
            continue;
        }
        const std::string name = settings::settingNameOf(keyName);
        if (!result.emplace(name, parent).second) {
            repeated.push_back(name);
        }
        doQuery(result, name, subKey, log, repeated);
    }
}

void SettingHierarchyProcessorImpl::store(const std::string& name, const SettingHierarchy& hierarchy, LogMsgWriter* log,
                                          std::uint32_t flags, std::uint32_t scope) {
    os::RegistryKey settingsKey;
    if (RegistryAccess::createKey(rootOf(scope), settings::kSettingsPath, 0, nullptr, kRegOptionNonVolatile,
                                  kKeyAllAccess, nullptr, &settingsKey, nullptr) != 0) {
        if (log != nullptr) {
            log->writeError("%s: ERROR!!! Couldn't create root key (%s).\n", "ox::SettingHierarchyProcessorImpl::store",
                            settings::kSettingsPath);
        }
        throw ECantAccessData(settings::kSettingsPath);
    }
    const std::string keyName = hierarchyKeyName(name);
    RegistryAccess::deleteKey(settingsKey, keyName.c_str());
    const bool isVolatile = (flags & settings::kVolatileStore) != 0;
    os::RegistryKey hierarchyKey;
    if (RegistryAccess::createKey(settingsKey, keyName.c_str(), 0, nullptr,
                                  isVolatile ? kRegOptionVolatile : kRegOptionNonVolatile, kKeyAllAccess, nullptr,
                                  &hierarchyKey, nullptr) != 0) {
        throw ECantAccessData(settings::kSettingsPath + keyName);
    }
    std::set<std::string> written;
    doStore(hierarchy, settings::kRootEntry, hierarchyKey, log, isVolatile, written);
}

void SettingHierarchyProcessorImpl::doStore(const SettingHierarchy& hierarchy, const std::string& name,
                                            const os::RegistryKey& parent, LogMsgWriter* log, bool isVolatile,
                                            std::set<std::string>& written) {
    // A setting that is based on one of its own descendants is stored once, where it is first reached.
    if (!written.insert(name).second) {
        return;
    }
    os::RegistryKey key;
    if (RegistryAccess::createKey(parent, settings::keyNameOf(name).c_str(), 0, nullptr,
                                  isVolatile ? kRegOptionVolatile : kRegOptionNonVolatile, kKeyAllAccess, nullptr, &key,
                                  nullptr) != 0) {
        if (log != nullptr) {
            log->writeError("%s: ERROR!!! Could not create key %s while processing setting hierarchy.\n",
                            "ox::SettingHierarchyProcessorImpl::doStore", name.c_str());
        }
        return;
    }
    for (const auto& [child, base] : hierarchy) {
        if (base == name) {
            doStore(hierarchy, child, key, log, isVolatile, written);
        }
    }
}

bool SettingHierarchyProcessorImpl::deleteHierarchy(const std::string& name, LogMsgWriter* log, std::uint32_t /*flags*/,
                                                    std::uint32_t scope) {
    os::RegistryKey settingsKey;
    if (RegistryAccess::openKey(rootOf(scope), settings::kSettingsPath, 0, kKeyRead, &settingsKey) != 0) {
        if (log != nullptr) {
            log->writeWarning("%s: WARNING!!! Couldn't open root key (%s).\n",
                              "ox::SettingHierarchyProcessorImpl::deleteHierarchy", settings::kSettingsPath);
        }
        return false;
    }
    const os::ErrorCode code = RegistryAccess::deleteKey(settingsKey, hierarchyKeyName(name).c_str());
    if (log != nullptr) {
        log->writeDebug("%s: SHDeleteKey returned %d.\n", "ox::SettingHierarchyProcessorImpl::deleteHierarchy",
                        static_cast<int>(code));
    }
    return code == 0;
}

}  // namespace ox
