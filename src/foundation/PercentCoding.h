// Percent coding of texts such as file paths. Any thread.
#pragma once

#include <string>

namespace ox {

// False for control characters, the blank and \ " ^ & ` < > [ ] { }; true for all others.
bool isUrlSafeChar(unsigned char c);

// Backslashes become '/', and every character that is not safe becomes '%' and two lower-case
// hexadecimal digits.
std::string percentEncode(const std::string& text);

// Every '%' with two characters behind it becomes the character they give in hexadecimal (0 when
// they are no digits); a '%' with fewer behind it stays as it is.
std::string percentDecode(const std::string& text);

}  // namespace ox
