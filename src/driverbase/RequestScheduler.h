// The worker thread of a driver instance and its queues. The worker hands queued requests to the device,
// completes the finished ones into the result queues, passes device controls on and carries out resets.
// Any other thread may call the public members.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "driverbase/DeviceControl.h"
#include "driverbase/Queue.h"
#include "driverbase/RQItem.h"
#include "driverbase/RequestTypes.h"
#include "foundation/Thread.h"

namespace ox {

class CDriver;
class CProcHead;
class LogMsgWriter;
class RequestStatistics;

class RequestScheduler {
public:
    RequestScheduler(CDriver& driver, RequestStatistics& statistics, int resultQueueCount);

    // The driver must have its chain.
    void StartWorkerThread();
    // Returns when the worker has ended. Whoever waits for it is released, and later posts fail.
    void EndWorkerThread();
    bool isRunning() const { return m_running; }
    void setPriority(int priority);

    // A prepared request; it waits until the device can take it.
    void postRequest(CProcHead* request);
    // A completion or a message, which the worker handles whatever state the device is in.
    bool post(const CRQItem& item) { return m_deviceQueue.push(item) == PushResult::Queued; }

    bool hasResultQueue(int index) const { return index >= 0 && index < std::ssize(m_resultQueues); }
    // The number of a finished request, or a negative code.
    int waitForResult(std::uint32_t timeout_ms, int resultQueue);

    // Aborts the device and clears the queues. The clear lasts until the device has given back its
    // last request; so does this call.
    int reset(std::uint32_t first, std::uint32_t second);
    void waitForEndOfClear();

private:
    using Queue = CQueue<CRQItem>;

    // For the log.
    struct Counters {
        std::uint32_t requestsTaken = 0;  // from the request queue: handed to the device, or dropped
        std::uint32_t requestsDropped = 0;
        std::uint32_t requestsCompleted = 0;
        std::uint32_t resultsDropped = 0;

        std::uint32_t unfinished() const { return requestsTaken - requestsCompleted - requestsDropped; }
    };

    void WorkerThread();
    Queue* WaitForWork(std::uint32_t timeout_ms, bool acceptRequests);
    void dispatch(const CRQItem& item);
    void startRequest(CProcHead* request);
    void completeRequest(CProcHead& request, RequestResult result, bool countErrors);
    void SendDeviceControl(TDeviceControl event, void* data, std::size_t count);
    void beginClear(const CRQItem& item);
    void ClearRequestQueue();
    void CheckEndOfClearQueue();
    void releaseWaiters();
    void leave();
    template <class Step>
    void survive(Step step);

    CDriver& m_driver;
    LogMsgWriter* m_log;
    RequestStatistics& m_statistics;

    CQueueEvent<CRQItem> m_queueEvent;
    Queue m_requestQueue{Queue::kUnlimited, &m_queueEvent};
    Queue m_deviceQueue{Queue::kUnlimited, &m_queueEvent};
    std::vector<Queue> m_resultQueues;
    std::atomic<bool> m_clearing = false;

    // The worker's own.
    Counters m_counters;
    std::vector<CEvent*> m_endOfClearListeners;

    std::atomic<bool> m_running = false;
    std::mutex m_threadLock;  // the priority may be changed from several threads
    CThread m_thread;
};

}  // namespace ox
