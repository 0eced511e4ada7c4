// Declares the version of the library or program that this file is linked into, where
// readModuleVersion (DynamicLibrary.h) finds it in the file. Once per library, in a source file that
// is always linked:
//
//     OX_MODULE_VERSION(1, 0, 3, 0);
#pragma once

#include <cstdint>

namespace ox::os {

// The content of the file's section kModuleVersionSection.
struct ModuleVersionRecord {
    char magic[8];
    uint16_t fields[4];
};

inline constexpr char kModuleVersionSection[] = ".oxversion";
inline constexpr char kModuleVersionMagic[8] = {'O', 'X', 'V', 'E', 'R', 'S', 'N', '1'};

}  // namespace ox::os

#define OX_MODULE_VERSION(major, minor, build, revision)                                                              \
    [[gnu::used, gnu::section(".oxversion")]] constinit const ::ox::os::ModuleVersionRecord oxModuleVersionRecord = { \
        {'O', 'X', 'V', 'E', 'R', 'S', 'N', '1'}, {(major), (minor), (build), (revision)}}
