// Settings and request controls: creating them, and storing and restoring them by name.
#include <map>

#include "driverbase/DeviceFuncObj.h"
#include "driverbase/Driver.h"
#include "driverbase/settings/SettingHierarchy.h"
#include "foundation/CriticalSection.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyErrors.h"
#include "platform/properties/PropHandling.h"

namespace ox {

namespace {

constexpr const char* kSystemSuffix = "_SYS";
constexpr std::uint32_t kDocFileFlags = StorageFlag::Documentation | StorageFlag::Everything;  // 192
constexpr std::uint32_t kDefaultFlags = StorageFlag::Native;
constexpr std::uint32_t kDefaultScope = StorageScope::User;

CCompAccess copyFrom(CCompAccess container, CCompAccess templateList, const std::string& name,
                     const std::string& baseName) {
    const CCompAccess source = baseName.empty() ? templateList : container.compFirstChild().compFind(baseName);
    return CComponentList::AddCopy(container, source, name);
}

}  // namespace

CCompAccess CDriver::createSettingFromBase(const std::string& name, const std::string& baseName) {
    const CCompAccess setting = copyFrom(m_lists.settings, m_lists.settingTemplate, name, baseName);
    if (!baseName.empty()) {
        setting.child(SettingEntry::BasedOn).propWriteS(baseName);
    }
    const int handle = static_cast<int>(setting.hObj());
    m_caSettingSelector.propAddTranslationEntry(name, handle);
    m_caSettingUsed.propAddTranslationEntry(name, handle);
    return setting;
}

CCompAccess CDriver::createRequestControlFromBase(const std::string& name, const std::string& baseName) {
    return copyFrom(m_lists.requestControls, m_lists.requestControlTemplate, name, baseName);
}

void CDriver::createSettingHierarchy(const SettingHierarchy& hierarchy, const std::string& baseName) {
    for (const auto& [name, base] : hierarchy) {
        if (base == baseName) {
            createSettingFromBase(name, base);
            createSettingHierarchy(hierarchy, name);
        }
    }
}

void CDriver::AutoLoadSettings() {
    static constexpr const char* kOrigin = "ox::CDriver::AutoLoadSettings";
    std::string loaded = "none";
    const CCompAccess device = m_device->GetDeviceListHandle().compFirstChild();
    if (device[DeviceEntry::LoadSettings].propReadI() != 0) {
        m_log->writeAlways("%s: No settings restored. Using Driver default.\n", kOrigin);
    } else {
        const std::pair<std::string, const char*> stages[] = {
            {device[DeviceEntry::Serial].propReadS(), "Device"},
            {device[DeviceEntry::Product].propReadS(), "Product"},
            {device[DeviceEntry::Family].propReadS(), "Product family"},
            {std::string(kDefaultSettingName), "Default"},
        };
        bool found = false;
        for (const auto& [name, kind] : stages) {
            if (AutoLoadSettingsStage(name, kind)) {
                loaded = name;
                found = true;
                break;
            }
        }
        if (!found) {
            m_log->writeAlways("%s: No settings found. Using Driver default.\n", kOrigin);
        }
    }
    m_lists.info.child(InfoEntry::LoadedSettings).propWriteS(loaded);
}

bool CDriver::AutoLoadSettingsStage(const std::string& settingName, const std::string& kind) {
    static constexpr const char* kOrigin = "ox::CDriver::AutoLoadSettingsStage";
    if (LoadSettings(settingName, kDefaultFlags, StorageScope::User, false) == Result::Ok) {
        m_log->writeAlways("%s: %s specific setting with user scope restored(%s).\n", kOrigin, kind.c_str(),
                           settingName.c_str());
        return true;
    }
    if (LoadSettings(settingName, kDefaultFlags, StorageScope::Machine, false) == Result::Ok) {
        m_log->writeAlways("%s: %s specific setting with system wide scope restored(%s).\n", kOrigin, kind.c_str(),
                           settingName.c_str());
        return true;
    }
    return false;
}

int CDriver::SaveSettings(const std::string& name, std::uint32_t flags, std::uint32_t scope) {
    static constexpr const char* kOrigin = "ox::CDriver::SaveSettings";
    // A load on another thread deletes and rebuilds settings and loads one value after the other: the save
    // stores the settings as they were before it or as it left them, and the hierarchy that goes with them.
    const CCriticalSectionLock settingsLock(m_layoutLock);
    try {
        m_log->writeDebug("%s: Trying to save settings to %s(%d/%d)\n", kOrigin, name.c_str(), flags, scope);
        const int result = m_chain.head()->SaveList(m_lists.driverData, name, flags, scope);
        if (m_lists.settings.compGetParam12() > 1) {
            SettingHierarchy hierarchy;
            for (const CCompAccess setting : m_lists.settings.children()) {
                hierarchy[setting.name()] = setting.child(SettingEntry::BasedOn).propReadS();
            }
            SettingHierarchyProcessor(m_log).store(name, hierarchy, flags, scope);
        }
        return result;
    } catch (const Eox& e) {
        m_log->writeError("%s: ERROR!!! Failed to save settings to %s(%d/%d). Message: %s(%d)\n", kOrigin, name.c_str(),
                          flags, scope, e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

std::vector<CDriver::SettingSelection> CDriver::selectedSettings() const {
    std::vector<SettingSelection> selected;
    for (const CCompAccess control : m_lists.requestControls.children()) {
        const auto handle = static_cast<CompHandle>(control.child(RequestControlEntry::Setting).propReadI());
        const CCompAccess setting(handle);
        const bool isSetting = setting.compIsValid() && setting.compGetParam3() == m_lists.settings;
        selected.push_back({handle, isSetting ? setting.name() : std::string()});
    }
    return selected;
}

void CDriver::rebindSettings(const std::vector<SettingSelection>& selected) {
    // Settings that were deleted and made again have new handles, and a new one may have the handle of
    // one that is gone. The dictionaries list what exists now, and each request control keeps the
    // setting of the name it had, else takes "Base"; unless the load chose another for it.
    m_caSettingSelector.propClearTranslationDict();
    m_caSettingUsed.propClearTranslationDict();
    for (const CCompAccess setting : m_lists.settings.children()) {
        m_caSettingSelector.propAddTranslationEntry(setting.name(), static_cast<int>(setting.hObj()));
        m_caSettingUsed.propAddTranslationEntry(setting.name(), static_cast<int>(setting.hObj()));
    }
    const std::vector<CCompAccess> controls = m_lists.requestControls.children();
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const CCompAccess selector = controls[index].child(RequestControlEntry::Setting);
        const auto handle = static_cast<CompHandle>(selector.propReadI());
        const bool loaded = index >= selected.size() || handle != selected[index].handle;
        CCompAccess target = CCompAccess::invalid();
        if (loaded) {
            const CCompAccess current(handle);
            if (current.compIsValid() && current.compGetParam3() == m_lists.settings) {
                continue;
            }
        } else if (!selected[index].name.empty()) {
            target = m_lists.settings.findChild(selected[index].name);
        }
        if (!target.compIsValid()) {
            target = m_lists.settings.findChild(std::string(kBaseSettingName));
        }
        if (target.compIsValid() && target.hObj() != handle) {
            selector.propWriteI(static_cast<int>(target.hObj()));
        }
    }
}

int CDriver::LoadSettings(const std::string& name, std::uint32_t flags, std::uint32_t scope,
                          bool reloadFuncObjectData) {
    static constexpr const char* kOrigin = "ox::CDriver::LoadSettings";
    if (const int check = phCheckStoredSetting(name.c_str(), flags, scope); check != PropError::None) {
        return check;
    }
    // No request is claimed or prepared until the settings are whole again: the load deletes and rebuilds
    // settings and the names that select them, and loads one value after the other.
    const CCriticalSectionLock settingsLock(m_layoutLock);
    const std::uint32_t loadFlags = flags | StorageFlag::Setting;
    const std::vector<SettingSelection> selected = selectedSettings();
    try {
        // A stored setting that cannot be read must not cost the settings that are there.
        hiddenImport(name, loadFlags, scope).compDelete();

        m_log->writeDebug("%s: Trying to load settings from %s(%d/%d)\n", kOrigin, name.c_str(), flags, scope);
        SettingHierarchy hierarchy;
        SettingHierarchyProcessor processor(m_log);
        processor.query(name, hierarchy, flags, scope);
        if (hierarchy.size() > 1) {
            // The settings there are deleted only for a hierarchy that can be rebuilt whole; one that
            // cannot is taken as one that cannot be read.
            if (const std::string defect = settings::defectOf(hierarchy, processor.repeatedNames()); !defect.empty()) {
                m_log->writeError("%s: ERROR!!! The setting hierarchy of %s cannot be rebuilt: %s.\n", kOrigin,
                                  name.c_str(), defect.c_str());
                throw ECantAccessData(name);
            }
            m_log->writeDebug("%s: Trying to recreate setting hierarchy from %s(%d/%d)\n", kOrigin, name.c_str(), flags,
                              scope);
            if (m_lists.settings.compGetParam12() > 1) {
                for (const CCompAccess setting : m_lists.settings.children()) {
                    if (setting.child(SettingEntry::BasedOn).propReadS() != kRootBaseName) {
                        setting.compDelete();
                    }
                }
            }
            createSettingHierarchy(hierarchy, std::string(kBaseSettingName));
        }
        const int result = m_chain.head()->LoadList(m_lists.driverData, name, loadFlags, scope);
        rebindSettings(selected);
        if (reloadFuncObjectData) {
            ReloadFuncObjectData();
        }
        return result;
    } catch (const Eox& e) {
        if (e.getErrorCode() != ECantAccessData::kCode) {
            return e.getErrorCode();
        }
    }
    try {
        if (const int check = phCheckStoredSetting(name.c_str(), flags, scope); check != PropError::None) {
            return check;
        }
        const int result = m_chain.head()->LoadList(m_lists.settings, name, loadFlags, scope);
        rebindSettings(selected);
        if (reloadFuncObjectData) {
            ReloadFuncObjectData();
        }
        return result;
    } catch (const Eox& e) {
        if (e.getErrorCode() != ECantAccessData::kCode) {
            m_log->writeError("%s: ERROR!!! Failed to load settings from %s(%d/%d). Message: %s(%d)\n", kOrigin,
                              name.c_str(), flags, scope, e.getErrorString().c_str(), e.getErrorCode());
        }
        return e.getErrorCode();
    }
}

CCompAccess CDriver::hiddenImport(const std::string& name, std::uint32_t flags, std::uint32_t scope) const {
    return m_lists.hiddenRoot.compCreate116(name, flags, scope);
}

int CDriver::SaveSystem(const std::string& name) {
    const std::string stored = name + kSystemSuffix;
    try {
        m_log->writeDebug("%s: Trying to save system settings to %s\n", "ox::CDriver::SaveSystem", stored.c_str());
        m_lists.system.listSave(stored, kDefaultFlags, kDefaultScope);
        return Result::Ok;
    } catch (const Eox& e) {
        m_log->writeError("%s: ERROR!!! Failed to save system settings to %s (%s/%d)\n", "ox::CDriver::SaveSystem",
                          stored.c_str(), e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

int CDriver::LoadSystem(const std::string& name) {
    static constexpr const char* kOrigin = "ox::CDriver::LoadSystem";
    const std::string stored = name + kSystemSuffix;
    if (const int check = phCheckStoredSetting(stored.c_str(), kDefaultFlags, kDefaultScope);
        check != PropError::None) {
        return check;
    }
    try {
        m_log->writeDebug("%s: Trying to load system settings from %s\n", kOrigin, stored.c_str());
        m_lists.system.listLoad(stored, kDefaultFlags, kDefaultScope);
        return Result::Ok;
    } catch (const Eox& e) {
        if (e.getErrorCode() != ECantAccessData::kCode) {
            m_log->writeError("%s: ERROR!!! Failed to load system settings from %s (%s/%d)\n", kOrigin, name.c_str(),
                              e.getErrorString().c_str(), e.getErrorCode());
        }
        return e.getErrorCode();
    }
}

int CDriver::SaveDocFile(const std::string& fileName) {
    try {
        m_log->writeDebug("%s: Trying to store doc file to %s.\n", "ox::CDriver::SaveDocFile", fileName.c_str());
        m_lists.hiddenRoot.listSave(fileName, kDocFileFlags, StorageScope::Machine);
        return Result::Ok;
    } catch (const Eox& e) {
        m_log->writeError("%s: ERROR!!! Failed to store doc file to %s(%s/%d)!\n", "ox::CDriver::SaveDocFile",
                          fileName.c_str(), e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

int CDriver::LoadDocFile(const std::string& fileName) {
    // The templates load one value after the other, and every setting follows the values of its template that
    // it has not set itself: no request is claimed or prepared until they are whole again.
    const CCriticalSectionLock settingsLock(m_layoutLock);
    try {
        m_log->writeDebug("%s: Trying to load doc file from %s.\n", "ox::CDriver::LoadDocFile", fileName.c_str());
        m_lists.hiddenRoot.listLoad(fileName, kDocFileFlags, StorageScope::Machine);
        return Result::Ok;
    } catch (const Eox& e) {
        if (e.getErrorCode() != ECantAccessData::kCode) {
            m_log->writeError("%s: ERROR!!! Failed to load doc file from %s(%s/%d)!\n", "ox::CDriver::LoadDocFile",
                              fileName.c_str(), e.getErrorString().c_str(), e.getErrorCode());
        }
        return e.getErrorCode();
    }
}

}  // namespace ox
