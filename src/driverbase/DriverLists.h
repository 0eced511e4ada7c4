// The handles of the lists that a driver instance publishes. DriverEntries.h has the positions inside them.
#pragma once

#include "foundation/CompAccess.h"

namespace ox {

struct DriverLists {
    // Made by the driver's constructor: what applications see ...
    CCompAccess driverData = CCompAccess::invalid();
    CCompAccess info = CCompAccess::invalid();
    CCompAccess methods = CCompAccess::invalid();
    CCompAccess statistics = CCompAccess::invalid();

    // ... and what they do not. Copies follow their template until they override it.
    CCompAccess hiddenRoot = CCompAccess::invalid();
    CCompAccess callbacks = CCompAccess::invalid();
    CCompAccess aoiTemplate = CCompAccess::invalid();
    CCompAccess imageBufferTemplate = CCompAccess::invalid();
    CCompAccess requestControlTemplate = CCompAccess::invalid();
    CCompAccess systemTemplate = CCompAccess::invalid();
    CCompAccess deviceSpecificTemplate = CCompAccess::invalid();
    CCompAccess settingTemplate = CCompAccess::invalid();
    CCompAccess requestTemplate = CCompAccess::invalid();
    CCompAccess updateSystemSettingsMethod = CCompAccess::invalid();

    // Made once the chain exists, so the constructors of function objects must do without them.
    CCompAccess system = CCompAccess::invalid();
    CCompAccess imagingSubsystem = CCompAccess::invalid();
    CCompAccess settings = CCompAccess::invalid();
    CCompAccess baseSetting = CCompAccess::invalid();
    CCompAccess requestControls = CCompAccess::invalid();
    CCompAccess requests = CCompAccess::invalid();
    CCompAccess deviceSpecificData = CCompAccess::invalid();
};

}  // namespace ox
