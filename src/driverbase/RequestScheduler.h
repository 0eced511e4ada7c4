// The worker thread of a driver instance and its queues. The worker hands queued requests to the device,
// completes the finished ones into the result queues, passes device controls on and carries out resets.
// Any other thread may call the public members.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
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
    ~RequestScheduler();
    RequestScheduler(const RequestScheduler&) = delete;
    RequestScheduler& operator=(const RequestScheduler&) = delete;

    // The driver must have its chain.
    void StartWorkerThread();
    // Returns when the worker has ended. Whoever waits for it is released, and later posts fail.
    void EndWorkerThread();
    bool isRunning() const { return m_running; }
    bool onWorkerThread() const { return std::this_thread::get_id() == m_workerId.load(); }
    void setPriority(int priority);
    std::uint32_t priority() const;

    // A prepared request; it waits until the device can take it. False when the worker has ended.
    bool postRequest(CProcHead* request);
    // A completion or a message, which the worker handles whatever state the device is in.
    bool post(const CRQItem& item) { return m_deviceQueue.push(item) == PushResult::Queued; }

    bool hasResultQueue(int index) const { return index >= 0 && index < std::ssize(m_resultQueues); }
    bool hasResultWaiter(int index) const { return hasResultQueue(index) && m_resultQueues[index].hasConsumer(); }
    // The number of a finished request, or a negative code.
    int waitForResult(std::uint32_t timeout_ms, int resultQueue);

    // Aborts the device and clears the queues. The clear lasts until the device has given back its
    // last request; so does this call.
    int reset(std::uint32_t first, std::uint32_t second);
    bool isClearing() const { return m_clearing; }
    // Returns when no clear is in progress, when the clear only waits for a device that has gone, or
    // when the worker has ended.
    void waitForEndOfClear();
    // For the worker itself, which cannot post to itself and wait.
    void sendDeviceControl(TDeviceControl event, void* parameter) { SendDeviceControl(event, &parameter, 1); }

private:
    using Queue = CQueue<CRQItem>;

    // For the log.
    struct Counters {
        std::uint32_t requestsTaken = 0;  // from the request queue: handed to the device, or dropped
        std::uint32_t requestsDropped = 0;
        std::uint32_t requestsCompleted = 0;
        std::uint32_t resultsDropped = 0;
        std::uint32_t itemsDrained = 0;  // of any type, from the request queue by a clear

        std::uint32_t unfinished() const { return requestsTaken - requestsCompleted - requestsDropped; }
    };

    static std::uint32_t WorkerThreadEntry(void* scheduler);
    void WorkerThread();
    Queue* WaitForWork(std::uint32_t timeout_ms, bool acceptRequests);
    void dispatch(const CRQItem& item);
    void startRequest(CProcHead* request);
    void completeRequest(CProcHead& request, RequestResult result, bool countErrors);
    void SendDeviceControl(TDeviceControl event, void* data, std::size_t count);
    void beginClear(const CRQItem& item);
    void ClearRequestQueue();
    void CheckEndOfClearQueue();
    void releaseDoneEvents();
    void setClearing(bool clearing);
    // Lets the callers go while the clear still waits for requests in the device.
    void detachClear();
    void leave();
    // Runs a step of the worker's and logs what it throws: the worker must go on.
    template <class Step>
    void survive(const char* what, Step step);

    CDriver& m_driver;
    LogMsgWriter* m_log;
    RequestStatistics& m_statistics;

    CQueueEvent<CRQItem> m_queueEvent;
    Queue m_requestQueue{Queue::kUnlimited, &m_queueEvent};
    Queue m_deviceQueue{Queue::kUnlimited, &m_queueEvent};
    std::vector<Queue> m_resultQueues;
    std::atomic<bool> m_clearing = false;
    bool m_clearDetached = false;  // under the lock
    std::mutex m_clearLock;
    std::condition_variable m_clearEnded;

    // The worker's own.
    Counters m_counters;
    int m_inDevice = 0;                 // requests handed to the device and not yet completed
    std::vector<CEvent*> m_doneEvents;  // of the resets whose clear goes on
    std::vector<CEvent*> m_endOfClearListeners;

    std::atomic<bool> m_running = false;
    std::atomic<std::thread::id> m_workerId;
    mutable std::mutex m_threadLock;  // the priority may be changed from several threads
    bool m_ended = false;             // the thread has been ended and is not started again
    CThread m_thread;
};

}  // namespace ox
