#include "foundation/TextValue.h"

#include "foundation/StringHelpers.h"

namespace ox {

std::size_t trim(std::string& text, const std::string& set) {
    const std::size_t left = trimLeft(text, set);
    return left + trimRight(text, set);
}

}  // namespace ox
