/*
 * Tests loading shared libraries and reading their versions, then the version type itself and
 * queries about the system, its environment and its folders. Two probe libraries, one with a
 * declared version and one without, are given by path through build macros. The second argument of
 * CLibrary and libraryExists says whether the extension is to be added to the name. A failed load
 * leaves an object that can still be queried: it answers with null, an empty file name or an
 * unknown version.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "foundation/Library.h"
#include "foundation/SystemInfo.h"
#include "platform/os/ErrorCodes.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

using Answer = int (*)();

TEST(Library, AppendsTheExtensionUnlessTheNameEndsWithIt) {
    EXPECT_EQ(appendDllExtension(""), ".so");
    EXPECT_EQ(appendDllExtension("abc"), "abc.so");
    EXPECT_EQ(appendDllExtension("abc.so"), "abc.so");
    // The comparison respects case, so ".SO" does not count as the extension.
    EXPECT_EQ(appendDllExtension("abc.SO"), "abc.SO.so");
}

TEST(Library, LoadsAndReadsTheDeclaredVersion) {
    CLibrary library(OX_VERSION_PROBE, false);
    // Must stop the test on failure, because the next line calls through the returned address.
    ASSERT_TRUE(library.isLoaded());
    EXPECT_EQ(reinterpret_cast<Answer>(library.getProcAddress("oxProbeAnswer"))(), 42);
    EXPECT_EQ(library.getProcAddress("oxNoSuchSymbol"), nullptr);
    // Both paths are resolved first, so that links or relative parts do not make the same file
    // look different.
    EXPECT_EQ(std::filesystem::canonical(library.fileName()), std::filesystem::canonical(OX_VERSION_PROBE));
    EXPECT_EQ(library.fileVersion(), VersionInfo(3, 14, 15, 9));
    EXPECT_EQ(library.versionString("."), "3.14.15.9");
    EXPECT_EQ(getModuleVersionString(OX_VERSION_PROBE), "3.14.15.9");
}

TEST(Library, WithoutADeclaredVersionTheVersionIsUnknown) {
    CLibrary plain(OX_PLAIN_PROBE, false);
    ASSERT_TRUE(plain.isLoaded());
    // A version that was not declared equals a default VersionInfo, whose fields are all -1. The
    // object's own text prints those numbers, while getModuleVersionString turns the case into
    // "unknown".
    EXPECT_EQ(plain.fileVersion(), VersionInfo());
    EXPECT_EQ(getModuleVersionString(OX_PLAIN_PROBE), "unknown");

    CLibrary missing("oxNoSuchLibrary", true);
    EXPECT_FALSE(missing.isLoaded());
    // The name keeps the added extension even though nothing was loaded.
    EXPECT_STREQ(missing.name(), "oxNoSuchLibrary.so");
    EXPECT_EQ(missing.fileName(), "");
    EXPECT_EQ(missing.getProcAddress("oxProbeAnswer"), nullptr);
    EXPECT_EQ(missing.versionString("."), "-1.-1.-1.-1");
    EXPECT_EQ(getModuleVersionString("oxNoSuchLibrary"), "unknown");
}

TEST(Library, WithoutAModuleTheFileIsTheProgram) {
    // Null stands for the running program, which Linux exposes as the link /proc/self/exe.
    EXPECT_EQ(std::filesystem::canonical(getModuleFileName(nullptr)), std::filesystem::canonical("/proc/self/exe"));
}

TEST(Library, FindsALoadedLibraryByItsPlainName) {
    CLibrary os("oxOs", true);
    EXPECT_TRUE(os.isLoaded());
    // Both the "lib" prefix and the extension were supplied, and name gives the form that was
    // found.
    EXPECT_STREQ(os.name(), "liboxOs.so");
}

TEST(Library, IsLookedForAlongThePath) {
    const std::string folder = std::filesystem::path(OX_PLAIN_PROBE).parent_path().string();
    // Entries are separated by semicolons, as on Windows. The first folder leads nowhere, so the
    // search has to go on to the second.
    const std::string path = "/nowhere;" + folder;
    ASSERT_TRUE(setEnvironmentVariable("PATH", &path));
    EXPECT_TRUE(libraryExists("oxPlainProbe", true));
    // With false the name is taken as it stands, so it must already carry prefix and extension.
    EXPECT_TRUE(libraryExists("liboxPlainProbe.so", false));
    EXPECT_FALSE(libraryExists("oxNoSuchLibrary", true));
    EXPECT_FALSE(libraryExists(nullptr, true));
}

TEST(VersionInfo, KeepsTheFieldsGivenAsKeep) {
    VersionInfo version(1, 2, 3, 4);
    // Only the second field gets a number; the others pass kKeep and stay 1, 3 and 4.
    version.set(VersionInfo::kKeep, 7, VersionInfo::kKeep, VersionInfo::kKeep);
    EXPECT_EQ(version, VersionInfo(1, 7, 3, 4));
    EXPECT_EQ(version.toString("-"), "1-7-3-4");
    EXPECT_EQ(VersionInfo().toString("."), "-1.-1.-1.-1");
}

TEST(SystemInfo, DescribesTheSystem) {
    EXPECT_EQ(getBuildBitness(), bb64);
    EXPECT_EQ(getBuildBitnessText(), "64");
    // The code reports itself as Windows NT on this platform too, so callers that test the system
    // name take their usual path.
    EXPECT_EQ(getOSName(), "Windows NT");
    std::uint32_t major = 0;
    // Either output may be left out by passing null.
    EXPECT_EQ(getOSVersion(&major, nullptr), ospNT);
    EXPECT_GT(major, 0U);

    const std::string text = getErrorText(os::kErrorFileNotFound);
    EXPECT_THAT(text, Not(IsEmpty()));
    // System messages may end in a line break; the text is expected without one, ready to be put
    // into a longer line.
    EXPECT_THAT(text, Not(HasSubstr("\n")));
    EXPECT_EQ(getErrorText(0xDEAD), "");
}

TEST(SystemInfo, ReadsAndChangesTheEnvironment) {
    const std::string value = "a b";
    ASSERT_TRUE(setEnvironmentVariable("OX_TEST_VARIABLE", &value));
    // A null output only asks whether the variable exists.
    EXPECT_TRUE(getEnvironmentVariable("OX_TEST_VARIABLE", nullptr));
    std::string read;
    EXPECT_TRUE(getEnvironmentVariable("OX_TEST_VARIABLE", &read));
    EXPECT_EQ(read, "a b");
    // A null value removes the variable, so the next query fails.
    setEnvironmentVariable("OX_TEST_VARIABLE", nullptr);
    EXPECT_FALSE(getEnvironmentVariable("OX_TEST_VARIABLE", &read));
}

TEST(SystemInfo, ListsTheEntriesThatMatch) {
    const std::string folder = testHome().string() + "/listing";
    // The entries are folders, which shows that the listing is not limited to files.
    std::filesystem::create_directories(folder + "/a.log");
    std::filesystem::create_directories(folder + "/b.txt");
    // The pattern may use a backslash before the file part, and the result holds bare names
    // without the folder.
    EXPECT_THAT(listDirectory(folder + "\\*.log"), testing::ElementsAre("a.log"));
    EXPECT_THAT(listDirectory(folder + "/*.none"), IsEmpty());

    std::string path = "a\\b\\c";
    toForwardSlashes(path);
    EXPECT_EQ(path, "a/b/c");
    // Only has to return: a null output is accepted.
    getLocalTime(nullptr);
}

}  // namespace
}  // namespace ox::test
