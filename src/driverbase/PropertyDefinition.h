// One kind of information that a request can carry, and the switch that it gets in every setting.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/properties/PropTypes.h"

namespace ox {

struct PropertyDefinition {
    std::string name;
    std::uint32_t flags = CompFlag::Normal;  // of the switch: ReadOnly for information that is always shown
    bool switchedOn = false;
    void* userData = nullptr;
};

// By position, which is the same in a request's "Info" and in a setting's "RequestInfo".
using PropertyDefinitions = std::map<int, PropertyDefinition>;

}  // namespace ox
