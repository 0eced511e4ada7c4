/*
 * Opens a log file that several writers may hold and decides, by counting them, who writes the XML
 * header and footer. The constructor opens the file unless it is to be rewritten, then open takes
 * this user's count and writes the header and the initial content; the destructor gives the count
 * back and may add the footer. Counting and writing are separate steps, so callers hold the file's
 * lock around construction, destruction and isInUse.
 */
#include "foundation/LogFilePtr.h"

#include <cstring>
#include <string>

#include "foundation/Semaphore.h"
#include "foundation/StringHelpers.h"
#include "platform/os/Files.h"

namespace {

// The semaphore starts full; each user takes one count.
constexpr uint32_t kAllCounts = 0x7fffffff;
// What is left while exactly one user holds a count: 0x7ffffffe of 0x7fffffff.
constexpr int32_t kCountOfOneUser = kAllCounts - 1;

// The same in every process that shares log files.
constexpr const char* kUserSemaphoreSuffix = "3f6c1e02-9b7d-4a58-b2e4-7d15c0a9e861";

std::unique_ptr<ox::CSemaphore> userSemaphore(const char* fileName) {
    return std::make_unique<ox::CSemaphore>(kAllCounts, kAllCounts, LogFilePtr::semaphoreName(fileName).c_str());
}

}  // namespace

LogFilePtr::LogFilePtr(const char* fileName, const char* mode, const char* stylesheet, bool isXml,
                       const char* initialContent)
    : CFilePtr(nullptr), m_isXml(isXml) {
    // Opening with "w" here would empty the file before its new copy is ready.
    const bool rewrite = initialContent != nullptr && std::strcmp(mode, "w") == 0;
    if (!rewrite) {
        m_file = std::fopen(fileName, mode);
    }
    open(fileName, initialContent, stylesheet, rewrite);
}

void LogFilePtr::open(const char* fileName, const char* initialContent, const char* stylesheet, bool rewrite) {
    m_users = userSemaphore(fileName);
    int32_t previous = 0;
    // The count is read through release: take one, give it back to learn what was left, take it
    // again to keep it. The first user reads 0x7ffffffe, the second 0x7ffffffd.
    m_users->wait(0);
    m_users->release(1, &previous);
    m_users->wait(0);
    const std::string header = previous == kCountOfOneUser && m_isXml ? xmlHeader(fileName, stylesheet) : "";
    if (rewrite) {
        // The earlier entries stay in the file until their new copy is whole.
        if (ox::os::replaceFile(fileName, header + initialContent)) {
            m_file = std::fopen(fileName, "a");
        }
        return;
    }
    if (m_file == nullptr) {
        return;
    }
    std::fputs(header.c_str(), m_file);
    if (initialContent != nullptr) {
        std::fputs(initialContent, m_file);
    }
    std::fflush(m_file);
}

LogFilePtr::~LogFilePtr() {
    int32_t previous = 0;
    m_users->release(1, &previous);
    if (m_file != nullptr && previous == kCountOfOneUser && m_isXml) {
        // Other writers may have appended since this one's last entry.
        std::fseek(m_file, 0, SEEK_END);
        std::fputs(kXmlFooter, m_file);
    }
}

bool LogFilePtr::isInUse(const char* fileName) {
    const auto users = userSemaphore(fileName);
    int32_t previous = 0;
    // A probing count, given back at once. A LogFilePtr of this same process counts as another
    // user too.
    users->wait(0);
    users->release(1, &previous);
    return previous != kCountOfOneUser;
}

// LogMsgWriter removes old headers by searching for this exact text, so equal arguments must give
// equal text.
std::string LogFilePtr::xmlHeader(const char* fileName, const char* stylesheet) {
    std::string header = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
    if (stylesheet != nullptr && std::strcmp(stylesheet, "none") != 0) {
        header += "<?xml-stylesheet href=\"";
        header += stylesheet;
        header += "\" type=\"text/xsl\"?>\n";
    }
    header += "<oxSPHERE_captureLogFile name=\"";
    if (fileName != nullptr) {
        header += fileName;
    }
    header += "\">\n";
    return header;
}

std::string LogFilePtr::semaphoreName(const char* fileName) {
    std::string name = fileName != nullptr ? fileName : "";
    ox::replaceChars(name, "\\/", '#');
    // The suffix keeps this name apart from the file's mutex, which LogMsgWriter names by the same
    // replacement alone: "/logs/a.xml" gives "#logs#a.xml" there.
    return name + kUserSemaphoreSuffix;
}
