#include "camera/exports/DriverInstance.h"

#include "foundation/Error.h"

namespace ox {

CompHandle openDriverInstance(DeviceBase&) {
    throw EInternalError("The camera driver is not available in this build");
}

}  // namespace ox
