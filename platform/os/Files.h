// The folder that holds all state, safe file names, and whole-file reads and writes. Any thread.
// A function that fails leaves the reason in lastError().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ox::os {

// $OX_HOME, by default "oxKestrel" in the XDG data folder. No trailing separator.
std::string homeFolder();

// The machine-wide documents folder, or the user's own; both lie in the home folder.
std::string documentsFolder(bool machineScope = true);

// Makes one path component of any text, such as a serial number: the result holds no separator,
// is never empty, "." or "..", and leaves room for a suffix. Different texts give different
// results, and letters, digits, blanks, '-', '_' and inner dots stay as they are.
std::string escapeName(std::string_view name);

// The path with every backslash turned into a separator.
std::string nativePath(std::string_view path);

// Creates the folder and its parents; true also when it exists.
bool createFolders(const std::string& path);

std::optional<std::string> readFile(const std::string& path);

// Creates or replaces the file in one step: a reader sees the old content or the new, never a part.
bool replaceFile(const std::string& path, std::string_view content);

// The names of the entries that match the '*' and '?' in the pattern's last component.
std::vector<std::string> listDirectory(const std::string& pattern);

}  // namespace ox::os
