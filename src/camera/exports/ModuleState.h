// What the exports keep between calls: the enumerator, which owns the device objects and their lists, the
// diagnostic list and the parent of the library-wide lists. Plain globals without a lock: the host runs one
// export at a time.
#pragma once

#include <memory>

#include "device/DeviceEnumerator.h"
#include "foundation/CompAccess.h"

namespace ox {

struct ModuleState {
    std::unique_ptr<KestrelEnumerator> enumerator;
    CCompAccess diagnosticList;   // the root while there is none
    CCompAccess observedObjects;  // stale once the diagnostic list is gone
    CCompAccess libWideParent = CCompAccess::invalid();
};

ModuleState& moduleState();

// What the enumerator is handed from above it: the processor's primitives, the FPGA files a board may choose and
// the library-wide parent list.
EnumeratorServices enumeratorServices();

}  // namespace ox
