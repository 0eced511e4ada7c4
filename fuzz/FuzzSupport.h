// What the fuzz targets share: the input as a file of a folder of their own, and a property list that is
// deleted with its last use. A target stops the process with a message when an invariant fails, so that the
// fuzzer keeps the input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/CompAccess.h"
#include "foundation/ListBuilder.h"
#include "platform/properties/PropHandling.h"

namespace ox::fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder below the system's temporary one, made once per process and removed when it ends.
inline const std::filesystem::path& scratchFolder() {
    struct Folder {
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "oxfuzz.XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                fail("no temporary folder");
            }
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

// Writes the input to the file of that name in the scratch folder and returns its path.
inline std::string scratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = scratchFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

// A new list in the library's root, deleted with everything in it.
class ScratchList : public ListBuilder {
public:
    ScratchList() : ListBuilder(CCompAccess().listRegister("FuzzScratch" + std::to_string(++s_count))) {}
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    ~ScratchList() { phDeleteComponent(hObj()); }

private:
    static inline int s_count = 0;
};

}  // namespace ox::fuzz
