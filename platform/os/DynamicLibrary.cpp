/*
 * Wraps the dynamic loader, and reads a module's version from its ELF file without loading it. For
 * the version, the file is mapped, or read when mapping fails; the named section is then found
 * through the section headers and its record checked. Offsets and sizes are compared with the
 * file's length before use, so a truncated or foreign file yields no version.
 */
#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "platform/os/ErrorCodes.h"
#include "platform/os/FileDescriptor.h"
#include "platform/os/Files.h"
#include "platform/os/ModuleVersion.h"
#include "platform/os/Process.h"

namespace ox::os {
namespace {

// A view of the file's bytes that never reads past their end.
template <class T>
std::optional<T> readAt(std::string_view file, uint64_t offset) {
    // Subtracts where offset + sizeof(T) could wrap for a huge offset. In a file of 100 bytes, a T
    // of 64 fits at offsets up to 36.
    if (offset > file.size() || file.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    T value;
    // Copied because the offset need not be aligned for T.
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// The result points into the given bytes and is valid only as long as they are.
std::optional<std::string_view> sectionNamed(std::string_view file, std::string_view wanted) {
    const auto header = readAt<Elf64_Ehdr>(file, 0);
    // The entry size must match because sectionAt steps through the table by sizeof(Elf64_Shdr).
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shentsize != sizeof(Elf64_Shdr)) {
        return std::nullopt;
    }
    const auto sectionAt = [&](uint64_t index) {
        return readAt<Elf64_Shdr>(file, header->e_shoff + index * sizeof(Elf64_Shdr));
    };
    // This section holds the names of the others; each sh_name is an offset into it.
    const auto names = sectionAt(header->e_shstrndx);
    if (!names || names->sh_offset > file.size() || file.size() - names->sh_offset < names->sh_size) {
        return std::nullopt;
    }
    const std::string_view nameTable = file.substr(names->sh_offset, names->sh_size);
    for (uint64_t index = 0; index < header->e_shnum; ++index) {
        const auto section = sectionAt(index);
        // A NOBITS section, such as .bss, occupies no bytes in the file, so there is nothing to
        // return for it.
        if (!section || section->sh_name >= nameTable.size() || section->sh_type == SHT_NOBITS) {
            continue;
        }
        const char* const start = nameTable.data() + section->sh_name;
        // Bounded, because the last name in the table may lack its terminating zero.
        const std::string_view name(start, ::strnlen(start, nameTable.size() - section->sh_name));
        if (name == wanted && section->sh_offset <= file.size() &&
            file.size() - section->sh_offset >= section->sh_size) {
            return file.substr(section->sh_offset, section->sh_size);
        }
    }
    return std::nullopt;
}

// A regular file mapped for reading: only the pages that are looked at are read, and none stays resident, where a
// module with its debugging information runs to many megabytes.
class MappedFile {
public:
    // Any failure leaves the object empty, which operator bool shows. The descriptor closes when
    // the constructor returns; the mapping does not need it. An empty file is turned away because
    // mmap refuses a length of 0.
    explicit MappedFile(const std::string& path) {
        const FileDescriptor file(path, O_RDONLY);
        struct stat status {};
        if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
            return;
        }
        const auto size = static_cast<size_t>(status.st_size);
        void* const data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (data != MAP_FAILED) {
            m_data = data;
            m_size = size;
        }
    }
    ~MappedFile() {
        if (m_data != nullptr) {
            ::munmap(m_data, m_size);
        }
    }
    // A copy would unmap the same pages twice.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    explicit operator bool() const { return m_data != nullptr; }
    std::string_view bytes() const { return {static_cast<const char*>(m_data), m_size}; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
};

std::optional<ModuleVersion> versionIn(std::string_view file) {
    const auto section = sectionNamed(file, kModuleVersionSection);
    if (!section) {
        return std::nullopt;
    }
    // A section shorter than the record counts as having no version, as does a different magic.
    const auto record = readAt<ModuleVersionRecord>(*section, 0);
    if (!record || std::memcmp(record->magic, kModuleVersionMagic, sizeof kModuleVersionMagic) != 0) {
        return std::nullopt;
    }
    return ModuleVersion{record->fields[0], record->fields[1], record->fields[2], record->fields[3]};
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& name) {
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the library's symbols out of the lookup for libraries loaded later.
    void* const handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlopen explains itself through dlerror, not errno, so every failure gets this one code.
        setLastError(kErrorFileNotFound);
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
    ::dlclose(m_handle);
}

void* DynamicLibrary::symbol(const char* name) const {
    return ::dlsym(m_handle, name);
}

std::string DynamicLibrary::path() const {
    return libraryPath(m_handle);
}

std::string libraryPath(void* handle) {
    const link_map* map = nullptr;
    // The loader lists the main program under an empty name, so that case ends at the executable's
    // path too.
    if (handle == nullptr || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name[0] == '\0') {
        return executablePath();
    }
    return map->l_name;
}

std::optional<ModuleVersion> readModuleVersion(const std::string& path) {
    const MappedFile mapped(path);
    if (mapped) {
        // The version is returned by value, so it outlives the mapping.
        return versionIn(mapped.bytes());
    }
    // What cannot be mapped is read, and fails as a read fails.
    const std::optional<std::string> file = readFile(path);
    return file ? versionIn(*file) : std::nullopt;
}

}  // namespace ox::os
