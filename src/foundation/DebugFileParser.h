// Reads the debug-flags file, which tells each log writer by its name its level mask, outputs and
// log file. It also collects the log files of the module's own format that any writer names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ExpatImpl.h"

class CDebugFileParser : public CExpatImpl<CDebugFileParser> {
public:
    static constexpr const char* kDefaultStylesheet = "oxSPHERE_captureLogFile.xsl";

    // Of the writer that the file configures; a writer that no element names is silent.
    struct WriterSettings {
        std::string outputfile;
        std::string stylesheet = kDefaultStylesheet;
        uint32_t fileFormat = 0;
        uint32_t flags = 0;
        uint32_t outputmask = 0;
        bool clearFile = false;
    };

    explicit CDebugFileParser(const char* loggerName) : m_loggerName(loggerName != nullptr ? loggerName : "") {}

    void onPostCreate() { enableStartElementHandler(); }
    void OnStartElement(const char* name, const char** attributes) override;

    // Whether an element named this writer.
    bool found() const { return m_found; }
    const WriterSettings& settings() const { return m_settings; }
    // Unexpanded, in file order, of all writers.
    const std::vector<std::string>& outputFiles() const { return m_outputFiles; }

private:
    bool m_found = false;
    std::string m_loggerName;
    WriterSettings m_settings;
    std::vector<std::string> m_outputFiles;
};
