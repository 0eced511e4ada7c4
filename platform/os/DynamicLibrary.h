// Shared libraries loaded at run time, and the version that a library carries in its file. Any
// thread; one library object belongs to one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ox::os {

class DynamicLibrary {
public:
    // A name without a separator is looked for along the system's library path. Null on failure,
    // with the reason in lastError().
    static std::unique_ptr<DynamicLibrary> open(const std::string& name);

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // Null when the library exports no such symbol.
    void* symbol(const char* name) const;
    // The full path of the library's file.
    std::string path() const;
    void* handle() const { return m_handle; }

private:
    explicit DynamicLibrary(void* handle) : m_handle(handle) {}

    void* m_handle;
};

// The file of a loaded library's handle; the program's own for null.
std::string libraryPath(void* handle);

// Major, minor, build and revision.
using ModuleVersion = std::array<uint16_t, 4>;

// The version that a library or program declared with OX_MODULE_VERSION (ModuleVersion.h); none
// when the file cannot be read or declares none.
std::optional<ModuleVersion> readModuleVersion(const std::string& path);

}  // namespace ox::os
