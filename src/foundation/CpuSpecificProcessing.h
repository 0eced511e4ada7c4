// Lets the imaging primitives choose their code for this processor. Called once, before any filter runs.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/Platform.h"

namespace ox {

const char* CpuTypeToString(std::uint32_t code);

// `requested` is a processor-type code, 0 for the processor found, or negative to only ask for its type.
// `type` and `messages` may be null. True when every step has succeeded.
bool InitCpuSpecificProcessing(int requested, std::uint32_t* type, std::ostream* messages);

}  // namespace ox
