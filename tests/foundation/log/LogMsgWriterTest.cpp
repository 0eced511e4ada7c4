/*
 * Runs LogMsgWriter against flags files made for each test and checks what reaches the debug
 * output and the log files. A typical test writes a flags file through the fixture, constructs a
 * writer of the name used in it, logs some entries and compares the text. Where a complete log is
 * needed, the writer sits in an inner block, because its last entry and the XML footer are written
 * when it is destroyed. A DebugCapture must exist before the writer it listens to, since the
 * constructor already reports the configuration.
 */
#include "foundation/LogFilePtr.h"
#include "foundation/LogMsgWriter.h"

#include <expat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/foundation/log/LogFixture.h"
#include "tests/support/CommonDocuments.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::HasSubstr;

// No test here creates a flags file of this name, so a writer given it starts on its defaults: the
// debug output alone and a mask with just bit 31 set.
constexpr const char* kNoFlagsFile = "missing.oxd";

bool isWellFormedXml(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // The last argument tells expat that no more text follows. An element left open is then an
    // error, which is how a log without its footer is told from a complete one.
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return parsed;
}

// The text after the "{tick, delta, process}: " prefix of each entry on the debug output.
std::vector<std::string> debugEntries(const std::string& output) {
    // Takes three space-padded numbers in braces and captures the message up to the line's end: "{
    // 12, 0, 345}: test: error 3" yields "test: error 3". Text without such a prefix is skipped,
    // so a list of these entries says nothing about stray output between them.
    static const std::regex entry(R"(\{ *\d+, *\d+, *\d+\}: ([^\n]*)\n)");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), entry); it != std::sregex_iterator(); ++it) {
        texts.push_back((*it)[1]);
    }
    return texts;
}

using LogMsgWriterTest = LogTest;

TEST_F(LogMsgWriterTest, WithoutFlagsFileShowsOnlyItsConfigurationOnTheDebugOutput) {
    const DebugCapture debug;
    {
        LogMsgWriter writer("lonely", kNoFlagsFile);
        // Bit 31 is the level of writeAlways. With no other bit set, writeError below is dropped
        // and writeAlways gets through.
        EXPECT_EQ(writer.getLevelMask(), 0x80000000u);
        writer.writeError("%s: hidden\n", "test");
        // %Iu and %Id take arguments as wide as size_t and ptrdiff_t. 1 << 40 is 1099511627776,
        // which would print as 0 if only its low 32 bits were read.
        writer.writeAlways("%s: shown %Iu %Id\n", "test", size_t{1} << 40, ptrdiff_t{-3});
    }
    // The mask is printed from the highest bit down in groups of eight, so bit 31 is the leading
    // 1.
    EXPECT_THAT(debugEntries(debug.text()),
                testing::ElementsAre("LogMsgWriter::logCurrentConfiguration: output set to system debug output, "
                                     "bitmask set to 10000000 00000000 00000000 00000000.",
                                     "test: shown 1099511627776 -3"));
}

TEST_F(LogMsgWriterTest, AFlagsFileWithoutThisWriterSilencesIt) {
    // An existing flags file that doesn't name the writer is not the same as a missing one: here
    // even writeAlways is silenced, while a missing file leaves the debug output on.
    const std::string flags = writeFlags(writerElement("someoneElse", R"(flags="1111111")"));
    const DebugCapture debug;
    LogMsgWriter writer("silent", flags.c_str());
    writer.writeAlways("%s: nobody hears this\n", "test");
    // Names are compared without regard to case: the file says "someoneElse".
    EXPECT_TRUE(LogMsgWriter::checkDebugFile("someoneelse", flags.c_str()));
    EXPECT_FALSE(LogMsgWriter::checkDebugFile("silent", flags.c_str()));
    EXPECT_FALSE(LogMsgWriter::checkDebugFile("silent", kNoFlagsFile));
    EXPECT_EQ(debug.text(), "");
}

TEST_F(LogMsgWriterTest, ACallBelowTheMaskFormatsNothing) {
    // Both attributes are binary numbers. The flags "1000" set bit 3, the error level, and the
    // outputmask "10" selects the debug output, as "100" selects the file.
    const std::string flags = writeFlags(writerElement("picky", R"(flags="1000" outputmask="10")"));
    DebugCapture debug;
    LogMsgWriter writer("picky", flags.c_str());
    // Bit 3 from the file plus bit 31, which is added to whatever the file says.
    EXPECT_EQ(writer.getLevelMask(), 0x80000008u);
    // Formatting this would read from an invalid address.
    const auto* poison = reinterpret_cast<const char*>(alignof(max_align_t));
    // Debug is level 0 and information level 1, both outside the mask, so these calls must return
    // before they look at their arguments.
    writer.writeDebug("%s: %s\n", "test", poison);
    writer.writeInformation("%s: %s\n", "test", poison);
    writer.writeError("%s: error %d\n", "test", 3);
    // Clearing the mask still leaves bit 31, so writeAlways can't be masked out. The error level
    // is gone, and the next writeError must not touch its pointer either.
    writer.setLevelMask(0);
    EXPECT_EQ(writer.getLevelMask(), 0x80000000u);
    writer.writeError("%s: %s\n", "test", poison);
    EXPECT_THAT(debugEntries(debug.take()), testing::ElementsAre(HasSubstr("bitmask set to"), "test: error 3"));
}

TEST_F(LogMsgWriterTest, WritesTextEntriesWithTheirLevel) {
    // The format name is accepted in capitals, and the output file has no extension, so the writer
    // adds the one of its format.
    const std::string flags = writeFlags(
        writerElement("texter", R"(flags="1111" outputmask="100" fileFormat="TEXT" outputfile="STDLOGDIR/texter")"));
    {
        LogMsgWriter writer("texter", flags.c_str());
        EXPECT_EQ(writer.getLogFileName(), logs() + "/texter.txt");
        writer.writeWarning("%s: a <b> & \"c\"\n", "test");
    }
    const std::string content = read(logs() + "/texter.txt");
    // The level after df= is padded to two characters, giving " 1" or "31". The first group
    // captures it and the second the message, which runs to the end of the line.
    const std::regex entry(R"re(ts="[ \d]{10}" td="[ \d]{10}" procId="[ \d]{10}" df="( \d|\d\d)":([^\n]*)\n)re");
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), entry); it != std::sregex_iterator(); ++it) {
        entries.emplace_back((*it)[1], (*it)[2]);
    }
    EXPECT_THAT(content, testing::StartsWith("ts=\""));
    EXPECT_THAT(content, HasSubstr("td=\"         0\""));  // the first entry has no predecessor
    // The entries stand in the order of the writer's life: two from opening the file, the warning,
    // and the one written on destruction. A text log keeps <, & and quotes as they are, unlike an
    // XML log.
    EXPECT_THAT(entries, testing::ElementsAre(testing::Pair(" 1", HasSubstr("Process")),
                                              testing::Pair("31", HasSubstr("output set to file(")),
                                              testing::Pair(" 2", "test: a <b> & \"c\""),
                                              testing::Pair(" 1", HasSubstr("disconnected from logger texter"))));
}

TEST_F(LogMsgWriterTest, KeepsAnXmlLogWellFormedWhateverTheMessageHolds) {
    // With no stylesheet attribute the writer falls back to the default one, whose name the header
    // check below expects.
    const std::string flags =
        writeFlags(writerElement("xmler", R"(flags="11" outputmask="100" outputfile="STDLOGDIR/xmler.xml")"));
    const std::string path = logs() + "/xmler.xml";
    {
        LogMsgWriter writer("xmler", flags.c_str());
        writer.writeInformation("%s: if a<b & c>\"d\"\n", "test");
        EXPECT_FALSE(isWellFormedXml(read(path)));  // no footer while the file is held
    }
    const std::string content = read(path);
    EXPECT_THAT(content, testing::StartsWith(LogFilePtr::xmlHeader(path.c_str(), "oxSPHERE_captureLogFile.xsl")));
    EXPECT_THAT(content, testing::EndsWith("</oxSPHERE_captureLogFile>"));
    EXPECT_TRUE(isWellFormedXml(content)) << content;
    // Only <, & and the quote are replaced. The > stays, and so does the message's own line break
    // inside the attribute, both of which XML permits.
    EXPECT_THAT(content, HasSubstr(" df=\"1\" msg=\"test: if a&lt;b &amp; c>&quot;d&quot;\n\" />\n"));
}

TEST_F(LogMsgWriterTest, ReopensAnXmlLogWithOneHeaderAboveTheOldEntries) {
    // clearFile="0" makes the second writer keep what the first one left.
    const std::string flags = writeFlags(writerElement(
        "again", R"(flags="10" outputmask="100" outputfile="STDLOGDIR/again" clearFile="0" stylesheet="none")"));
    const std::string path = logs() + "/again.xml";
    // Each pass destroys its writer, so the first footer is already in the file when the second
    // writer opens it. That footer has to go before new entries are added, or the log would end in
    // the middle.
    for (const char* text : {"first", "second"}) {
        LogMsgWriter writer("again", flags.c_str());
        writer.writeInformation("%s: %s\n", "test", text);
    }
    const std::string content = read(path);
    EXPECT_EQ(count(content, "<?xml "), 1u);
    EXPECT_EQ(count(content, "</oxSPHERE_captureLogFile>"), 1u);
    // The stylesheet "none" leaves the stylesheet line out of the header, so the root element
    // follows the XML declaration directly.
    EXPECT_THAT(content, testing::StartsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
                                             "<oxSPHERE_captureLogFile name=\"" +
                                             path + "\">\n"));
    EXPECT_LT(content.find("test: first"), content.find("test: second"));
    EXPECT_TRUE(isWellFormedXml(content)) << content;
}

TEST_F(LogMsgWriterTest, MovingToAnotherFileClosesTheFirst) {
    const std::string flags =
        writeFlags(writerElement("mover", R"(flags="10" outputmask="100" outputfile="STDLOGDIR/mover-a")"));
    const std::string first = logs() + "/mover-a.xml";
    const std::string second = logs() + "/mover-b.xml";
    LogMsgWriter writer("mover", flags.c_str());
    writer.setOutputToFile(second.c_str(), "none", LogMsgWriter::ffXml, true);
    writer.writeInformation("%s: moved\n", "test");
    EXPECT_EQ(writer.getLogFileName(), second);
    // The writer is still alive, so this footer was written by the switch to the second file, not
    // by the destructor.
    EXPECT_THAT(read(first), testing::EndsWith("</oxSPHERE_captureLogFile>"));
    EXPECT_TRUE(isWellFormedXml(read(first)));
    EXPECT_EQ(count(read(first), "test: moved"), 0u);
    // Just the start is compared, because the writer still holds this file and its footer is not
    // there yet.
    EXPECT_THAT(read(second), testing::StartsWith(LogFilePtr::xmlHeader(second.c_str(), "none")));
    EXPECT_EQ(count(read(second), "test: moved"), 1u);
}

TEST_F(LogMsgWriterTest, CreatesTheLogsFolderForAFileInIt) {
    // Earlier tests may have made the folder, so it is removed for setOutputToFile to create it
    // again.
    std::filesystem::remove_all(logs());
    LogMsgWriter writer("creator", kNoFlagsFile);
    EXPECT_FALSE(LogMsgWriter::checkDebugFile("creator", nullptr));
    writer.setOutputToFile((logs() + "/created.txt").c_str(), "none", LogMsgWriter::ffText, true);
    // File output is added to the debug output the writer already had; it doesn't replace it.
    EXPECT_EQ(writer.getOutputs(), uint32_t{LogMsgWriter::outDebug | LogMsgWriter::outFile});
    EXPECT_TRUE(std::filesystem::exists(logs() + "/created.txt"));
}

TEST_F(LogMsgWriterTest, ListsTheFilesOfItsOwnFormat) {
    const std::string flags = writeFlags(
        writerElement("owner", R"(flags="10" outputmask="100" fileFormat="oxlog" outputfile="STDLOGDIR/owner")"));
    LogMsgWriter writer("owner", flags.c_str());
    writer.writeInformation("%s: entry\n", "test");
    EXPECT_EQ(writer.getLogFileName(), logs() + "/owner.oxlog");
    // The list lies beside the logs and names the file without its folder. The writer is still
    // open, so the file is listed while in use, not on closing.
    EXPECT_THAT(read(logs() + "/files.oxloglist"), HasSubstr("  <logfile name=\"owner.oxlog\" />\n"));
    // The numbers carry no padding here, unlike those of the text format.
    EXPECT_THAT(read(logs() + "/owner.oxlog"),
                testing::ContainsRegex(R"(<logmsg ts="[0-9]+" td="[0-9]+" procId="[0-9]+" df="1" msg="test: entry)"));
}

TEST_F(LogMsgWriterTest, WritesTheListSortedWithoutDuplicatesOrFolders) {
    LogMsgWriter writer("lister", kNoFlagsFile);
    const std::string folder = testHome().string() + "/" + unique("list");
    // Sorting and removing duplicates work on the whole names, before folders are cut off. Only
    // the second "b.oxlog" is dropped, so four names remain, and "a.oxlog" is listed twice because
    // one of them came with a folder. Capital C sorts before the small letters.
    std::vector<std::string> names = {"C:\\logs\\a.oxlog", "b.oxlog", "a.oxlog", "b.oxlog", "x/y/c.oxlog"};
    // The folder doesn't exist yet; the call creates it.
    writer.writeLogFileList(folder, names, false);
    EXPECT_EQ(read(folder + "/files.oxloglist"),
              "<logfiles>\n  <logfile name=\"a.oxlog\" />\n  <logfile name=\"a.oxlog\" />\n"
              "  <logfile name=\"b.oxlog\" />\n  <logfile name=\"c.oxlog\" />\n</logfiles>");
    // The caller's vector itself is sorted and shortened.
    EXPECT_EQ(names.size(), 4u);
    writer.writeLogFileList(folder, names, true);  // none of them exists
    EXPECT_EQ(read(folder + "/files.oxloglist"), "<logfiles>\n</logfiles>");
}

TEST_F(LogMsgWriterTest, ExpandsFileNames) {
    // The number is the format: 2 gives .oxlog and 1 gives .txt, while 0 and the unknown 7 give
    // .xml.
    EXPECT_EQ(LogMsgWriter::expandFileName("/l", "STDLOGDIR/cam", 2), "/l/cam.oxlog");
    // The check for an existing extension minds case, so .TXT doesn't count as .txt and a second
    // one is added.
    EXPECT_EQ(LogMsgWriter::expandFileName("/l", "cam.TXT", 1), "cam.TXT.txt");
    // Only the leading STDLOGDIR is replaced, and an extension that already fits is not repeated.
    EXPECT_EQ(LogMsgWriter::expandFileName("/l", "STDLOGDIR/STDLOGDIR.xml", 7), "/l/STDLOGDIR.xml");
    EXPECT_EQ(LogMsgWriter::fileExtension(0), ".xml");
    // Quotes, > and & are replaced, but < is left alone.
    EXPECT_EQ(LogMsgWriter::replaceInvalidLogChars("a\"b>c&d<", '#'), "a#b#c#d<");
}

TEST_F(LogMsgWriterTest, WithoutFileNameLogsToADefaultFileInTheCurrentFolder) {
    const std::string flags = writeFlags(writerElement("defaulter", R"(flags="1" outputmask="100" outputfile="")"));
    const std::filesystem::path folder = testHome() / unique("cwd");
    std::filesystem::create_directories(folder);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is changed just for the writer's short
    // life and restored before the check, so the other tests don't run in this folder.
    std::filesystem::current_path(folder);
    { LogMsgWriter writer("defaulter", flags.c_str()); }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(folder / "defaultLog.xml"));
}

TEST_F(LogMsgWriterTest, ReportsAFileThatCannotBeCreatedAndStopsFileOutput) {
    // The mask "110" asks for both debug output and file. Only the Logs folder itself is created
    // on demand, not folders below it, so opening this file fails.
    const std::string flags =
        writeFlags(writerElement("blocked", R"(flags="1" outputmask="110" outputfile="STDLOGDIR/no/such/folder/x")"));
    const DebugCapture debug;
    LogMsgWriter writer("blocked", flags.c_str());
    // The file bit is dropped and the debug bit stays, so the writer goes on logging and its error
    // can be seen.
    EXPECT_EQ(writer.getOutputs(), uint32_t{LogMsgWriter::outDebug});
    EXPECT_TRUE(debug.contains("LogMsgWriter::setOutputToFile: ERROR!!! Can't create file '" + logs() +
                               "/no/such/folder/x.xml'. Stopping file output\n"));
    // A null name is reported as an error instead of being read.
    writer.setOutputToFile(nullptr, "none", 0, true);
    EXPECT_TRUE(debug.contains("LogMsgWriter::setOutputToFile: ERROR!!! Invalid filename(null).\n"));
}

// A data root too long for the writer's buffer leaves it without a Logs folder: it takes no flags file from the
// documents folder's own "Logs", and writes no log or list there or anywhere else.
TEST_F(LogMsgWriterTest, WithoutRoomForTheLogsFolderReadsAndWritesNoFile) {
    const std::string documents = CommonDocuments::deepFolder(testHome().string() + "/" + unique("deep"), 1000);
    const CommonDocuments setting(documents);
    EXPECT_EQ(logs(), "");
    const std::string misplaced = documents + "/Logs";
    std::filesystem::create_directories(misplaced);
    const std::string flags = unique("flags.oxd");
    std::ofstream(misplaced + "/" + flags) << writerElement(
        "homeless", R"(flags="1" outputmask="100" fileFormat="oxlog" outputfile="STDLOGDIR/homeless")");
    EXPECT_FALSE(LogMsgWriter::checkDebugFile("homeless", flags.c_str()));
    {
        LogMsgWriter writer("homeless", flags.c_str());
        writer.writeAlways("%s: entry\n", "test");
        // These are the defaults of a missing flags file. Had the file been read, flags="1" would
        // have given 0x80000001.
        EXPECT_EQ(writer.getLevelMask(), 0x80000000u);
        EXPECT_EQ(writer.getOutputs(), uint32_t{LogMsgWriter::outDebug});
        EXPECT_EQ(writer.getLogFileName(), "");
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(misplaced)) {
        left.push_back(entry.path().filename().string());
    }
    // A log or a files.oxloglist written here by mistake would show up as a further entry.
    EXPECT_THAT(left, testing::ElementsAre(flags));
}

TEST_F(LogMsgWriterTest, ReportsAMalformedFlagsFileAndKeepsWhatCameBefore) {
    // The error comes after the DebugWriter element, which the parser has already handed over, so
    // its flags "10" take effect as bit 1.
    const std::string flags = writeFlags(R"(<DebugWriterList><DebugWriter name="broken" flags="10"/><oops</x>)");
    const DebugCapture debug;
    LogMsgWriter writer("broken", flags.c_str());
    EXPECT_EQ(writer.getLevelMask(), 0x80000002u);
    EXPECT_TRUE(debug.contains("LogMsgWriter::processDebugData: ERROR!!! XML error: "));
}

// The flags file is parsed in blocks of 1024 bytes, and only a file that ends on a block's end gets a final
// pass: a list left open is reported then, and otherwise goes unnoticed. Its writer is configured either way.
TEST_F(LogMsgWriterTest, AFlagsFileLeftOpenIsReportedOnlyWhenItEndsOnABlock) {
    const std::string open = R"(<DebugWriterList><DebugWriter name="unclosed" flags="10"/>)";
    // 1023 and 1500 bytes end inside a block, 1024 and 2048 exactly on the end of one.
    for (const size_t size : {size_t{1023}, size_t{1024}, size_t{1500}, size_t{2048}}) {
        SCOPED_TRACE(size);
        // Spaces inside an open element are legal XML, so the padding sets the size without adding
        // an error of its own.
        const std::string flags = writeFlags(open + std::string(size - open.size(), ' '));
        const DebugCapture debug;
        const LogMsgWriter writer("unclosed", flags.c_str());
        EXPECT_EQ(writer.getLevelMask(), 0x80000002u);
        EXPECT_EQ(debug.contains("LogMsgWriter::processDebugData: ERROR!!! XML error: 3(no element found).\n"),
                  size % 1024 == 0);
    }
    const std::string empty = writeFlags("");
    const DebugCapture debug;
    const LogMsgWriter writer("unclosed", empty.c_str());
    EXPECT_TRUE(debug.contains("LogMsgWriter::processDebugData: ERROR!!! XML error: 3(no element found).\n"));
    EXPECT_EQ(writer.getOutputs(), 0u);
}

TEST_F(LogMsgWriterTest, ThreadsLoggingThroughOneWriterKeepTheirEntriesWhole) {
    const std::string flags = writeFlags(
        writerElement("busy", R"(flags="1" outputmask="100" fileFormat="text" outputfile="STDLOGDIR/busy")"));
    constexpr int kThreads = 4;
    constexpr int kEntries = 200;
    {
        LogMsgWriter writer("busy", flags.c_str());
        std::array<std::thread, kThreads> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads[t] = std::thread([&writer, t] {
                for (int i = 0; i < kEntries; ++i) {
                    writer.writeDebug("%s: thread %d entry %d %s\n", "test", t, i, std::string(300, 'x').c_str());
                }
            });
        }
        // The threads use the writer by reference, so they must end before the block destroys it.
        for (auto& thread : threads) {
            thread.join();
        }
    }
    const std::string content = read(logs() + "/busy.txt");
    // Exactly 300 x and a line break must follow the numbers. An entry cut by another thread's
    // text would not match and would be missing from the 4 * 200 = 800 expected below.
    const std::regex entry(R"(df=" 0":test: thread \d entry \d+ x{300}\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(content.begin(), content.end(), entry), std::sregex_iterator()),
              kThreads * kEntries);
}

}  // namespace
}  // namespace ox::test
