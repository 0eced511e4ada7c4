// Numbers and padding in texts that a user has typed into a command property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ox {

// Reads "0x1F", "-5" (the u32 pattern of -5) or digits in the default base. Returns 0, or -1 for a
// hexadecimal number of more than 8 digits; an empty text gives 0 and a value of 0.
int stringToValue(const std::string& text, std::uint32_t* value, bool hexadecimal = true);

// Removes the characters of the set from both ends; returns how many.
std::size_t trim(std::string& text, const std::string& set);

}  // namespace ox
