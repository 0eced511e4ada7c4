/*
 * Checks how several users of one log file, in this process and in child processes, share its
 * header, footer and clearing, and what remains when a rewrite fails. A test sets up its files,
 * starts children that log or hold the file, waits for them, and only then reads the result. A
 * child gives its verdict as its lambda's return value, which the parent compares with 0. Children
 * also confine changes that affect a whole process, such as the environment or a file size limit.
 */
#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <regex>
#include <vector>

#include "foundation/LogFilePtr.h"
#include "foundation/LogMsgWriter.h"
#include "tests/foundation/log/LogFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using SharedLogFile = LogTest;

size_t countMatches(const std::string& text, const std::regex& pattern) {
    return static_cast<size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST_F(SharedLogFile, TheLastOfItsUsersInAnyProcessClosesIt) {
    const std::string path = logs() + "/" + unique("users.xml");
    os::createFolders(logs());
    EXPECT_FALSE(LogFilePtr::isInUse(path.c_str()));
    // A pointer rather than a local object, so the test can choose the moment this user lets go of
    // the file.
    auto file = std::make_unique<LogFilePtr>(path.c_str(), "w", "none", true, nullptr);
    EXPECT_TRUE(LogFilePtr::isInUse(path.c_str()));
    ChildProcess child([&](ChildProcess&) {
        // The file has a user in the parent, so this one neither writes a header when it opens nor
        // a footer when it closes.
        const LogFilePtr second(path.c_str(), "a", "none", true, "<entry/>\n");  // adds no header
        return LogFilePtr::isInUse(path.c_str()) ? 0 : 1;
    });
    EXPECT_EQ(child.wait(), 0);
    // This user's position is still behind the header.
    file.reset();
    EXPECT_FALSE(LogFilePtr::isInUse(path.c_str()));
    // The footer stands after the child's entry. Written at this user's own old position, it would
    // have overwritten it.
    EXPECT_EQ(read(path),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
              "<oxSPHERE_captureLogFile name=\"" +
                  path + "\">\n<entry/>\n</oxSPHERE_captureLogFile>");
}

TEST_F(SharedLogFile, TheLastUserAppendsTheFooterAfterEveryonesEntries) {
    const std::string flags =
        writeFlags(writerElement("sharer", R"(flags="10" outputmask="100" outputfile="STDLOGDIR/shared")"));
    const std::string path = logs() + "/shared.xml";
    auto first = std::make_unique<LogMsgWriter>("sharer", flags.c_str());  // opens and clears the file
    ChildProcess child([&](ChildProcess&) {
        // Asks to clear the file too, which another writer holds.
        LogMsgWriter second("sharer", flags.c_str());
        for (int i = 0; i < 5; ++i) {
            second.writeInformation("%s: from the child %d\n", "test", i);
        }
        return 0;
    });
    EXPECT_EQ(child.wait(), 0);
    // The child is gone by now, so this writer is the last user: it adds its closing entry and
    // then the footer.
    first.reset();
    const std::string content = read(path);
    // One header and all five entries show that the child's wish to clear the file was not granted
    // while the parent held it.
    EXPECT_EQ(count(content, "<?xml version"), 1u);
    EXPECT_EQ(count(content, "test: from the child"), 5u);
    // The child counts from 0 to 4, so entry 4 is its last.
    const size_t lastChildEntry = content.rfind("test: from the child 4");
    const size_t footer = content.find("</oxSPHERE_captureLogFile>");
    EXPECT_LT(lastChildEntry, footer);
    EXPECT_THAT(content, testing::EndsWith("disconnected from logger sharer.\n\" />\n</oxSPHERE_captureLogFile>"));
}

TEST_F(SharedLogFile, ProcessesLoggingToOneFileLoseAndInterleaveNoLine) {
    // Writers start and end in any order. If they cleared the file, one that started after the
    // others had finished would wipe out their entries.
    const std::string flags = writeFlags(writerElement(
        "crowd", R"(flags="1" outputmask="100" fileFormat="text" outputfile="STDLOGDIR/crowd" clearFile="0")"));
    constexpr int kProcesses = 4;
    constexpr int kEntries = 300;
    std::filesystem::remove(logs() + "/crowd.txt");  // the writers append to what they find
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The number p is copied, since the loop goes on changing it. All children are started
        // before the first is waited for, so that they log at the same time.
        children.push_back(std::make_unique<ChildProcess>([&, p](ChildProcess&) {
            LogMsgWriter writer("crowd", flags.c_str());
            // Every process pads with its own letter, 500 a for process 0 and 500 d for process 3,
            // so mixed output can't look like a whole entry.
            const std::string padding(500, static_cast<char>('a' + p));
            for (int i = 0; i < kEntries; ++i) {
                writer.writeDebug("%s: process %d entry %d %s\n", "test", p, i, padding.c_str());
            }
            return 0;
        }));
    }
    for (auto& child : children) {
        EXPECT_EQ(child->wait(), 0);
    }
    const std::string content = read(logs() + "/crowd.txt");
    for (int p = 0; p < kProcesses; ++p) {
        const std::string padding(500, static_cast<char>('a' + p));
        // The number, the letter and the line break must all belong together, and each process has
        // to reach its full 300 entries.
        const std::regex whole("df=\" 0\":test: process " + std::to_string(p) + " entry [0-9]+ " + padding + "\n");
        EXPECT_EQ(countMatches(content, whole), size_t{kEntries}) << "process " << p;
    }
    // Every line is an entry of its own.
    const std::regex line("ts=\"[ 0-9]{10}\" td=\"[ 0-9]{10}\" procId=\"[ 0-9]{10}\" df=\"[ 0-9]{2}\":[^\n]*\n");
    // Whole lines are cut out, those about opening and closing included. A torn piece or an empty
    // line would be left over.
    std::string rest = std::regex_replace(content, line, "");
    EXPECT_EQ(rest, "");
}

TEST_F(SharedLogFile, TheFirstWriterOfAllListsTheExistingOwnFormatFilesOfTheFlagsFile) {
    ChildProcess child([](ChildProcess&) {
        // A home of its own, where no writer exists yet.
        const std::string home = testHome().string() + "/" + unique("home");
        // Set in the child alone, so the parent's home stays as it was.
        setenv("OX_HOME", home.c_str(), 1);
        os::createFolders(logs());
        std::ofstream(logs() + "/kept.oxlog") << "";
        // Of the three files only the first is listed: the second has the right format, written in
        // capitals, but doesn't exist, and the third has no format attribute and so is XML. The
        // writer created below is none of the three.
        const std::string flags = writeFlags(R"(<DebugWriterList>
              <DebugWriter name="a" fileFormat="oxlog" outputfile="STDLOGDIR/kept"/>
              <DebugWriter name="b" fileFormat="OXLOG" outputfile="STDLOGDIR/missing.oxlog"/>
              <DebugWriter name="c" outputfile="STDLOGDIR/xml"/>
            </DebugWriterList>)");
        const LogMsgWriter writer("first", flags.c_str());
        return read(logs() + "/files.oxloglist") == "<logfiles>\n  <logfile name=\"kept.oxlog\" />\n</logfiles>" ? 0
                                                                                                                 : 1;
    });
    EXPECT_EQ(child.wait(), 0);
}

// A rewrite that runs out of room part way, as on a full disk, must leave the earlier entries where they were.
TEST_F(SharedLogFile, AReopenedLogThatCannotBeRewrittenWholeKeepsItsEntriesAndStopsFileOutput) {
    for (const std::string format : {"xml", "text"}) {
        SCOPED_TRACE(format);
        // Each format gets a name of its own, so the second pass doesn't find the first one's log.
        const std::string writerName = unique("reopened-" + format);
        const std::string flags = writeFlags(
            writerElement(writerName, "flags=\"11\" outputmask=\"100\" outputfile=\"STDLOGDIR/" + writerName +
                                          "\" fileFormat=\"" + format + "\" clearFile=\"0\" stylesheet=\"none\""));
        {
            LogMsgWriter writer(writerName.c_str(), flags.c_str());
            for (int i = 0; i < 20; ++i) {
                writer.writeInformation("%s: earlier entry %d\n", "test", i);
            }
        }
        const std::string path = logs() + "/" + writerName + (format == "text" ? ".txt" : ".xml");
        // Read after the writer is gone, so an XML log already has its footer. That must survive
        // the failed rewrite too.
        const std::string before = read(path);
        ASSERT_EQ(count(before, "test: earlier entry"), 20u);
        // The hard limit is lowered as well and can't be raised again without privileges, so this
        // belongs in a process that ends right after.
        ChildProcess child([&](ChildProcess&) {
            std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the process
            // Half of the present size: a log of 3000 bytes could be rewritten only up to byte
            // 1500, so the rewrite starts well and fails in the middle.
            const rlimit limit{before.size() / 2, before.size() / 2};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                // A code of its own, to tell a limit that could not be set from a writer that kept
                // its file output.
                return 2;
            }
            const LogMsgWriter writer(writerName.c_str(), flags.c_str());
            return (writer.getOutputs() & LogMsgWriter::outFile) == 0 ? 0 : 1;
        });
        EXPECT_EQ(child.wait(), 0) << "the failed rewrite went unreported";
        EXPECT_EQ(read(path), before);
    }
}

TEST_F(SharedLogFile, ARewriteOfTheListThatFailsPartWayKeepsTheOldList) {
    const std::string folder = testHome().string() + "/" + unique("list");
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        names.push_back("camera-" + std::to_string(i) + ".oxlog");
    }
    LogMsgWriter("lister", "missing.oxd").writeLogFileList(folder, names, false);
    const std::string before = read(folder + "/files.oxloglist");
    ASSERT_EQ(count(before, "<logfile name="), 100u);
    ChildProcess child([&](ChildProcess&) {
        std::signal(SIGXFSZ, SIG_IGN);
        // The new list is longer than the old one, so it can't fit into half the old size.
        const rlimit limit{before.size() / 2, before.size() / 2};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        names.push_back("camera-new.oxlog");
        LogMsgWriter("lister", "missing.oxd").writeLogFileList(folder, names, false);
        return 0;
    });
    // This shows only that the call returned; whether the list survived is checked by the
    // comparison below.
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(read(folder + "/files.oxloglist"), before);
}

}  // namespace
}  // namespace ox::test
