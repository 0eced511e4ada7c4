// Saving, loading and importing lists. Each function takes the lock itself, and never while it reads
// or writes the store.
#pragma once

#include "platform/properties/PropTypes.h"
#include "platform/properties/internal/Store.h"

namespace ox::props {

void saveList(ListId list, const Store& store);
void loadList(ListId list, const Store& store);
CompHandle importList(ListId parent, std::uint16_t index, const Store& store);

}  // namespace ox::props
