// How bytes that XML cannot carry are written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ox::props {

std::string toBase64(std::string_view bytes);
// White space is skipped.
std::optional<std::string> fromBase64(std::string_view text);

}  // namespace ox::props
