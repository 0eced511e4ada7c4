/*
 * Loads shared libraries by trying candidate file names in turn, and reads the version that a
 * library's file declares. The constructor and libraryExists take their candidates from the same
 * helper, but the constructor hands each one to os::DynamicLibrary::open, while libraryExists
 * looks through the folders of searchFolders and loads nothing. A version is read from the path of
 * the loaded file and then kept in the object.
 */
#include "foundation/Library.h"

#include <unistd.h>

#include "foundation/DataDirectories.h"
#include "foundation/StringHelpers.h"
#include "foundation/SystemInfo.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"

namespace ox {
namespace {

constexpr char kLibraryPrefix[] = "lib";

bool hasExtension(const std::string& name) {
    const std::string_view extension = kLibraryExtension;
    // The length test must come first: for a shorter name the subtraction would wrap and compare
    // would throw.
    return name.size() >= extension.size() &&
           name.compare(name.size() - extension.size(), std::string::npos, extension) == 0;
}

// The file name as given, then with the "lib" prefix when it names no folder and has none.
std::vector<std::string> fileNamesFor(std::string name, bool addExtension) {
    if (addExtension) {
        name = appendDllExtension(name);
    }
    std::vector<std::string> names{name};
    // With the extension added, "foo" gives "foo.so" and "libfoo.so", while "libfoo" and "dir/foo"
    // give one name each.
    if (name.find('/') == std::string::npos && !name.starts_with(kLibraryPrefix)) {
        names.push_back(kLibraryPrefix + name);
    }
    return names;
}

std::string withSeparator(std::string folder) {
    // An empty folder stays empty and so means the current one; a '/' would turn it into the root.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::vector<std::string> searchFolders() {
    const std::string program = os::executablePath();
    const std::size_t last = program.find_last_of("/\\");
    // The cut keeps the separator, "/opt/app/tool" giving "/opt/app/", because libraryExists
    // appends the file name directly.
    std::vector<std::string> folders{last == std::string::npos ? "" : program.substr(0, last + 1), "",
                                     getSystemDirectory(), getWindowsDirectory()};
    std::string path;
    if (getEnvironmentVariable("PATH", &path)) {
        std::vector<std::string> entries;
        split(path, ";:", entries);
        for (const std::string& entry : entries) {
            folders.push_back(withSeparator(entry));
        }
    }
    return folders;
}

}  // namespace

CLibrary::CLibrary(const char* name, bool addExtension) : m_name(name != nullptr ? name : "") {
    for (const std::string& file : fileNamesFor(m_name, addExtension)) {
        m_library = os::DynamicLibrary::open(file);
        if (m_library != nullptr) {
            m_name = file;
            break;
        }
    }
    // After a failed load name() still shows the extension, but no "lib" prefix: "foo" becomes
    // "foo.so".
    if (m_library == nullptr && addExtension) {
        m_name = appendDllExtension(m_name);
    }
}

// Defined here because the header only declares os::DynamicLibrary, and unique_ptr needs the whole
// type to delete it.
CLibrary::~CLibrary() = default;

bool CLibrary::isLoaded() const {
    return m_library != nullptr;
}

std::string CLibrary::fileName() const {
    return m_library != nullptr ? m_library->path() : "";
}

void* CLibrary::getProcAddress(const char* symbol) const {
    return m_library != nullptr ? m_library->symbol(symbol) : nullptr;
}

const VersionInfo& CLibrary::fileVersion() {
    // A major number of kNone means that no version has been found yet, so a version once found is
    // not read again.
    if (m_fileVersion.m_major == VersionInfo::kNone && isLoaded()) {
        getFileVersion(fileName(), m_fileVersion);
    }
    return m_fileVersion;
}

std::string CLibrary::versionString(const std::string& separator) {
    return fileVersion().toString(separator);
}

bool libraryExists(const char* name, bool addExtension) {
    if (name == nullptr) {
        return false;
    }
    const std::vector<std::string> files = fileNamesFor(name, addExtension);
    for (const std::string& folder : searchFolders()) {
        for (const std::string& file : files) {
            // Tests only that the file can be read. An absolute name matches through the empty
            // folder, which puts nothing before it.
            if (::access((folder + file).c_str(), R_OK) == 0) {
                return true;
            }
        }
    }
    return false;
}

std::string appendDllExtension(std::string name) {
    if (!hasExtension(name)) {
        name += kLibraryExtension;
    }
    return name;
}

std::string getModuleFileName(void* module) {
    return os::libraryPath(module);
}

void getFileVersion(const std::string& path, VersionInfo& version) {
    const auto declared = os::readModuleVersion(path);
    if (!declared) {
        // Clears what the caller's object held, so that an earlier version cannot pass for this
        // file's.
        version = VersionInfo();
        return;
    }
    version.set((*declared)[0], (*declared)[1], (*declared)[2], (*declared)[3]);
}

std::string getModuleVersionString(const char* moduleName) {
    CLibrary library(moduleName, true);
    // A major number of 0 is a valid version; only a negative one leads to "unknown".
    if (library.isLoaded() && library.fileVersion().m_major >= 0) {
        return library.versionString(".");
    }
    return "unknown";
}

std::vector<std::string> listDirectory(const std::string& pattern) {
    return os::listDirectory(os::nativePath(pattern));
}

}  // namespace ox
