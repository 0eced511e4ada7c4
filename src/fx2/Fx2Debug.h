// Messages of the controller routines, on the debug output. Each begins with the routine's name and a line number.
#pragma once

#include "foundation/DebugPrintf.h"

// FX2_MESSAGE("%s(%d): Verify error 0x%08x.\n", offset) names the calling routine and line in the first two fields.
#define FX2_MESSAGE(format, ...) ::ox::DebugPrintf(format, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
