/*
 * Turns printf-style messages into entries and hands each to the debug output, the log file and
 * standard output, as the output mask asks. The constructor makes the output lock, then reads the
 * flags file, which sets levels, outputs and format and opens the log file. writeMessage formats
 * under the writer lock and emits under the output lock; emitFileEntry adds the file lock, and
 * this order must be kept. setOutputToFile switches files under the same locks: ffOxLog files are
 * appended plainly and entered in the log-file list, the others go through LogFilePtr, which
 * counts users.
 */
#include "foundation/LogMsgWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/AutoArrayPtr.h"
#include "foundation/DataDirectories.h"
#include "foundation/DebugFileParser.h"
#include "foundation/DebugPrintf.h"
#include "foundation/FilePtr.h"
#include "foundation/Format.h"
#include "foundation/LogFileListParser.h"
#include "foundation/LogFilePtr.h"
#include "foundation/Mutex.h"
#include "foundation/Platform.h"
#include "foundation/StringHelpers.h"
#include "platform/os/Files.h"

namespace ox {
namespace {

constexpr size_t kInitialTextBuffer = 256;
constexpr size_t kLineBuffer = 1024;
constexpr size_t kLogsDirectoryBuffer = 1024;
constexpr const char* kFamilyName = "oxKestrel";
constexpr std::string_view kLogDirectoryPlaceholder = "STDLOGDIR";
// Must stay the text that emitFileEntry puts before the tick, since reopenSharedLogFile finds the
// last entry by it.
constexpr std::string_view kTickAttribute = "ts=\"";

// The tick of the last entry of any writer of this process, under the output lock; 0 before the first.
uint32_t previousTick = 0;

// Formats into a buffer that stays with the caller, so that steady logging does not allocate.
const char* formatInto(AutoArrayPtr<char>& buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const char* text = formatToBuffer(buffer, format, arguments);
    va_end(arguments);
    return text;
}

// Lock names and listed names are made of file names without their folders' separators.
std::string withoutSeparators(std::string name) {
    replaceChars(name, "\\/", '#');
    return name;
}

// The last part after '/' or '\'.
std::string listedName(const std::string& path) {
    std::vector<std::string> pieces;
    split(path, "/\\", pieces);
    // A path that yields no pieces is returned as it came.
    return pieces.empty() ? path : pieces.back();
}

std::string maskText(uint32_t mask) {
    std::string text;
    bitsToString(text, &mask, " ", '1', '0', 8, true);
    return text;
}

void removeAll(std::string& text, std::string_view part) {
    if (part.empty()) {
        return;
    }
    // The search goes on from the cut, so copies that stand side by side all go. An empty part
    // would be found at the same place for ever, hence the test above.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

bool fileExists(const std::string& path) {
    // A file that exists but cannot be opened for reading counts as missing.
    return ::CFilePtr(path.c_str(), "r").get() != nullptr;
}

// A message stands inside an attribute of the element formats; its quotes and brackets must not end it.
void writeEscaped(std::FILE* file, const char* text) {
    for (const char* run = text;;) {
        // The stretch up to the next special character goes out in one piece, then its entity: a<b
        // is written as a, &lt; and b. The default case below can only be the quote, as strcspn
        // stops at nothing else. A '>' passes unchanged, which XML allows in an attribute value.
        const size_t plain = std::strcspn(run, "<&\"");
        std::fwrite(run, 1, plain, file);
        switch (run[plain]) {
            case '\0':
                return;
            case '<':
                std::fputs("&lt;", file);
                break;
            case '&':
                std::fputs("&amp;", file);
                break;
            default:
                std::fputs("&quot;", file);
                break;
        }
        run += plain + 1;
    }
}

}  // namespace

struct LogMsgWriter::Impl {
    // Null until setOutputToFile first names a file.
    std::unique_ptr<CMutex> fileLock;
    std::unique_ptr<CMutex> outputLock;
    std::unique_ptr<::CFilePtr> logFile;
    std::string logFileName;
    std::string name;
    AutoArrayPtr<char> text{kInitialTextBuffer};
    // Apart from the buffer above, because the debug entry is formatted from the text that one
    // holds.
    AutoArrayPtr<char> debugEntry{kInitialTextBuffer};
    uint32_t processId = getCurrentProcessId();
    // Worked out while Impl is built, before the constructor makes the mutex of that name; asked
    // any later, it would find this writer's own mutex.
    bool firstLogger = !mutexExists(kOutputLockName);
    // Keeps the threads of this process that share the writer apart, around its text buffer and its
    // file. Taken before the output lock, which comes before the file lock.
    std::recursive_mutex writerLock;

    // The lock of the file that is being replaced, while a new file name has its own.
    std::unique_ptr<CMutex> previousFileLock;

    // Opened before the old one closes; the last user of the old one appends its footer under its lock.
    void replaceLogFile(std::unique_ptr<::CFilePtr> file) {
        std::unique_ptr<::CFilePtr> old = std::exchange(logFile, std::move(file));
        if (old) {
            // Without a previous lock the name has not changed and the current lock guards the old
            // file too. setOutputToFile already holds the current lock then, so the mutex must let
            // one thread take it twice.
            const CScopedLock holding(previousFileLock ? *previousFileLock : *fileLock);
            old.reset();
        }
        // Only after the scoped lock above has let go of it.
        previousFileLock.reset();
    }
};

LogMsgWriter::LogMsgWriter(const char* name, const char* debugFileName) : m_impl(std::make_unique<Impl>()) {
    // Needed before the flags file is read: entries and the log-file list both take this lock.
    m_impl->outputLock = std::make_unique<CMutex>(false, kOutputLockName);
    if (name != nullptr) {
        m_impl->name = name;
    }
    processDebugData(name, debugFileName);
    logCurrentConfiguration();
}

LogMsgWriter::~LogMsgWriter() {
    // Comes before the file closes, so that the file can receive it too.
    writeInformation("%s: Process %d disconnected from logger %s.\n", "LogMsgWriter::~LogMsgWriter",
                     static_cast<int>(m_impl->processId), m_impl->name.c_str());
    const std::lock_guard writer(m_impl->writerLock);
    const CScopedLock output(*m_impl->outputLock);
    m_impl->replaceLogFile(nullptr);
}

void LogMsgWriter::writeFormatted(unsigned level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeMessage(level, format, arguments);
    va_end(arguments);
}

void LogMsgWriter::writeMessage(unsigned level, const char* format, va_list arguments) {
    // Spares the formatting when nothing would receive the entry.
    if (getOutputs() == 0) {
        return;
    }
    // Held from the formatting until the last output has read the text, since the threads that use
    // this writer share one buffer.
    const std::lock_guard writer(m_impl->writerLock);
    const char* text = formatToBuffer(m_impl->text, format, arguments);
    const CScopedLock output(*m_impl->outputLock);
    // Taken under the output lock, so that ticks follow the order in which entries are written.
    const uint32_t tick = GetSystemTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xfffffffb to 5 gives 10.
    const uint32_t delta = previousTick != 0 ? tick - previousTick : 0;
    // Read again, because another thread may have changed the outputs while this one waited for
    // the locks.
    const uint32_t outputs = getOutputs();
    const int processId = static_cast<int>(m_impl->processId);
    if ((outputs & outDebug) != 0) {
        OutputDebugStringA(formatInto(m_impl->debugEntry, "{%10u, %10u, %10d}: %s", tick, delta, processId, text));
    }
    if ((outputs & outFile) != 0) {
        emitFileEntry(level, tick, text);
    }
    if ((outputs & outStandard) != 0) {
        std::printf("{%10u, %10u, %10d}: %s", tick, delta, processId, text);
        std::fflush(stdout);
    }
    previousTick = tick;
}

void LogMsgWriter::emitFileEntry(unsigned level, uint32_t tick, const char* text) {
    // Counts from this writer's own last file entry, unlike the delta of the other outputs, which
    // any writer of the process moves on. After reopenSharedLogFile it counts from the last entry
    // found in the old file.
    const uint32_t fileDelta = m_lastFileTick != 0 ? tick - m_lastFileTick : 0;
    m_lastFileTick = tick;
    if (!m_impl->fileLock) {
        return;
    }
    const CScopedLock holding(*m_impl->fileLock);
    // The mask may ask for a file before one is open: processDebugData sets the bit first, and
    // setOutputToFile can log a warning about the list before it opens the file. Such entries skip
    // the file.
    std::FILE* file = m_impl->logFile ? m_impl->logFile->get() : nullptr;
    if (file == nullptr) {
        return;
    }
    const int processId = static_cast<int>(m_impl->processId);
    const int df = static_cast<int>(level);
    // Other processes append to the same file between two entries of this one.
    std::fseek(file, 0, SEEK_END);
    // The writer's own format decides here, not the one the file was opened with. Text entries
    // take the message unescaped; ffXml and ffOxLog share the element form.
    if (m_fileFormat == ffText) {
        std::fprintf(file, "ts=\"%10u\" td=\"%10u\" procId=\"%10d\" df=\"%2d\":", tick, fileDelta, processId, df);
        std::fputs(text, file);
    } else {
        std::fprintf(file, "<logmsg ts=\"%u\" td=\"%u\" procId=\"%d\" df=\"%d\" msg=\"", tick, fileDelta, processId,
                     df);
        writeEscaped(file, text);
        std::fputs("\" />\n", file);
    }
    // Flushed while the lock is held; left in the buffer, the entry could reach the file after a
    // later one of another process.
    std::fflush(file);
}

// Needs no writer and takes no lock. A missing folder, a missing file and a parser that cannot be
// created all answer false, just as an unknown name does.
bool LogMsgWriter::checkDebugFile(const char* loggerName, const char* debugFileName) {
    const std::string logs = logsDirectory();
    if (logs.empty()) {
        return false;
    }
    const ::CFilePtr file((logs + "/" + (debugFileName != nullptr ? debugFileName : "")).c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    CDebugFileParser parser(loggerName);
    if (!parser.create()) {
        return false;
    }
    parser.parseFile(file.get());
    return parser.found();
}

const std::string& LogMsgWriter::getLogFileName() const {
    return m_impl->logFileName;
}

std::string LogMsgWriter::logsDirectory() {
    char buffer[kLogsDirectoryBuffer] = {};
    const unsigned length = GetLogsDirectory(buffer, sizeof buffer);
    // No folder, or a path longer than the buffer, gives the empty string that callers take as "no
    // Logs folder".
    if (length == 0 || length > sizeof buffer) {
        return {};
    }
    return buffer;
}

void LogMsgWriter::processDebugData(const char* name, const char* debugFileName) {
    const std::string logs = logsDirectory();
    const std::string fileName = debugFileName != nullptr ? debugFileName : "";
    // Without a Logs folder there is no flags file, wherever else one of that name may be.
    const std::string path = logs.empty() ? fileName : logs + "/" + fileName;
    // Read whole first: a folder of that name, or a read that fails part way, is no flags file, and must not
    // silence the writer or empty the log-file list.
    const std::optional<std::string> content = logs.empty() ? std::nullopt : os::readFile(path);
    if (!content) {
        writeWarning("%s: WARNING!!! Debug file %s not found.\n", "LogMsgWriter::processDebugData", path.c_str());
        return;
    }
    CDebugFileParser parser(name);
    if (!parser.create()) {
        return;
    }
    // An XML error is reported but does not end the setup: the settings the parser holds by then
    // are still applied below.
    parser.parseText(*content, [&] {
        if (const int code = parser.getErrorCode(); code != 0) {
            writeAlways("%s: ERROR!!! XML error: %d(%s).\n", "LogMsgWriter::processDebugData", code,
                        CDebugFileParser::getErrorString(code));
        }
    });
    // Only the first writer starts the list afresh, from the flags file's own entries whose files
    // exist. The names get the .oxlog extension: "STDLOGDIR/a" is looked up as a.oxlog in the Logs
    // folder, and "a.xml" as "a.xml.oxlog".
    if (m_impl->firstLogger) {
        std::vector<std::string> files;
        for (const std::string& outputfile : parser.outputFiles()) {
            files.push_back(expandFileName(logs, outputfile, ffOxLog));
        }
        writeLogFileList(logs, files, true);
    }
    // These are set before the file is opened, because addToLogFileList expands names by
    // m_fileFormat. The file bit may thus be on too early; setOutputToFile clears it if the
    // opening fails.
    const CDebugFileParser::WriterSettings& settings = parser.settings();
    setLevelMask(settings.flags);
    m_outputs = settings.outputmask;
    m_fileFormat = settings.fileFormat;
    if ((settings.outputmask & outFile) != 0) {
        // The default name carries no folder, so ffText gives "defaultLog.txt" in the current
        // directory.
        const std::string fileName = !settings.outputfile.empty()
                                         ? expandFileName(logs, settings.outputfile, m_fileFormat)
                                         : "defaultLog" + fileExtension(m_fileFormat);
        setOutputToFile(fileName.c_str(), settings.stylesheet.c_str(), m_fileFormat, settings.clearFile);
    }
}

void LogMsgWriter::setOutputToFile(const char* fileName, const char* stylesheet, unsigned fileFormat, bool clearFile) {
    if (fileName == nullptr) {
        writeAlways("%s: ERROR!!! Invalid filename(null).\n", "LogMsgWriter::setOutputToFile");
        return;
    }
    // One order of the locks for every caller in every process: writer, output, file.
    const std::lock_guard writer(m_impl->writerLock);
    const CScopedLock output(*m_impl->outputLock);
    // Stays true when the name is unchanged, so that reopening the same file does not add it to
    // the list again.
    bool lockExisted = true;
    if (fileName != m_impl->logFileName) {
        const std::string lockName = withoutSeparators(fileName);
        // Must be asked before the mutex is made two steps below. If it exists, another writer
        // already uses the file, and a wish to clear it is dropped.
        lockExisted = mutexExists(lockName.c_str());
        if (clearFile) {
            clearFile = !lockExisted;
        }
        // The old lock is kept aside, because the old file is still open and replaceLogFile closes
        // it under that lock.
        m_impl->previousFileLock = std::exchange(m_impl->fileLock, std::make_unique<CMutex>(false, lockName.c_str()));
        m_impl->logFileName = fileName;
    }
    const std::string logs = logsDirectory();
    // The added separator keeps out folders that merely begin alike: with "/var/logs", a file in
    // "/var/logs2" does not match.
    if (!logs.empty() && m_impl->logFileName.starts_with(logs + "/")) {
        os::createFolders(logs);
    }
    {
        const CScopedLock holding(*m_impl->fileLock);
        // This format has no header or footer, so its users need no counting. The file joins the
        // list only when its mutex is new.
        if (fileFormat == ffOxLog) {
            if (!lockExisted && !logs.empty()) {
                addToLogFileList(logs);
            }
            m_impl->replaceLogFile(std::make_unique<::CFilePtr>(m_impl->logFileName.c_str(), clearFile ? "w" : "a"));
        } else {
            openSharedLogFile(stylesheet, fileFormat, clearFile);
        }
    }
    // Both branches leave a holder in logFile, so only the FILE inside it can be null.
    if (m_impl->logFile->get() == nullptr) {
        // The bit goes first, so the message below reaches the remaining outputs; if there are
        // none, it is dropped. That message takes the writer and output locks again while they are
        // held here.
        disableOutputs(outFile);
        writeAlways("%s: ERROR!!! Can't create file '%s'. Stopping file output\n", "LogMsgWriter::setOutputToFile",
                    m_impl->logFileName.c_str());
    } else {
        m_outputs |= outFile;
    }
}

void LogMsgWriter::addToLogFileList(const std::string& logs) {
    const std::string listPath = logs + "/" + kLogFileListName;
    std::vector<std::string> names;
    // A missing list is no reason to stop: a new one is written below with this file's name.
    if (const ::CFilePtr list(listPath.c_str(), "r"); list == nullptr) {
        writeWarning("%s: WARNING!!! log file list(%s) not found.\n", "LogMsgWriter::setOutputToFile",
                     listPath.c_str());
    } else {
        std::string content;
        char block[4096];
        while (const size_t count = std::fread(block, 1, sizeof block, list.get())) {
            content.append(block, count);
        }
        if (std::ferror(list.get()) != 0) {
            // Written anew from what could be read, the list would lose the names after it.
            writeWarning("%s: WARNING!!! log file list(%s) cannot be read, it is left as it was.\n",
                         "LogMsgWriter::setOutputToFile", listPath.c_str());
            return;
        }
        CLogFileListParser parser;
        if (parser.create()) {
            parser.parseText(content, [&] {
                if (const int code = parser.getErrorCode(); code != 0) {
                    writeAlways("%s: ERROR!!! XML error: %d(%s).\n", "LogMsgWriter::setOutputToFile", code,
                                CLogFileListParser::getErrorString(code));
                }
            });
            names = parser.names();
        }
    }
    // The extension follows the writer's own format: with ffText "cam" becomes "cam.txt", which
    // fails the test for .oxlog and stays out of the list.
    const std::string expanded = expandFileName(logs, m_impl->logFileName, m_fileFormat);
    if (std::ranges::find(names, expanded) == names.end() && endsWith(expanded, fileExtension(ffOxLog))) {
        names.push_back(expanded);
    }
    // Files are not tested for existence here, because this one is opened only after this call and
    // a new one would be left out.
    writeLogFileList(logs, names, false);
}

void LogMsgWriter::openSharedLogFile(const char* stylesheet, unsigned fileFormat, bool clearFile) {
    const char* name = m_impl->logFileName.c_str();
    const bool isXml = fileFormat == ffXml;
    // Old content is rewritten only if nobody holds the file. While someone does, its header is in
    // place and its footer is still to come, so appending is enough.
    if (!clearFile && !LogFilePtr::isInUse(name)) {
        if (const ::CFilePtr existing(name, "r"); existing.get() != nullptr) {
            reopenSharedLogFile(existing.get(), stylesheet, fileFormat);
            return;
        }
    }
    // Reached for a file to clear, one in use or one that cannot be read. LogFilePtr writes the
    // header only if this is the first user.
    m_impl->replaceLogFile(std::make_unique<LogFilePtr>(name, clearFile ? "w" : "a", stylesheet, isXml, nullptr));
}

// Rewrites a file that nobody else holds with one fresh header above its old entries, and continues
// its ticks.
void LogMsgWriter::reopenSharedLogFile(std::FILE* existing, const char* stylesheet, unsigned fileFormat) {
    const char* name = m_impl->logFileName.c_str();
    std::string content;
    char line[kLineBuffer];
    // A line longer than the buffer arrives in several pieces, which join up again unchanged.
    while (std::fgets(line, sizeof line, existing) != nullptr) {
        content += line;
    }
    if (std::ferror(existing) != 0) {
        // A rewrite would drop what could not be read: the file stays as it is, and file output stops.
        m_impl->replaceLogFile(std::make_unique<::CFilePtr>(nullptr));
        return;
    }
    const bool isXml = fileFormat == ffXml;
    // Earlier sessions each left a header and a footer. Both go, so that the new header stands
    // first and the last user's footer ends the file.
    if (isXml) {
        removeAll(content, LogFilePtr::xmlHeader(name, stylesheet));
        removeAll(content, LogFilePtr::xmlFooter());
    }
    // Empty content is passed as null, which makes LogFilePtr open with a plain "w" and write just
    // the header.
    m_impl->replaceLogFile(
        std::make_unique<LogFilePtr>(name, "w", stylesheet, isXml, content.empty() ? nullptr : content.c_str()));
    // Takes the number between the last ts=" and the quote and blank after it. If the file ends
    // with ts="1234" and the next entry comes at tick 1300, its td is 66. atoi skips the blanks
    // that pad the number in text entries.
    if (const size_t at = content.rfind(kTickAttribute); at != std::string::npos) {
        const size_t start = at + kTickAttribute.size();
        const size_t end = content.find("\" ", start);
        m_lastFileTick = static_cast<uint32_t>(std::atoi(content.substr(start, end - start).c_str()));
    }
}

// With the folder "/var/logs" and ffText, "STDLOGDIR/cam" becomes "/var/logs/cam.txt". Only the
// first placeholder is replaced, and another extension is kept: "cam.log" becomes "cam.log.txt".
std::string LogMsgWriter::expandFileName(const std::string& logsDirectory, const std::string& fileName,
                                         unsigned fileFormat) {
    std::string expanded = fileName;
    if (const size_t at = expanded.find(kLogDirectoryPlaceholder); at != std::string::npos) {
        expanded.replace(at, kLogDirectoryPlaceholder.size(), logsDirectory);
    }
    const std::string extension = fileExtension(fileFormat);
    if (!expanded.ends_with(extension)) {
        expanded += extension;
    }
    return expanded;
}

std::string LogMsgWriter::fileExtension(unsigned fileFormat) {
    switch (fileFormat) {
        case ffText:
            return ".txt";
        case ffOxLog:
            return ".oxlog";
        // Any value besides the two above is named as XML.
        default:
            return ".xml";
    }
}

void LogMsgWriter::writeLogFileList(const std::string& logsDirectory, std::vector<std::string>& fileNames,
                                    bool onlyExistingFiles) {
    if (logsDirectory.empty()) {
        return;  // the list lives in the Logs folder and nowhere else
    }
    const std::string path = logsDirectory + "/" + kLogFileListName;
    // Keeps writers of other processes from replacing the list at the same time. Callers from
    // setOutputToFile already hold this lock.
    const CScopedLock output(*m_impl->outputLock);
    os::createFolders(logsDirectory);
    std::string list = "<logfiles>\n";
    sortUnique(fileNames);
    for (const std::string& name : fileNames) {
        // The test needs the full path, while the list takes just its last part:
        // "/var/logs/a.oxlog" is listed as "a.oxlog". If no file passes, an empty list still
        // replaces the old one.
        if (onlyExistingFiles && !fileExists(name)) {
            continue;
        }
        list += "  <logfile name=\"" + listedName(name) + "\" />\n";
    }
    list += "</logfiles>";
    // Put in place whole: a list that cannot be written keeps the one before, as a list that cannot be created
    // is not written, silently.
    os::replaceFile(path, list);
}

void LogMsgWriter::logCurrentConfiguration() {
    writeInformation("%s: Process %d connected to logger %s.\n", "LogMsgWriter::logCurrentConfiguration",
                     static_cast<int>(m_impl->processId), m_impl->name.c_str());
    const uint32_t outputs = getOutputs();
    std::string outputText;
    // Puts the separator before each part but the first, giving for example "standard out,
    // file(cam.xml)".
    const auto add = [&](const char* part) {
        if (!outputText.empty()) {
            outputText += ", ";
        }
        outputText += part;
    };
    if ((outputs & outStandard) != 0) {
        add("standard out");
    }
    if ((outputs & outDebug) != 0) {
        add("system debug output");
    }
    if ((outputs & outFile) != 0) {
        add("file");
        // Messages must not hold the characters of getInvalidLogChars, but a file name may:
        // "a&b.xml" is shown as "a#b.xml".
        if (const std::string name = replaceInvalidLogChars(m_impl->logFileName, '#'); !name.empty()) {
            outputText += "(" + name + ")";
        }
    }
    writeAlways("%s: output set to %s, bitmask set to %s.\n", "LogMsgWriter::logCurrentConfiguration",
                outputText.c_str(), maskText(getLevelMask()).c_str());
}

// Replaces each such character in place, so the length stays the same. '<' is not in the set and
// stays.
void LogMsgWriter::removeInvalidLogChars(std::string& text, char replacement) {
    const std::string_view invalid = getInvalidLogChars();
    std::ranges::replace_if(
        text, [&](char c) { return invalid.find(c) != std::string_view::npos; }, replacement);
}

std::string LogMsgWriter::replaceInvalidLogChars(const std::string& text, char replacement) {
    std::string copy = text;
    removeInvalidLogChars(copy, replacement);
    return copy;
}

LogMsgWriter& globalLogWriter() {
    // Built on the first call, so a static initialiser elsewhere that logs before loadedWriter is
    // set still gets a finished writer.
    static LogMsgWriter writer(kFamilyName, LogMsgWriter::kDefaultDebugFile);
    return writer;
}

namespace {

// Configured at load, not at the first entry.
[[maybe_unused]] LogMsgWriter& loadedWriter = globalLogWriter();

}  // namespace

}  // namespace ox
