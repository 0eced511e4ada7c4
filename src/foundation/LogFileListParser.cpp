/*
 * Gathers the name attribute of each logfile element in document order; the logfiles root passes
 * silently, an unknown tag is only reported, and a logfile without a name adds nothing.
 */
#include "foundation/LogFileListParser.h"

#include <cstring>

#include "foundation/DebugPrintf.h"

void CLogFileListParser::OnStartElement(const char* name, const char** attributes) {
    if (std::strcmp(name, "logfiles") == 0) {
        return;
    }
    if (std::strcmp(name, "logfile") != 0) {
        ox::DebugPrintf("CLogFileListParser::OnStartElement: Unrecognized XML tag: %s\n", name);
        return;
    }
    const char* fileName = nullptr;
    // Names and values alternate, ended by a null.
    for (; attributes[0] != nullptr && attributes[1] != nullptr; attributes += 2) {
        if (std::strcmp(attributes[0], "name") == 0) {
            fileName = attributes[1];
        }
    }
    if (fileName != nullptr) {
        m_names.emplace_back(fileName);
    }
}
