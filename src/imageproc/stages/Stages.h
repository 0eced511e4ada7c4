// The stages of the processing chain, for the driver core, which links them but does not know them.
#pragma once

#include <memory>

#include "driverbase/StageFactory.h"

namespace ox {

// The driver's StageFactory. Null for an id that is no processing stage.
std::unique_ptr<CFuncObj> createStage(StageId id, CDriver* driver);

}  // namespace ox
