// Shared libraries loaded at run time, the search for one, and the version that a library declares
// in its file (OX_MODULE_VERSION of platform/os/ModuleVersion.h). A CLibrary object belongs to one
// thread at a time; the free functions may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/UsageInfo.h"
#include "foundation/VersionInfo.h"

namespace ox {

namespace os {
class DynamicLibrary;
}

// The system's extension of a library's file.
inline constexpr char kLibraryExtension[] = ".so";

class CLibrary {
public:
    // With addExtension, the system's extension is appended unless the name ends with it. A name
    // without a folder is also tried with the system's "lib" prefix.
    CLibrary(const char* name, bool addExtension);
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    ~CLibrary();

    bool isLoaded() const;
    const char* name() const { return m_name.c_str(); }
    // The full path of the loaded file; "" when nothing is loaded.
    std::string fileName() const;
    // Null when nothing is loaded or nothing is exported under that name.
    void* getProcAddress(const char* symbol) const;
    // Read once, from the file, while the library is loaded; all -1 when it declares none.
    const VersionInfo& fileVersion();
    std::string versionString(const std::string& separator);

private:
    std::unique_ptr<os::DynamicLibrary> m_library;
    std::string m_name;
    VersionInfo m_fileVersion;

    USAGE(CLibrary)
};

// Whether a file of that name lies in the program's folder, the current folder, the system's or
// installation's library folder or a folder of PATH, in this order.
bool libraryExists(const char* name, bool addExtension);
// The name, with the system's extension unless it ends with it (compared with case).
std::string appendDllExtension(std::string name);
// The file of a loaded library; the program's own for a null handle.
std::string getModuleFileName(void* module);
// All -1 when the file declares no version.
void getFileVersion(const std::string& path, VersionInfo& version);
// "major.minor.build.revision" of the named library, or "unknown". Loading a library runs its
// initialisation, as any load does.
std::string getModuleVersionString(const char* moduleName);
// The names of the entries that match the wildcards in the last component, in the system's order.
std::vector<std::string> listDirectory(const std::string& pattern);

}  // namespace ox
