// What the worker thread can tell the device function object, apart from requests.
#pragma once

namespace ox {

enum TDeviceControl : int {
    dcArrival = 1,  // data: the pointer that was posted, to an int that receives the result
    dcRemoval = 2,
    dcUpdateSystemSetting = 3,
    // Every request in the device has to be completed, now or soon. Data: the two 32-bit values of
    // "ImageRequestReset@iii".
    dcAbort = 4,
};

}  // namespace ox
