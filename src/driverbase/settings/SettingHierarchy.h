// The derivation of a driver's settings from each other, kept next to a stored setting: in the registry
// as nested keys, or as a table inside the setting's XML file. A processor serves one operation on the
// thread that made it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ox {

class LogMsgWriter;

// A setting's name to the name of the setting it is based on. Read back, the root "Base" maps to "".
using SettingHierarchy = std::map<std::string, std::string>;

namespace settings {

inline constexpr const char* kRootEntry = "Base";
inline constexpr const char* kFileExtension = ".xml";
inline constexpr const char* kSettingsPath = "SOFTWARE\\KORVANTIS\\Settings\\";
inline constexpr const char* kKeySuffix = "_SettingHierarchy";
inline constexpr const char* kTableTag = "HierarchyTable";
inline constexpr const char* kEntryTag = "HierarchyEntry";
inline constexpr const char* kNameAttribute = "name";

// Bits of the storage flags.
inline constexpr std::uint32_t kNativeStore = 0x1;
inline constexpr std::uint32_t kVolatileStore = 0x4;

// A setting's name as one registry key, which no character can turn into a path; and back.
std::string keyNameOf(const std::string& settingName);
std::string settingNameOf(const std::string& keyName);

// Why a hierarchy read back cannot be rebuilt as it stands, or nothing when it can: every name is given
// and used once, and every setting derives from "Base" through settings of the hierarchy. `repeated`
// are the names that the store held more than once.
std::string defectOf(const SettingHierarchy& hierarchy, const std::vector<std::string>& repeated);

}  // namespace settings

class SettingHierarchyProcessor {
public:
    explicit SettingHierarchyProcessor(LogMsgWriter* log) : m_log(log) {}

    // Throws ECantAccessData when the store cannot be read.
    void query(const std::string& name, SettingHierarchy& result, std::uint32_t flags, std::uint32_t scope);
    // The names that the last query met more than once; its hierarchy keeps each with its first parent.
    const std::vector<std::string>& repeatedNames() const { return m_repeated; }
    // Writes what derives from "Base"; an empty hierarchy writes nothing. Throws ECantAccessData when the
    // hierarchy could not be stored; a file that holds no list to put it in is left alone.
    void store(const std::string& name, const SettingHierarchy& hierarchy, std::uint32_t flags, std::uint32_t scope);
    // Only the registry's hierarchies can be deleted.
    bool deleteHierarchy(const std::string& name, std::uint32_t flags, std::uint32_t scope);

    // The name itself when a dot stands between two of its pieces, else the name with the extension.
    static std::string buildFileName(const std::string& name, const std::string& extension);
    // The lines of the entry and, in name order, of what derives from it. Each name is written once.
    static void writeEntry(std::string& text, const SettingHierarchy& hierarchy, const std::string& name);
    static bool isNativeStoreAvailable() { return true; }

private:
    static void writeEntry(std::string& text, const SettingHierarchy& hierarchy, const std::string& name,
                           std::set<std::string>& written);
    void queryFile(const std::string& name, SettingHierarchy& result);
    void storeFile(const std::string& name, const SettingHierarchy& hierarchy);

    LogMsgWriter* m_log;
    std::vector<std::string> m_repeated;
};

}  // namespace ox
