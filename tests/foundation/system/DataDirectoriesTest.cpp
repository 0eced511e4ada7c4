/*
 * Checks where the data folders lie and how their paths are handed out, then the registry wrapper,
 * debug output and process queries. Each folder is the data root plus a fixed name, and the root
 * follows the shared documents setting. The two kinds of function count differently: the root's
 * length excludes the terminator and is 0 on failure, while a folder function returns the size it
 * needs, terminator included, even when the buffer is too small.
 */
#include <gmock/gmock.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataDirectories.h"
#include "foundation/DebugPrintf.h"
#include "foundation/Platform.h"
#include "foundation/RegistryAccess.h"
#include "tests/support/CommonDocuments.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

// Returns the path as a string and checks on the way that the reported length counts the
// terminator.
std::string logsDirectory() {
    std::vector<char> buffer(1024, '\0');
    const unsigned length = GetLogsDirectory(buffer.data(), 1024);
    EXPECT_EQ(length, std::strlen(buffer.data()) + 1);
    return buffer.data();
}

TEST(DataDirectories, LieInTheHomeFolder) {
    const std::string root = testHome().string() + "/documents/KORVANTIS/oxSPHERE capture";
    EXPECT_EQ(logsDirectory(), root + "/Logs");
    char buffer[1024] = {};
    EXPECT_EQ(GetDataRootDirectory(buffer, sizeof buffer), root.size());
    EXPECT_EQ(buffer, root);
    // "/CameraFiles" has 12 characters and the terminator makes 13; in the same way "/GenICam"
    // gives 8 + 1 = 9.
    EXPECT_EQ(GetCameraFilesDirectory(buffer, sizeof buffer), root.size() + 13);
    EXPECT_EQ(buffer, root + "/CameraFiles");
    EXPECT_EQ(GetGenICamDirectory(buffer, sizeof buffer), root.size() + 9);
    EXPECT_EQ(buffer, root + "/GenICam");
}

TEST(DataDirectories, FollowTheSharedDocumentsSetting) {
    setenv("OX_SHARED_FOLDER", (testHome() / "shared").c_str(), 1);
    // The variable in the setting is expanded and the backslash becomes a slash, as the expected
    // path shows.
    const CommonDocuments setting("%OX_SHARED_FOLDER%\\Public Documents");
    EXPECT_EQ(logsDirectory(), testHome().string() + "/shared/Public Documents/KORVANTIS/oxSPHERE capture/Logs");
}

// A folder is found only when the answer is neither 0 nor above the buffer's size; otherwise the buffer holds
// at most the data root.
TEST(DataDirectories, FillABufferOnlyWhenThePathFits) {
    const std::string logs = logsDirectory();
    // Cuts off "/Logs", five characters, to get the data root.
    const std::string root = logs.substr(0, logs.size() - 5);
    const struct {
        unsigned (*function)(char*, unsigned);
        std::string path;
    } folders[] = {{GetLogsDirectory, root + "/Logs"},
                   {GetCameraFilesDirectory, root + "/CameraFiles"},
                   {GetGenICamDirectory, root + "/GenICam"}};
    const auto needs = [](const std::string& path) { return static_cast<unsigned>(path.size() + 1); };
    constexpr char kUntouched[] = "x";
    for (const auto& [function, path] : folders) {
        // Sizes on both sides of each limit. With a root of 20 characters the logs path needs 26
        // bytes and the root 21: sizes 27 and 26 hold the full path, 25 and 21 hold only the root,
        // and 20 and 8 leave the buffer as it was.
        const struct {
            unsigned size;
            std::string held;
        } cases[] = {
            {needs(path) + 1, path}, {needs(path), path},           {needs(path) - 1, root},
            {needs(root), root},     {needs(root) - 1, kUntouched}, {8, kUntouched},
        };
        for (const auto& [size, held] : cases) {
            // Exactly as large as the size passed in, so the buffer has no spare room. The
            // smallest, 8 bytes, still holds the marker text.
            std::vector<char> buffer(size, '\0');
            std::strcpy(buffer.data(), kUntouched);
            // The answer is the same for every size, so a caller can allocate that much and call
            // again.
            EXPECT_EQ(function(buffer.data(), size), needs(path)) << path << " in " << size;
            EXPECT_EQ(buffer.data(), held) << path << " in " << size;
        }
        // A null buffer of size 0 is a plain query for the size needed.
        EXPECT_EQ(function(nullptr, 0), needs(path));
    }
    char buffer[1024] = "x";
    // The root function reports a short buffer as 0 instead of the size needed, so its caller
    // cannot learn the size from the answer.
    EXPECT_EQ(GetDataRootDirectory(buffer, needs(root) - 1), 0U);
    EXPECT_STREQ(buffer, kUntouched);
    EXPECT_EQ(GetDataRootDirectory(buffer, needs(root)), root.size());
    EXPECT_EQ(buffer, root);
}

// A shared documents setting that names no folder leaves the module without a data root, not with one at the
// top of the file system.
TEST(DataDirectories, AreNotFoundWithoutADocumentsFolder) {
    setenv("OX_EMPTY_FOLDER", "", 1);
    const CommonDocuments setting("%OX_EMPTY_FOLDER%");
    char buffer[1024] = "x";
    EXPECT_EQ(GetDataRootDirectory(buffer, sizeof buffer), 0U);
    EXPECT_EQ(GetLogsDirectory(buffer, sizeof buffer), 0U);
    EXPECT_EQ(GetCameraFilesDirectory(buffer, sizeof buffer), 0U);
    EXPECT_EQ(GetGenICamDirectory(buffer, sizeof buffer), 0U);
    // None of the four calls wrote anything, not even a terminator.
    EXPECT_STREQ(buffer, "x");
}

TEST(DataDirectories, SystemFoldersEndWithASeparator) {
    // A file name can be appended directly, without adding a separator.
    EXPECT_EQ(getSystemDirectory().back(), '/');
    EXPECT_EQ(getWindowsDirectory().back(), '/');
}

TEST(RegistryAccess, StoresAndReadsValues) {
    const os::RegistryKey machine = os::RegistryKey::localMachine();
    os::RegistryKey key;
    std::uint32_t disposition = 0;
    // One call creates the whole path, and the disposition tells a new key from one that was
    // already there.
    ASSERT_EQ(RegistryAccess::createKey(machine, "SOFTWARE\\Test\\Deep", 0, nullptr, kRegOptionNonVolatile,
                                        kKeyAllAccess, nullptr, &key, &disposition),
              os::kErrorSuccess);
    EXPECT_EQ(disposition, kRegCreatedNewKey);
    const std::uint32_t number = 0x12345678;
    // The first 4 is the value's type and the last its size in bytes; both come back from the
    // query below.
    ASSERT_EQ(RegistryAccess::setValue(key, "Number", 0, 4, reinterpret_cast<const std::uint8_t*>(&number), 4),
              os::kErrorSuccess);

    os::RegistryKey opened;
    // Key names match regardless of case, and so does the value name in the query that follows.
    ASSERT_EQ(RegistryAccess::openKey(machine, "software\\TEST\\deep", 0, kKeyRead, &opened), os::kErrorSuccess);
    std::uint32_t type = 0, size = 0, read = 0;
    // Without a data buffer the query only reports type and size.
    EXPECT_EQ(RegistryAccess::queryValue(opened, "number", nullptr, &type, nullptr, &size), os::kErrorSuccess);
    EXPECT_EQ(type, 4U);
    EXPECT_EQ(size, 4U);
    // Two bytes cannot hold the four-byte value. The call fails but raises size to 4, so the next
    // call can repeat it unchanged and succeed.
    size = 2;
    EXPECT_EQ(
        RegistryAccess::queryValue(opened, "Number", nullptr, nullptr, reinterpret_cast<std::uint8_t*>(&read), &size),
        os::kErrorMoreData);
    EXPECT_EQ(size, 4U);
    EXPECT_EQ(
        RegistryAccess::queryValue(opened, "Number", nullptr, nullptr, reinterpret_cast<std::uint8_t*>(&read), &size),
        os::kErrorSuccess);
    EXPECT_EQ(read, number);

    // Creating the same path again opens the existing key, and only the disposition shows the
    // difference.
    ASSERT_EQ(RegistryAccess::createKey(machine, "SOFTWARE\\Test\\Deep", 0, nullptr, 0, kKeyAllAccess, nullptr, &key,
                                        &disposition),
              os::kErrorSuccess);
    EXPECT_EQ(disposition, kRegOpenedExistingKey);
    // Deleting the parent takes the subkey with it, which the failed open confirms.
    EXPECT_EQ(RegistryAccess::deleteKey(machine, "SOFTWARE\\Test"), os::kErrorSuccess);
    EXPECT_EQ(RegistryAccess::openKey(machine, "SOFTWARE\\Test\\Deep", 0, kKeyRead, &opened), os::kErrorFileNotFound);
}

TEST(DebugPrintf, FormatsToTheDebugOutput) {
    DebugCapture output;
    // %Iu is the Microsoft format for size_t; DebugPrintf must accept it, although the standard C
    // spelling is %zu.
    DebugPrintf("%s: %d of %Iu\n", "ox::test", 3, std::size_t{4});
    EXPECT_EQ(output.text(), "ox::test: 3 of 4\n");
}

TEST(Platform, NamesTheProcessAndOffersNoProcessorFeatures) {
    EXPECT_EQ(getCurrentProcessId(), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(getCPUFeatureFlags(), 0);
}

}  // namespace
}  // namespace ox::test
