// Reading values. Each function runs the property's read callbacks first and takes the lock itself.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/properties/PropTypes.h"

namespace ox::props {

void readValues(CompHandle handle, const ValueArray& values, int first);
void readBinary(CompHandle handle, std::span<char> destination, int index);
std::string readAsText(CompHandle handle, std::string_view format, int index);
std::string readRangeAsText(CompHandle handle, std::string_view format, std::string_view separator, std::uint32_t first,
                            std::uint32_t last);

}  // namespace ox::props
