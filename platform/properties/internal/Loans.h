// Texts that are handed out by pointer. While its thread has a scope open, a lent text stays alive
// whatever happens to its component.
#pragma once

#include <memory>

#include "platform/properties/internal/Value.h"

namespace ox::props {

void beginLoans();
void endLoans();

void keepForLoan(std::shared_ptr<const void> owner);
const char* lend(const Text& text);

}  // namespace ox::props
