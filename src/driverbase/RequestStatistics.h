// The "Statistics" list of a driver instance. The worker thread feeds it; any thread may reset it.
#pragma once

#include <functional>

#include "driverbase/DriverEntries.h"
#include "driverbase/FrameRateEstimator.h"
#include "driverbase/RequestTypes.h"
#include "foundation/CriticalSection.h"
#include "foundation/ObjectHandler.h"
#include "foundation/Time.h"

namespace ox {

class CProcHead;

class RequestStatistics {
public:
    // Keeps the device's own figures; it is called under the lock of the statistics.
    using DeviceHook = std::function<void(RequestResult result, CProcHead* request, bool reset)>;

    // Creates the list, with `resetMethod` behind "ResetStatistics@i".
    RequestStatistics(CCompAccess driverData, Handler resetMethod, DeviceHook updateDeviceFigures);

    CCompAccess list() const { return m_list; }
    CCompAccess operator[](StatisticsEntry entry) const { return m_firstEntry[entry]; }

    // Takes a request that is about to be delivered into the frame rate, if it stands for a frame.
    void updateFrameRate(RequestResult result, const CProcHead& request);
    void UpdateStatistics(RequestResult result, CProcHead& request, bool countErrors);
    // While the device has no request: shows a frame rate of 0 once the estimate is stale.
    void dropStaleFrameRate();
    // Zeroes every number in the list, the device's too.
    void reset();

private:
    struct Counters {
        std::uint32_t frames = 0;
        std::uint32_t errors = 0;
        std::uint32_t timedOut = 0;
        std::uint32_t aborted = 0;
        std::uint32_t incomplete = 0;
    };

    void countIncompleteFrame(double missingData_pc);

    CCompAccess m_list;
    CCompAccess m_firstEntry;
    DeviceHook m_updateDeviceFigures;

    mutable CCriticalSection m_lock;
    CTime m_clock;
    FrameRateEstimator m_frameRate{0};
    Counters m_counters;
};

}  // namespace ox
