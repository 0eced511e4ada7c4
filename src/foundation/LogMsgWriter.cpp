#include "foundation/LogMsgWriter.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Mutex.h"
#include "platform/os/Clock.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Process.h"

namespace ox {
namespace {

constexpr size_t kInitialTextBuffer = 256;

// The tick of the last entry of any writer of this process, under the output lock; 0 before the first.
uint32_t previousTick = 0;

// "%Iu" and "%Id" take a size_t.
std::string translateSizeConversions(const char* format) {
    std::string translated(format);
    for (size_t at = translated.find("%I"); at != std::string::npos; at = translated.find("%I", at + 2)) {
        if (at + 2 < translated.size() && (translated[at + 2] == 'u' || translated[at + 2] == 'd')) {
            translated[at + 1] = 'z';
        }
    }
    return translated;
}

// Formats into the buffer, doubling it until the text fits.
const char* formatInto(std::vector<char>& buffer, const char* format, va_list arguments) {
    const std::string translated = translateSizeConversions(format);
    for (;;) {
        va_list copy;
        va_copy(copy, arguments);
        const int length = std::vsnprintf(buffer.data(), buffer.size(), translated.c_str(), copy);
        va_end(copy);
        if (length < 0 || static_cast<size_t>(length) < buffer.size()) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.back() = '\0';
    return buffer.data();
}

std::string format(const char* format, ...) {
    std::vector<char> buffer(kInitialTextBuffer);
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatInto(buffer, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace

struct LogMsgWriter::Impl {
    std::unique_ptr<CMutex> fileLock;
    std::unique_ptr<CMutex> outputLock;
    std::string logFileName;
    std::string name;
    std::mutex textGuard;  // the text buffer is the writer's, and several threads may log through it
    std::vector<char> text = std::vector<char>(kInitialTextBuffer);
    uint32_t processId = os::processId();
    bool firstLogger = !mutexExists(kOutputLockName);
};

LogMsgWriter::LogMsgWriter(const char* name, const char* debugFileName) : m_impl(std::make_unique<Impl>()) {
    m_impl->outputLock = std::make_unique<CMutex>(false, kOutputLockName);
    if (name != nullptr) {
        m_impl->name = name;
    }
    processDebugData(name, debugFileName);
    logCurrentConfiguration();
}

LogMsgWriter::~LogMsgWriter() {
    writeInformation("%s: Process %d disconnected from logger %s.\n", "LogMsgWriter::~LogMsgWriter",
                     static_cast<int>(m_impl->processId), m_impl->name.c_str());
}

void LogMsgWriter::writeMessage(unsigned level, const char* format, va_list arguments) {
    if (getOutputs() == 0) {
        return;
    }
    const std::lock_guard formatting(m_impl->textGuard);
    const char* text = formatInto(m_impl->text, format, arguments);
    const CScopedLock output(*m_impl->outputLock);
    const uint32_t tick = os::tickCount();
    const uint32_t delta = previousTick != 0 ? tick - previousTick : 0;
    const uint32_t outputs = getOutputs();
    if ((outputs & outDebug) != 0) {
        os::debugOutput(ox::format("{%10u, %10u, %10d}: %s", tick, delta, static_cast<int>(m_impl->processId), text));
    }
    if ((outputs & outFile) != 0) {
        emitFileEntry(level, tick, text);
    }
    if ((outputs & outStandard) != 0) {
        std::printf("{%10u, %10u, %10d}: %s", tick, delta, static_cast<int>(m_impl->processId), text);
        std::fflush(stdout);
    }
    previousTick = tick;
}

void LogMsgWriter::writeFormatted(unsigned level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeMessage(level, format, arguments);
    va_end(arguments);
}

void LogMsgWriter::emitFileEntry(unsigned, uint32_t, const char*) {}

bool LogMsgWriter::checkDebugFile(const char*, const char*) {
    return false;
}

const std::string& LogMsgWriter::getLogFileName() const {
    return m_impl->logFileName;
}

void LogMsgWriter::processDebugData(const char*, const char*) {}

void LogMsgWriter::setOutputToFile(const char*, const char*, unsigned, bool) {}

std::string LogMsgWriter::expandFileName(const std::string& logsDirectory, const std::string& fileName,
                                         unsigned fileFormat) {
    std::string expanded = fileName;
    constexpr std::string_view kPlaceholder = "STDLOGDIR";
    if (const size_t at = expanded.find(kPlaceholder); at != std::string::npos) {
        expanded.replace(at, kPlaceholder.size(), logsDirectory);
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
        default:
            return ".xml";
    }
}

void LogMsgWriter::writeLogFileList(const std::string&, std::vector<std::string>&, bool) {}

void LogMsgWriter::logCurrentConfiguration() {
    writeInformation("%s: Process %d connected to logger %s.\n", "LogMsgWriter::logCurrentConfiguration",
                     static_cast<int>(m_impl->processId), m_impl->name.c_str());
}

void LogMsgWriter::removeInvalidLogChars(std::string& text, char replacement) {
    const std::string_view invalid = getInvalidLogChars();
    for (char& c : text) {
        if (invalid.find(c) != std::string_view::npos) {
            c = replacement;
        }
    }
}

std::string LogMsgWriter::replaceInvalidLogChars(const std::string& text, char replacement) {
    std::string copy = text;
    removeInvalidLogChars(copy, replacement);
    return copy;
}

LogMsgWriter& globalLogWriter() {
    static LogMsgWriter writer("oxKestrel", LogMsgWriter::kDefaultDebugFile);
    return writer;
}

namespace {

// Configured at load, not at the first entry.
[[maybe_unused]] LogMsgWriter& loadedWriter = globalLogWriter();

}  // namespace

}  // namespace ox
