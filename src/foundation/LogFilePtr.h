// A log file of the XML or text format that several writers, in any processes, may hold at once. A
// named semaphore counts its users: the first writes the XML header, the last the XML footer. The
// holder serialises its writes with the file's lock (LogMsgWriter).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/FilePtr.h"

namespace ox {
class CSemaphore;
}

class LogFilePtr : public CFilePtr {
public:
    static constexpr const char* kXmlFooter = "</oxSPHERE_captureLogFile>";

    // Opens the file with the mode as fopen does; null initial content writes none. Mode "w" with initial
    // content rewrites the file aside and puts it in place whole, so that a rewrite that fails part way
    // leaves the file as it was and this one holds none.
    LogFilePtr(const char* fileName, const char* mode, const char* stylesheet, bool isXml, const char* initialContent);
    LogFilePtr(const LogFilePtr&) = delete;
    LogFilePtr& operator=(const LogFilePtr&) = delete;
    // The last user appends the XML footer. Call it under the file's lock.
    ~LogFilePtr() override;

    // Whether another user holds the file of that name.
    static bool isInUse(const char* fileName);

    // A stylesheet that is null or "none" writes no stylesheet instruction.
    static std::string xmlHeader(const char* fileName, const char* stylesheet);
    static const char* xmlFooter() { return kXmlFooter; }
    static std::string semaphoreName(const char* fileName);

private:
    void open(const char* fileName, const char* initialContent, const char* stylesheet, bool rewrite);

    std::unique_ptr<ox::CSemaphore> m_users;
    bool m_isXml;
};
