#include "driverbase/settings/SettingHierarchyXMLParser.h"

#include <cstring>
#include <map>

#include "foundation/LogMsgWriter.h"

namespace ox {

int SettingHierarchyXMLParser::tagType(const char* tag) {
    if (std::strcmp(tag, settings::kTableTag) == 0) {
        return ttHierarchyTable;
    }
    if (std::strcmp(tag, settings::kEntryTag) == 0) {
        return ttHierarchyEntry;
    }
    return ttOther;
}

void SettingHierarchyXMLParser::OnStartElement(const char* tag, const char** attributes) {
    switch (tagType(tag)) {
        case ttHierarchyTable:
            if (!m_isTableOpen) {
                m_isTableOpen = true;
            } else if (m_log != nullptr) {
                m_log->writeError(m_isTableClosed ? "%s(%d): ERROR!!! more than one hierarchy tables detected.\n"
                                                  : "%s(%d): ERROR!!! Nested hierarchy table detected.\n",
                                  "ox::SettingHierarchyXMLParser::OnStartElement", __LINE__);
            }
            return;
        case ttHierarchyEntry: {
            std::map<std::string, std::string> attributeMap;
            for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
                attributeMap.emplace(attribute[0], attribute[1]);
            }
            const auto name = attributeMap.find(settings::kNameAttribute);
            if (name == attributeMap.end()) {
                if (m_log != nullptr) {
                    m_log->writeError("%s(%d): ERROR: %s element without a name attribute detected.\n",
                                      "ox::SettingHierarchyXMLParser::OnStartElement", __LINE__, tag);
                }
                m_entryIsNamed.push_back(false);
                return;
            }
            if (!m_result.emplace(name->second, m_openEntries.empty() ? std::string() : m_openEntries.back()).second) {
                m_repeated.push_back(name->second);
            }
            m_openEntries.push_back(name->second);
            m_entryIsNamed.push_back(true);
            return;
        }
        default:
            return;
    }
}

void SettingHierarchyXMLParser::OnEndElement(const char* tag) {
    switch (tagType(tag)) {
        case ttHierarchyTable:
            m_isTableClosed = true;
            return;
        case ttHierarchyEntry:
            if (!m_entryIsNamed.empty()) {
                if (m_entryIsNamed.back() && !m_openEntries.empty()) {
                    m_openEntries.pop_back();
                }
                m_entryIsNamed.pop_back();
            }
            return;
        default:
            return;
    }
}

}  // namespace ox
