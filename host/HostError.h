// What ends oxsphere: one line for the user, and a non-zero exit.
#pragma once

#include <stdexcept>
#include <string>

namespace oxsphere {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace oxsphere
