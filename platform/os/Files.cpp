/*
 * Locates the data folders, turns arbitrary names into file names, and reads, replaces and lists
 * files. Creating folders, reading and replacing leave the reason for a failure in the thread's
 * last error; listing does not. A regular file is replaced by writing a draft beside it and
 * renaming that, so a reader finds either the old content or the new, never a part.
 */
#include "platform/os/Files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/os/FileDescriptor.h"

namespace ox::os {
namespace {

namespace fs = std::filesystem;

// In bytes after escaping. Common Linux file systems allow 255, so 55 remain for an extension.
constexpr size_t kLongestEscapedName = 200;

// An unset variable and an empty one look the same to the callers.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Spelled out because isalnum depends on the locale, and the same name must always give the same
// file.
bool isPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ' ';
}

// FNV-1a: stored names depend on it, so it cannot be std::hash.
uint64_t fingerprint(std::string_view text) {
    // The standard 64-bit start value and prime; the product is meant to wrap.
    uint64_t hash = 0xcbf29ce484222325;
    // Unsigned, so that bytes from 0x80 up are not sign-extended into the hash.
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 0x100000001b3;
    }
    return hash;
}

bool writeAll(const FileDescriptor& file, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = retryInterrupted([&] { return ::write(file.get(), content.data(), content.size()); });
        if (written < 0) {
            return false;
        }
        // write() may accept only part of the data; the next round sends the rest.
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

// OX_HOME is used as it is; the other bases get a subfolder. With only HOME=/home/u set, the
// result is /home/u/.local/share/oxKestrel.
std::string homeFolder() {
    std::string home = variable("OX_HOME");
    if (home.empty()) {
        const std::string data = variable("XDG_DATA_HOME");
        home = (data.empty() ? variable("HOME") + "/.local/share" : data) + "/oxKestrel";
    }
    // Callers append "/...", so trailing slashes go; a lone "/" stays.
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return home;
}

std::string documentsFolder(bool machineScope) {
    return homeFolder() + (machineScope ? "/documents" : "/user-documents");
}

// "a/b" becomes "a%2Fb" and ".x" becomes "%2Ex", which also rules out "." and "..". The percent
// sign is itself escaped, so two different short names cannot meet.
std::string escapeName(std::string_view name) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : name) {
        if (isPlain(c) || (c == '.' && !escaped.empty())) {
            escaped += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            escaped += {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
        }
    }
    // A fingerprint of 20 digits makes a tail of 21, so the first 179 characters stay and the
    // result has exactly 200. "~" is otherwise escaped, so a shortened name cannot equal a
    // complete one.
    if (escaped.size() > kLongestEscapedName) {
        const std::string tail = "~" + std::to_string(fingerprint(name));
        escaped.replace(kLongestEscapedName - tail.size(), std::string::npos, tail);
    }
    // A lone "%" cannot come from another name, because an escape has two digits after it.
    return escaped.empty() ? "%" : escaped;
}

std::string nativePath(std::string_view path) {
    std::string result(path);
    std::ranges::replace(result, '\\', '/');
    return result;
}

bool createFolders(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        setLastError(errorFromErrno(error.value()));
    }
    return !error;
}

std::optional<std::string> readFile(const std::string& path) {
    const FileDescriptor file(path, O_RDONLY);
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0) {
        failWithErrno();
        return std::nullopt;
    }
    std::string content;
    // The size is only a hint for the allocation; the loop reads to the end, so pipes and growing
    // files work too.
    content.reserve(S_ISREG(status.st_mode) ? static_cast<size_t>(status.st_size) : 0);
    char block[16384];
    // 0 ends the loop at the end of the file; -1 enters it and is handled as a failure.
    while (const ssize_t count = retryInterrupted([&] { return ::read(file.get(), block, sizeof block); })) {
        if (count < 0) {
            failWithErrno();
            return std::nullopt;
        }
        content.append(block, static_cast<size_t>(count));
    }
    return content;
}

bool replaceFile(const std::string& path, std::string_view content) {
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a pipe is written to, not replaced.
        const FileDescriptor file(path, O_WRONLY);
        return (file && writeAll(file, content)) || failWithErrno();
    }
    // A rename needs write permission on the folder alone, so without this check a read-only file
    // would be replaced.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        return failWithErrno();
    }
    std::error_code ignored;
    const fs::path target = exists ? fs::canonical(path, ignored) : fs::path(path);  // keeps a symbolic link
    // Together with the process id, keeps the drafts of concurrent threads and processes apart.
    // The draft shares the target's folder because rename() cannot cross file systems.
    static std::atomic<unsigned> serial;
    const std::string draft =
        target.parent_path() / (".draft-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    ::unlink(draft.c_str());  // left by a killed process that had the same id
    const FileDescriptor file(draft, O_WRONLY | O_CREAT | O_EXCL);
    // The order matters: the old permissions are set before any content goes in, and the rename
    // comes only after everything is written.
    if (file && (!exists || ::fchmod(file.get(), old.st_mode & ACCESSPERMS) == 0) && writeAll(file, content) &&
        std::rename(draft.c_str(), target.c_str()) == 0) {
        return true;
    }
    // Before the unlink, which may change errno.
    failWithErrno();
    ::unlink(draft.c_str());
    return false;
}

// Wildcards work in the last part of the path only. Names come back without the folder, in the
// directory's own order.
std::vector<std::string> listDirectory(const std::string& pattern) {
    const size_t nameStart = pattern.rfind('/') + 1;  // 0 without a separator
    const std::string folder = nameStart == 0 ? "." : pattern.substr(0, nameStart);
    std::string wildcard;
    for (const char c : pattern.substr(nameStart)) {
        // "[[]" is a set that holds just "[", so a bracket matches itself: "a[1]*" becomes
        // "a[[]1]*".
        wildcard += c == '[' ? "[[]" : std::string(1, c);
    }
    std::vector<std::string> names;
    const auto close = [](DIR* directory) { ::closedir(directory); };
    // A folder that cannot be opened gives an empty list, the same as no match.
    if (const std::unique_ptr<DIR, decltype(close)> directory{::opendir(folder.c_str())}) {
        while (const dirent* entry = ::readdir(directory.get())) {
            // Ignores case and takes a backslash literally. A leading dot gets no special
            // treatment, so "*" also returns "." and "..".
            if (::fnmatch(wildcard.c_str(), entry->d_name, FNM_NOESCAPE | FNM_CASEFOLD) == 0) {
                names.emplace_back(entry->d_name);
            }
        }
    }
    return names;
}

}  // namespace ox::os
