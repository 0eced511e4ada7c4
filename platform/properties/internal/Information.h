// Questions about components, and their parameters. Each function takes the lock itself.
#pragma once

#include <span>
#include <string_view>

#include "platform/properties/PropTypes.h"

namespace ox::props {

TaggedValue getInformation(CompHandle handle, CompInfo item, std::span<const TaggedValue> in);
void setParameter(CompHandle handle, CompParam id, std::span<const TaggedValue> values);
// kInvalidHandle when there is none.
CompHandle findBelow(CompHandle list, std::string_view name, int maxDepth);

}  // namespace ox::props
