// The system around the module: its family and version, the build's bitness, texts of system error
// codes, environment variables and the local time. Any thread, except that the environment must not
// be changed while another thread reads it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace ox {

enum OSPlatform : std::uint32_t { ospUnknown = 0, osp9x = 1, ospNT = 2 };
enum BuildBitness : std::uint32_t { bb32 = 1, bb64 = 2 };

std::uint32_t getOSPlatform();
// Writes the kernel's major and minor version when it can be read; either pointer may be null.
std::uint32_t getOSVersion(std::uint32_t* major, std::uint32_t* minor);
std::string getOSName();
std::uint32_t getBuildBitness();
std::string getBuildBitnessText();

// One line of text; "" for a code that has none.
std::string getErrorText(std::uint32_t code);
// The calling thread's last system error code; its text goes to `text` unless that is null.
std::uint32_t getLastErrorText(std::string* text);

// False when the variable does not exist; `value` may be null.
bool getEnvironmentVariable(const std::string& name, std::string* value);
// A null value removes the variable.
bool setEnvironmentVariable(const std::string& name, const std::string* value);

// Nothing for a null pointer.
void getLocalTime(std::tm* time);

void toForwardSlashes(std::string& path);

}  // namespace ox
