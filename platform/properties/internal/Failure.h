// How a result code travels inside the library, up to the entry point that returns it.
#pragma once

#include "platform/properties/PropError.h"

namespace ox::props {

struct Failure {
    int code;
};

inline void require(bool condition, int code) {
    if (!condition) [[unlikely]] {
        throw Failure{code};
    }
}

}  // namespace ox::props
