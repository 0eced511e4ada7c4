#include "camera/exports/DriverInstance.h"

#include <memory>

#include "camera/Kestrel.h"
#include "camera/peripherals/KestrelPeripherals.h"
#include "device/DeviceKestrel.h"
#include "driverbase/FuncObj.h"
#include "foundation/Error.h"
#include "imageproc/stages/Stages.h"

namespace ox {

namespace {

// The camera function builds its own settings, system settings and information list; these come after them.
KestrelFuncParts cameraParts() {
    return {KestrelPeripherals::factory()};
}

}  // namespace

CompHandle openDriverInstance(DeviceBase& device) {
    auto* kestrel = dynamic_cast<DeviceKestrel*>(&device);
    if (kestrel == nullptr) {
        throw EInternalError("The device is no camera of this family");
    }
    auto driver = std::make_unique<CKestrel>(kestrel, cameraParts(), &createStage);
    const CompHandle handle = driver->GetHandle().hObj();
    // From here on the instance belongs to its "DriverData" list, through which DriverClose deletes it.
    static_cast<void>(driver.release());
    return handle;
}

}  // namespace ox
