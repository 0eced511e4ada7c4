/*
 * Picks one logger's settings out of an XML list of debug writers, one start tag at a time. Each
 * writer element may contribute its file to the list of oxlog outputs; only the one whose name
 * matches the logger's, ignoring case, also fills the settings.
 */
#include "foundation/DebugFileParser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

#include "foundation/DebugPrintf.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/StringHelpers.h"

namespace {

using Attributes = std::map<std::string, std::string, std::less<>>;

// Reads name and value pairs up to the first null pointer; a repeated name keeps its last value.
Attributes toMap(const char** attributes) {
    Attributes map;
    for (; attributes != nullptr && attributes[0] != nullptr && attributes[1] != nullptr; attributes += 2) {
        map[attributes[0]] = attributes[1];
    }
    return map;
}

// The pointer refers into the map and is valid only while that map lives.
const std::string* find(const Attributes& attributes, std::string_view name) {
    const auto found = attributes.find(name);
    return found != attributes.end() ? &found->second : nullptr;
}

std::string lowered(std::string text) {
    // Taking unsigned char matters, as tolower is undefined for negative values other than EOF.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

uint32_t parseBits(const std::string& digits) {
    uint32_t value = 0;
    ox::parseBinaryDigits(digits, '1', &value);
    return value;
}

// A missing or unknown format name counts as XML.
unsigned formatOf(const std::string* name) {
    if (name == nullptr) {
        return ox::LogMsgWriter::ffXml;
    }
    const std::string format = lowered(*name);
    return format == "text"    ? ox::LogMsgWriter::ffText
           : format == "oxlog" ? ox::LogMsgWriter::ffOxLog
                               : ox::LogMsgWriter::ffXml;
}

}  // namespace

void CDebugFileParser::OnStartElement(const char* name, const char** attributes) {
    const std::string_view element = name;
    if (element == "DebugWriterList") {
        return;
    }
    if (element != "DebugWriter") {
        ox::DebugPrintf("CDebugFileParser::OnStartElement: Unrecognized XML tag: %s\n", name);
        return;
    }
    const Attributes values = toMap(attributes);
    const unsigned format = formatOf(find(values, "fileFormat"));
    const std::string* outputfile = find(values, "outputfile");
    // This comes before the name check so that oxlog files of other loggers' writers are collected
    // too.
    if (outputfile != nullptr && format == ox::LogMsgWriter::ffOxLog) {
        m_outputFiles.push_back(*outputfile);
    }
    const std::string* writerName = find(values, "name");
    if (writerName == nullptr || ox::compareNoCase(*writerName, m_loggerName) != 0) {
        return;
    }
    m_found = true;
    const std::string* flags = find(values, "flags");
    // Without flags the writer still counts as found, but the settings keep their previous values.
    if (flags == nullptr) {
        return;
    }
    m_settings.flags = parseBits(*flags);
    const std::string* outputmask = find(values, "outputmask");
    m_settings.outputmask = outputmask != nullptr ? parseBits(*outputmask) : ox::LogMsgWriter::outDebug;
    if (outputfile != nullptr) {
        m_settings.outputfile = *outputfile;
    } else {
        // With no file name, file output is switched off even if the mask asked for it; the other
        // outputs stay.
        m_settings.outputmask &= ~uint32_t{ox::LogMsgWriter::outFile};
    }
    const std::string* clearFile = find(values, "clearFile");
    // A missing attribute means clear. Otherwise the text must start with a nonzero number: "1"
    // clears, while "0" and "true" do not.
    m_settings.clearFile = clearFile == nullptr || std::atoi(clearFile->c_str()) != 0;
    m_settings.fileFormat = format;
    if (const std::string* stylesheet = find(values, "stylesheet")) {
        m_settings.stylesheet = *stylesheet;
    }
}
