// The module's diagnostic list: the usage report of its counted classes, refreshed by its "Update@v" method.
// The exports create and delete it; the method runs on whichever thread calls it.
#pragma once

#include "camera/exports/ModuleState.h"

namespace ox {

// The list is named after the family, at the library's root.
void createDiagnosticList(ModuleState& state);
void deleteDiagnosticList(ModuleState& state);

// Writes one text for each counted class, live or not, into the "ObservedObjects" of `state`.
int updateUsageReport(const ModuleState& state);

}  // namespace ox
