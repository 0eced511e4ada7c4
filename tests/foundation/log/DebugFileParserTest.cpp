#include "foundation/DebugFileParser.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "foundation/LogFileListParser.h"
#include "tests/support/DebugCapture.h"

namespace {

template <class Parser>
void parse(Parser& parser, const std::string& xml) {
    ASSERT_TRUE(parser.create());
    void* buffer = parser.getBuffer(static_cast<int>(xml.size()));
    std::memcpy(buffer, xml.data(), xml.size());
    parser.parseBuffer(static_cast<int>(xml.size()), true);
}

struct SettingsCase {
    const char* attributes;
    uint32_t flags;
    uint32_t outputmask;
    uint32_t fileFormat;
    bool clearFile;
};

TEST(DebugFileParser, ReadsTheMatchingWritersAttributes) {
    const SettingsCase cases[] = {
        {R"(flags="101")", 0x5, 0x2, 0, true},
        {R"(flags="100000000000000000000000000000000")", 0x1, 0x2, 0, true},  // position 32 folds onto bit 0
        {R"(flags="1x1" outputmask="110" outputfile="a")", 0x5, 0x6, 0, true},
        {R"(flags="1" outputmask="100")", 0x1, 0x0, 0, true},  // a file without a name is no output
        {R"(flags="1" fileFormat="TEXT" clearFile="0")", 0x1, 0x2, 1, false},
        {R"(flags="1" fileFormat="oxLog" clearFile="7")", 0x1, 0x2, 2, true},
        {R"(flags="1" fileFormat="xml")", 0x1, 0x2, 0, true},
        {R"(flags="1" fileFormat="binary")", 0x1, 0x2, 0, true},
        {R"(outputmask="111")", 0x0, 0x0, 0, false},  // without flags nothing else is read
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        CDebugFileParser parser("Cam");
        parse(parser,
              std::string("<DebugWriterList><DebugWriter name=\"cAM\" ") + c.attributes + "/></DebugWriterList>");
        EXPECT_TRUE(parser.found());
        EXPECT_EQ(parser.settings().flags, c.flags);
        EXPECT_EQ(parser.settings().outputmask, c.outputmask);
        EXPECT_EQ(parser.settings().fileFormat, c.fileFormat);
        EXPECT_EQ(parser.settings().clearFile, c.clearFile);
    }
}

TEST(DebugFileParser, LetsALaterWriterOverrideAndCollectsEveryOwnFormatFile) {
    CDebugFileParser parser("cam");
    parse(parser,
          R"(<DebugWriterList>
               <DebugWriter name="cam" flags="1" outputfile="first" stylesheet="s.xsl"/>
               <DebugWriter name="other" flags="1" fileFormat="oxlog" outputfile="STDLOGDIR/other"/>
               <DebugWriter name="cam" flags="11" fileFormat="oxlog" outputfile="mine"/>
               <DebugWriter name="cam" flags="111" outputmask="1"/>
             </DebugWriterList>)");
    EXPECT_EQ(parser.settings().flags, 0x7u);
    EXPECT_EQ(parser.settings().outputmask, 0x1u);
    EXPECT_EQ(parser.settings().outputfile, "mine");  // kept, but no longer an output
    EXPECT_EQ(parser.settings().stylesheet, "s.xsl");
    EXPECT_THAT(parser.outputFiles(), testing::ElementsAre("STDLOGDIR/other", "mine"));
}

TEST(DebugFileParser, ConfiguresNobodyWithoutAMatchingNameAndReportsUnknownTags) {
    const ox::test::DebugCapture debug;
    CDebugFileParser parser("cam");
    parse(parser, R"(<Writers><DebugWriter flags="1"/><DebugWriter name="camera" flags="1"/></Writers>)");
    EXPECT_FALSE(parser.found());
    EXPECT_EQ(parser.settings().flags, 0u);
    EXPECT_EQ(parser.settings().stylesheet, "oxSPHERE_captureLogFile.xsl");
    EXPECT_EQ(debug.text(), "CDebugFileParser::OnStartElement: Unrecognized XML tag: Writers\n");
}

TEST(LogFileListParser, CollectsTheNamesInFileOrder) {
    const ox::test::DebugCapture debug;
    CLogFileListParser parser;
    parse(parser, R"(<logfiles><logfile name="b.oxlog"/><logfile/><other/><logfile name="a.oxlog"/></logfiles>)");
    EXPECT_THAT(parser.names(), testing::ElementsAre("b.oxlog", "a.oxlog"));
    EXPECT_EQ(debug.text(), "CLogFileListParser::OnStartElement: Unrecognized XML tag: other\n");
}

}  // namespace
