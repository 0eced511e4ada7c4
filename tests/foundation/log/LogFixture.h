// Writes debug-flags files into the Logs folder of the test's home and reads log files back.
#pragma once

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/LogMsgWriter.h"
#include "platform/os/Files.h"
#include "tests/support/UniqueName.h"

namespace ox::test {

class LogTest : public testing::Test {
protected:
    // A name of this test alone, for writers, flags files and log files.
    static std::string unique(const std::string& what) { return uniqueName(what); }

    static std::string logs() { return LogMsgWriter::logsDirectory(); }

    // Writes a flags file of that content and returns its name.
    static std::string writeFlags(const std::string& content) {
        const std::string name = unique("flags.oxd");
        os::createFolders(logs());
        std::ofstream(logs() + "/" + name) << content;
        return name;
    }

    static std::string writerElement(const std::string& writer, const std::string& attributes) {
        return "<DebugWriterList><DebugWriter name=\"" + writer + "\" " + attributes + "/></DebugWriterList>";
    }

    static std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    }

    static size_t count(const std::string& text, const std::string& part) {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            ++found;
        }
        return found;
    }
};

}  // namespace ox::test
