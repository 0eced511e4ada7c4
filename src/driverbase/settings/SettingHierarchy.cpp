/*
 * Stores, reads back and deletes the map of settings to their bases, choosing for each call
 * between the native store and the setting's XML file. In the file the map becomes nested entries,
 * each setting inside the one it is based on, put into a file that must already exist. Reading
 * feeds that file to a parser block by block and takes over its map and the names it met more than
 * once. Separate helpers turn setting names into registry key names and back, and judge whether a
 * map that was read forms one tree under the root.
 */
#include "driverbase/settings/SettingHierarchy.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "driverbase/settings/SettingHierarchyProcessorImpl.h"
#include "driverbase/settings/SettingHierarchyXMLParser.h"
#include "foundation/FilePtr.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyErrors.h"
#include "foundation/StringHelpers.h"
#include "platform/os/Files.h"

namespace ox {
namespace {

constexpr int kReadBlockSize = 32768;
constexpr const char* kListTag = "<PropList";

// The flag alone is not enough: where no native store is available, the call falls back to the
// file.
bool isNative(std::uint32_t flags) {
    return (flags & settings::kNativeStore) != 0 && SettingHierarchyProcessor::isNativeStoreAvailable();
}

// Attribute text that reads back as it was: expat would turn line ends and tabs into blanks.
std::string attributeText(const std::string& text) {
    // Building a new string character by character keeps the ampersands of inserted references
    // from being escaped again. The greater-than sign and the apostrophe may stand as they are in
    // a value within double quotes.
    std::string result;
    for (const char c : text) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '"':
                result += "&quot;";
                break;
            case '\n':
                result += "&#10;";
                break;
            case '\r':
                result += "&#13;";
                break;
            case '\t':
                result += "&#9;";
                break;
            default:
                result += c;
        }
    }
    return result;
}

// Where the property library keeps the setting's file.
std::string filePathOf(const std::string& name) {
    return os::nativePath(SettingHierarchyProcessor::buildFileName(name, settings::kFileExtension));
}

}  // namespace

namespace settings {

// Only the two characters that could make a key name more than one key are replaced, and the escape.
std::string keyNameOf(const std::string& settingName) {
    if (settingName.empty()) {
        return "%";  // an empty level would be no key at all
    }
    std::string result;
    for (const char c : settingName) {
        // Since each percent sign is escaped, a lone one can only stand for the empty name, and
        // two different names never give the same key. The name A\B% becomes A%5CB%25.
        if (c == '%') {
            result += "%25";
        } else if (c == '\\') {
            result += "%5C";
        } else {
            result += c;
        }
    }
    return result;
}

std::string settingNameOf(const std::string& keyName) {
    if (keyName == "%") {
        return {};
    }
    std::string result;
    for (std::size_t i = 0; i < keyName.size(); ++i) {
        // The added 2 and the loop's own step pass the three characters of an escape. What was
        // decoded is not looked at again, so %255C gives %5C and not a backslash. A percent sign
        // before anything else, lower-case %5c included, is kept.
        if (keyName.compare(i, 3, "%25") == 0) {
            result += '%';
            i += 2;
        } else if (keyName.compare(i, 3, "%5C") == 0) {
            result += '\\';
            i += 2;
        } else {
            result += keyName[i];
        }
    }
    return result;
}

std::string defectOf(const SettingHierarchy& hierarchy, const std::vector<std::string>& repeated) {
    if (hierarchy.contains({})) {
        return "a setting without a name";
    }
    // The map can hold a name only once, so repetitions have to come in separately from whoever
    // read the store.
    if (!repeated.empty()) {
        return repeated.front() + " is named more than once";
    }
    const auto root = hierarchy.find(kRootEntry);
    if (root == hierarchy.end() || !root->second.empty()) {
        return std::string(kRootEntry) + " is not at its top";
    }
    // Walked down from the root, so that a base that is missing or a loop is never followed.
    std::multimap<std::string, std::string> derived;
    // Turned round, from base to derived names, so that each step of the walk is a lookup and not
    // a search through the whole map.
    for (const auto& [name, base] : hierarchy) {
        derived.emplace(base, name);
    }
    std::set<std::string> reached{kRootEntry};
    for (std::vector<std::string> bases{kRootEntry}; !bases.empty();) {
        // Moved out before the pop, because the pushes below may reallocate the vector while the
        // name is still in use.
        const std::string base = std::move(bases.back());
        bases.pop_back();
        for (auto [it, end] = derived.equal_range(base); it != end; ++it) {
            // Only a name reached for the first time is queued, so each is expanded once and the
            // walk ends.
            if (reached.insert(it->second).second) {
                bases.push_back(it->second);
            }
        }
    }
    // With A on Base, B on A, and C and D on each other, the walk reaches Base, A and B, and C is
    // reported as the first one left in name order. A setting whose base is missing is left over
    // in the same way.
    for (const auto& entry : hierarchy) {
        if (!reached.contains(entry.first)) {
            return entry.first + " is not derived from " + kRootEntry;
        }
    }
    return {};
}

}  // namespace settings

std::string SettingHierarchyProcessor::buildFileName(const std::string& name, const std::string& extension) {
    std::vector<std::string> pieces;
    // Any such dot counts, not just one before a known extension: cam becomes cam.xml, but cam.v2
    // stays as it is.
    return split(name, ".", pieces) > 1 ? name : name + extension;
}

void SettingHierarchyProcessor::writeEntry(std::string& text, const SettingHierarchy& hierarchy,
                                           const std::string& name) {
    // The set lives for one call from outside, so every text starts with no name written.
    std::set<std::string> written;
    writeEntry(text, hierarchy, name, written);
}

void SettingHierarchyProcessor::writeEntry(std::string& text, const SettingHierarchy& hierarchy,
                                           const std::string& name, std::set<std::string>& written) {
    // A setting that is based on one of its own descendants is written once, where it is first reached.
    if (!written.insert(name).second) {
        return;
    }
    // The entry is written whether or not the map has a key of that name, so a map without the
    // root still gets a root entry around what is based on it.
    text +=
        std::string("<") + settings::kEntryTag + " " + settings::kNameAttribute + "=\"" + attributeText(name) + "\">\n";
    // The children go between the opening and the closing line, and this nesting is the only
    // record of the base. Settings that no chain of bases links to the starting name are left out
    // of the text.
    for (const auto& [child, base] : hierarchy) {
        if (base == name) {
            writeEntry(text, hierarchy, child, written);
        }
    }
    text += std::string("</") + settings::kEntryTag + ">\n";
}

void SettingHierarchyProcessor::query(const std::string& name, SettingHierarchy& result, std::uint32_t flags,
                                      std::uint32_t scope) {
    // Both are cleared before the store is chosen, so a query that throws on opening the file does
    // not leave the names of an earlier one behind.
    result.clear();
    m_repeated.clear();
    if (isNative(flags)) {
        SettingHierarchyProcessorImpl::query(name, result, m_log, flags, scope, m_repeated);
        return;
    }
    queryFile(name, result);
}

void SettingHierarchyProcessor::queryFile(const std::string& name, SettingHierarchy& result) {
    const CFilePtr file(filePathOf(name).c_str(), "r");
    // Of the failures handled here only this one throws. After an XML error, or when the parser
    // cannot be created, the caller receives what the parser has gathered; defectOf can tell
    // whether that makes a full tree.
    if (file.get() == nullptr) {
        throw ECantAccessData(name);
    }
    SettingHierarchyXMLParser parser(m_log);
    if (parser.create()) {
        bool parsed = true;
        while (parsed && std::feof(file.get()) == 0) {
            // The file is read straight into the parser's own memory, so the buffer has to be
            // fetched anew for each block.
            void* buffer = parser.getBuffer(kReadBlockSize);
            if (buffer == nullptr) {
                break;
            }
            const std::size_t length = std::fread(buffer, 1, kReadBlockSize, file.get());
            parsed = parser.parseBuffer(static_cast<int>(length), length == 0);
            if (const int code = parser.getErrorCode(); code != 0 && m_log != nullptr) {
                m_log->writeError("%s(%d): ERROR!!! XML error: %d(%s).\n", "ox::SettingHierarchyProcessor::query",
                                  __LINE__, code, SettingHierarchyXMLParser::getErrorString(code));
            }
        }
    }
    result = parser.result();
    m_repeated = parser.repeated();
}

void SettingHierarchyProcessor::store(const std::string& name, const SettingHierarchy& hierarchy, std::uint32_t flags,
                                      std::uint32_t scope) {
    if (hierarchy.empty()) {
        return;
    }
    // The check for an empty map comes before this choice, so storing one leaves either store as
    // it was and does not clear it.
    if (isNative(flags)) {
        SettingHierarchyProcessorImpl::store(name, hierarchy, m_log, flags, scope);
        return;
    }
    storeFile(name, hierarchy);
}

void SettingHierarchyProcessor::storeFile(const std::string& name, const SettingHierarchy& hierarchy) {
    std::string table = std::string("<") + settings::kTableTag + ">\n";
    writeEntry(table, hierarchy, settings::kRootEntry);
    table += std::string("</") + settings::kTableTag + ">\n";

    const std::string fileName = buildFileName(name, settings::kFileExtension);
    // The whole file is held in memory, because the table goes into its middle and the text behind
    // it has to move.
    auto content = os::readFile(filePathOf(name));
    if (!content) {
        if (m_log != nullptr) {
            m_log->writeError("%s(%d): Cannot open file %s for reading.\n", "ox::SettingHierarchyProcessor::store",
                              __LINE__, fileName.c_str());
        }
        throw ECantAccessData(fileName);
    }
    // The table goes in front of the first list inside the outermost one.
    const std::size_t first = content->find(kListTag);
    if (first == std::string::npos) {
        return;
    }
    // Starting one character further on keeps the search from finding the outermost list again.
    // With fewer than two lists the function returns without an error and the file is not written.
    const std::size_t second = content->find(kListTag, first + 1);
    if (second == std::string::npos) {
        return;
    }
    // The table is added and not exchanged: one already in the file is neither looked for nor
    // removed.
    content->insert(second, table);
    // Written aside and renamed: a failed write leaves the file that the property library wrote.
    if (!os::replaceFile(filePathOf(name), *content)) {
        if (m_log != nullptr) {
            m_log->writeError("%s(%d): Cannot open file %s for writeing.\n", "ox::SettingHierarchyProcessor::store",
                              __LINE__, fileName.c_str());
        }
        throw ECantAccessData(fileName);
    }
}

bool SettingHierarchyProcessor::deleteHierarchy(const std::string& name, std::uint32_t flags, std::uint32_t scope) {
    if (isNative(flags)) {
        return SettingHierarchyProcessorImpl::deleteHierarchy(name, m_log, flags, scope);
    }
    // For a setting kept in a file nothing is touched; the caller sees false, and the warning
    // appears only if there is a log.
    if (m_log != nullptr) {
        m_log->writeWarning("%s(%d): Right now only native setting hierarchies can be deleted. Operation skipped\n",
                            "ox::SettingHierarchyProcessor::deleteHierarchy", __LINE__);
    }
    return false;
}

}  // namespace ox
