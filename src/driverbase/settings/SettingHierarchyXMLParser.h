// Reads the hierarchy table of a setting's XML file; everything else in the file passes by. One parser
// reads one file, on one thread.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "driverbase/settings/SettingHierarchy.h"
#include "foundation/ExpatImpl.h"

namespace ox {

class SettingHierarchyXMLParser : public CExpatImpl<SettingHierarchyXMLParser> {
public:
    enum TagType : int { ttOther = 0, ttHierarchyTable = 1, ttHierarchyEntry = 2 };

    explicit SettingHierarchyXMLParser(LogMsgWriter* log) : m_log(log) {}

    void OnStartElement(const char* tag, const char** attributes) override;
    void OnEndElement(const char* tag) override;

    static int tagType(const char* tag);
    // Entries count wherever they stand; a repeated name keeps its first parent.
    const SettingHierarchy& result() const { return m_result; }
    // The names met again after their first entry, as often as they were.
    const std::vector<std::string>& repeated() const { return m_repeated; }

    void onPostCreate() {
        enableStartElementHandler();
        enableEndElementHandler();
    }

private:
    bool m_isTableOpen = false;
    bool m_isTableClosed = false;
    std::deque<std::string> m_openEntries;  // innermost last
    std::vector<bool> m_entryIsNamed;       // of every entry still open, named or not
    SettingHierarchy m_result;
    std::vector<std::string> m_repeated;
    LogMsgWriter* m_log;
};

}  // namespace ox
