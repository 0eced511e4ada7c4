// The leveled log writer. A level function does nothing, not even format, unless its level's bit is
// set in the level mask; otherwise it writes one entry to each enabled output: standard output, the
// debug output and a log file in XML, text or the module's own format. A writer configures itself
// from the debug-flags file in the Logs folder by its name. Any thread may log through any writer;
// the entries of all writers of all processes follow each other whole.
//
// Formats are printf's, where "%Iu" and "%Id" take a size_t. Messages begin with "%s: " and the
// logging function's name, end with "\n", and never contain the characters of getInvalidLogChars().
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ox {

class LogMsgWriter {
public:
    // The bit of a level in the mask is 1 << level.
    enum Level : unsigned {
        llDebug = 0,
        llInformation = 1,
        llWarning = 2,
        llError = 3,
        llFatalError = 4,
        llImportantInformation = 5,
        llLevel6 = 6,
        llAlways = 31,
    };
    static constexpr uint32_t levelBit(unsigned level) { return 1u << level; }

    enum Output : uint32_t { outStandard = 0x1, outDebug = 0x2, outFile = 0x4 };
    enum FileFormat : unsigned { ffXml = 0, ffText = 1, ffOxLog = 2 };

    static constexpr const char* kDefaultDebugFile = "oxDebugFlags.oxd";
    static constexpr const char* kLogFileListName = "files.oxloglist";
    static constexpr const char* kOutputLockName = "oxStdOutWriteLock";

    // Reads the debug-flags file of that name in the Logs folder; a null name configures nothing.
    LogMsgWriter(const char* name, const char* debugFileName);
    LogMsgWriter(const LogMsgWriter&) = delete;
    LogMsgWriter& operator=(const LogMsgWriter&) = delete;
    ~LogMsgWriter();

    template <class... Args>
    void writeDebug(const char* format, Args... arguments) {
        writeAt(llDebug, format, arguments...);
    }
    template <class... Args>
    void writeInformation(const char* format, Args... arguments) {
        writeAt(llInformation, format, arguments...);
    }
    template <class... Args>
    void writeWarning(const char* format, Args... arguments) {
        writeAt(llWarning, format, arguments...);
    }
    template <class... Args>
    void writeError(const char* format, Args... arguments) {
        writeAt(llError, format, arguments...);
    }
    template <class... Args>
    void writeFatalError(const char* format, Args... arguments) {
        writeAt(llFatalError, format, arguments...);
    }
    template <class... Args>
    void writeImportantInformation(const char* format, Args... arguments) {
        writeAt(llImportantInformation, format, arguments...);
    }
    template <class... Args>
    void writeLevel6(const char* format, Args... arguments) {
        writeAt(llLevel6, format, arguments...);
    }
    template <class... Args>
    void writeAlways(const char* format, Args... arguments) {
        writeAt(llAlways, format, arguments...);
    }

    // The arguments are evaluated, but nothing is formatted unless the level is enabled.
    template <class... Args>
    void writeAt(unsigned level, const char* format, Args... arguments) {
        if (isEnabled(level)) {
            writeFormatted(level, format, arguments...);
        }
    }

    bool isEnabled(unsigned level) const { return (getLevelMask() & levelBit(level)) != 0; }

    // Formats and emits one entry whatever the mask says.
    void writeMessage(unsigned level, const char* format, va_list arguments);
    void writeFormatted(unsigned level, const char* format, ...);

    // Whether the debug-flags file configures a writer of that name. Reports nothing.
    static bool checkDebugFile(const char* loggerName, const char* debugFileName);

    const std::string& getLogFileName() const;
    void processDebugData(const char* name, const char* debugFileName);
    // The format argument selects how the file is opened; entries keep the writer's own format. A file
    // that another writer of any process holds is never cleared.
    void setOutputToFile(const char* fileName, const char* stylesheet, unsigned fileFormat, bool clearFile);
    // Puts the Logs folder in place of "STDLOGDIR" and appends the format's extension when missing.
    static std::string expandFileName(const std::string& logsDirectory, const std::string& fileName,
                                      unsigned fileFormat);
    static std::string fileExtension(unsigned fileFormat);
    // Where the flags file, the log-file list and most log files are; no trailing separator. Empty when
    // the folder cannot be found: the writer then reads no flags file and keeps no list.
    static std::string logsDirectory();
    // Sorts the names and removes duplicates in place. Writes nothing without a folder.
    void writeLogFileList(const std::string& logsDirectory, std::vector<std::string>& fileNames,
                          bool onlyExistingFiles);
    void logCurrentConfiguration();

    static const char* getInvalidLogChars() { return "\">&"; }
    static void removeInvalidLogChars(std::string& text, char replacement);
    static std::string replaceInvalidLogChars(const std::string& text, char replacement);

    // Callers that would build an expensive message test their level's bit first.
    uint32_t getLevelMask() const { return m_levelMask.load(std::memory_order_relaxed); }
    void setLevelMask(uint32_t mask) { m_levelMask = mask | levelBit(llAlways); }
    uint32_t getOutputs() const { return m_outputs.load(std::memory_order_relaxed); }
    void disableOutputs(uint32_t bits) { m_outputs &= ~bits; }
    void enableDebugOutput() { m_outputs |= outDebug; }
    void enableStandardOutput() { m_outputs |= outStandard; }

private:
    struct Impl;

    void emitFileEntry(unsigned level, uint32_t tick, const char* text);
    void addToLogFileList(const std::string& logsDirectory);
    void openSharedLogFile(const char* stylesheet, unsigned fileFormat, bool clearFile);
    void reopenSharedLogFile(FILE* existing, const char* stylesheet, unsigned fileFormat);

    std::atomic<uint32_t> m_levelMask = levelBit(llAlways);
    std::atomic<uint32_t> m_outputs = outDebug;
    unsigned m_fileFormat = ffXml;
    uint32_t m_lastFileTick = 0;  // of this writer's last file entry; 0 before the first
    std::unique_ptr<Impl> m_impl;
};

// The module's writer, under the camera family's name. It lives from the module's load to its unload.
LogMsgWriter& globalLogWriter();

}  // namespace ox
