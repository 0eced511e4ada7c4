// Reads the list of the log files of the module's own format.
#pragma once

#include <string>
#include <vector>

#include "foundation/ExpatImpl.h"

class CLogFileListParser : public CExpatImpl<CLogFileListParser> {
public:
    void onPostCreate() { enableStartElementHandler(); }
    void OnStartElement(const char* name, const char** attributes) override;

    // In file order.
    const std::vector<std::string>& names() const { return m_names; }

private:
    std::vector<std::string> m_names;
};
