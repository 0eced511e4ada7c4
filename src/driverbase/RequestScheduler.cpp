#include "driverbase/RequestScheduler.h"

#include "driverbase/DeviceFuncObj.h"
#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "driverbase/RequestArray.h"
#include "driverbase/RequestStatistics.h"
#include "driverbase/image/ImageBuffer.h"
#include "driverbase/image/MemMGR.h"
#include "foundation/Event.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyScopes.h"

namespace ox {

namespace {

constexpr std::uint32_t kWorkerWait_ms = 200;       // the worker looks at its run flag this often
constexpr std::uint32_t kResetPatience_ms = 10000;  // before the reset says that it goes on waiting
constexpr int kStartPriority = 5;

}  // namespace

RequestScheduler::RequestScheduler(CDriver& driver, RequestStatistics& statistics, int resultQueueCount)
    : m_driver(driver), m_log(driver.GetLogWriter()), m_statistics(statistics), m_resultQueues(resultQueueCount) {}

RequestScheduler::~RequestScheduler() {
    EndWorkerThread();
}

void RequestScheduler::StartWorkerThread() {
    const std::lock_guard lock(m_threadLock);
    m_running = true;
    m_thread.setPriority(kStartPriority);
    m_thread.begin(&RequestScheduler::WorkerThreadEntry, this, &m_running, 0);
}

std::uint32_t RequestScheduler::WorkerThreadEntry(void* scheduler) {
    static_cast<RequestScheduler*>(scheduler)->WorkerThread();
    return 0;
}

void RequestScheduler::EndWorkerThread() {
    {
        // Not held while the worker ends: it may change the priority itself on its way out.
        const std::lock_guard lock(m_threadLock);
        if (m_ended) {
            return;
        }
        m_ended = true;
        m_running = false;
    }
    post(CRQItem(_fctRequestUnlocked));  // so that the worker need not wait out its time-out first
    m_thread.end(kInfiniteTimeout);
}

void RequestScheduler::setPriority(int priority) {
    const std::lock_guard lock(m_threadLock);
    if (!m_ended) {
        m_thread.setPriority(static_cast<std::uint32_t>(priority));
    }
}

std::uint32_t RequestScheduler::priority() const {
    const std::lock_guard lock(m_threadLock);
    return m_thread.getPriority();
}

bool RequestScheduler::postRequest(CProcHead* request) {
    return m_requestQueue.push(CRQItem(_fctProcessRequest, nullptr, request)) == PushResult::Queued;
}

int RequestScheduler::waitForResult(std::uint32_t timeout_ms, int resultQueue) {
    if (!hasResultQueue(resultQueue)) {
        return Result::InvalidResultQueue;
    }
    CRQItem item;
    switch (m_resultQueues[resultQueue].pop(timeout_ms, &item)) {
        case PopResult::Item:
            if (item.Function == _fctRequestResult) {
                return CCompAccess(item.get<CompHandle>(0)).compIndex();
            }
            m_log->writeError("%s: ERROR!!! item.Function == %d.\n", "ox::CDriver::ImageRequestWaitFor",
                              static_cast<int>(item.Function));
            return Result::RequestWaitTimeout;
        case PopResult::Timeout:
            return Result::RequestWaitTimeout;
        case PopResult::Woken:
            return Result::WaitAbandoned;
    }
    return Result::RequestWaitTimeout;
}

int RequestScheduler::reset(std::uint32_t first, std::uint32_t second) {
    static constexpr const char* kOrigin = "ox::CDriver::ImageRequestReset";
    if (!m_running) {
        m_log->writeWarning(
            "%s: The driver main worker thread is not running thus waiting for work to get done here "
            "does not make sense\n",
            kOrigin);
        return Result::InvalidState;
    }
    CEvent done(false, false, nullptr);
    if (!post(CRQItem(_fctImageRequestReset, &done, first, second))) {
        m_log->writeError("%s: Failed to push image request reset message into queue. Driver might be shutting down.\n",
                          kOrigin);
        return Result::InvalidState;
    }
    if (done.wait(kResetPatience_ms) != wrSignalled) {
        m_log->writeWarning(
            "%s: Timeout while waiting for request queue clearing (scheduler thread). Now waiting with "
            "infinite timeout\n",
            kOrigin);
        done.wait(kInfiniteTimeout);
    }
    return Result::Ok;
}

void RequestScheduler::waitForEndOfClear() {
    std::unique_lock lock(m_clearLock);
    m_clearEnded.wait(lock, [this] { return !m_clearing || m_clearDetached || !m_running; });
}

void RequestScheduler::setClearing(bool clearing) {
    {
        const std::lock_guard lock(m_clearLock);
        m_clearing = clearing;
        m_clearDetached = false;
    }
    if (!clearing) {
        m_clearEnded.notify_all();
    }
}

void RequestScheduler::detachClear() {
    {
        const std::lock_guard lock(m_clearLock);
        m_clearDetached = true;
    }
    m_clearEnded.notify_all();
    releaseDoneEvents();
}

RequestScheduler::Queue* RequestScheduler::WaitForWork(std::uint32_t timeout_ms, bool acceptRequests) {
    m_queueEvent.reset();
    const QueueEventScope deviceQueue(m_deviceQueue, true);
    if (acceptRequests) {
        m_requestQueue.enableNotification(true);
    }
    Queue* reported = m_queueEvent.waitForQueue(timeout_ms);
    m_requestQueue.enableNotification(false);
    return reported;
}

template <class Step>
void RequestScheduler::survive(const char* what, Step step) {
    try {
        step();
    } catch (const Eox& e) {
        m_log->writeError("%s: %s failed: %s(%d)\n", "ox::CDriver::WorkerThread", what, e.getErrorString().c_str(),
                          e.getErrorCode());
    } catch (const std::exception& e) {
        m_log->writeError("%s: %s failed: %s\n", "ox::CDriver::WorkerThread", what, e.what());
    }
}

void RequestScheduler::WorkerThread() {
    m_workerId = std::this_thread::get_id();
    while (m_running) {
        CDeviceFuncObj* device = m_driver.GetDeviceFuncObj();
        bool accept = true;
        survive("CanProcessRequests", [&] { accept = device == nullptr || device->CanProcessRequests(); });
        Queue* queue = WaitForWork(kWorkerWait_ms, accept);
        if (queue == nullptr) {
            if (m_inDevice == 0) {
                survive("Frame rate update", [&] { m_statistics.dropStaleFrameRate(); });
            }
            continue;
        }
        CRQItem item;
        if (queue->pop(0, &item) == PopResult::Item) {
            dispatch(item);
        }
    }
    leave();
}

void RequestScheduler::dispatch(const CRQItem& item) {
    switch (item.Function) {
        case _fctRequestDone:
            completeRequest(*item.get<CProcHead*>(0), item.get<RequestResult>(1), item.get<std::uint8_t>(2) != 0);
            break;
        case _fctProcessRequest:
            startRequest(item.get<CProcHead*>(0));
            break;
        case _fctImageRequestReset:
            beginClear(item);
            break;
        case _fctDeviceCtrl: {
            CRQItem control = item;
            SendDeviceControl(control.get<TDeviceControl>(0), &control.Data[1], 1);
            if (control.pEvent != nullptr) {
                control.pEvent->set();
            }
            m_log->writeDebug("%s: _fctDeviceCtrl: Event = %d\n", "ox::CDriver::WorkerThread", control.get<int>(0));
            break;
        }
        case _fctEndOfClearQueue:
            if (item.pEvent != nullptr) {
                if (m_clearing) {
                    m_endOfClearListeners.push_back(item.pEvent);
                } else {
                    item.pEvent->set();
                }
            }
            break;
        default:
            break;
    }
}

void RequestScheduler::startRequest(CProcHead* request) {
    request->SetRequestState(RequestState::Capturing, RequestState::Waiting, true);
    ++m_counters.requestsTaken;
    ++m_inDevice;
    CDeviceFuncObj* device = m_driver.GetDeviceFuncObj();
    if (device == nullptr) {
        m_driver.PostRequestDone(RequestResult::DataAcquisitionNotSupported, request);
        return;
    }
    try {
        if (request->GetRequestMode() == RequestMode::Trial) {
            device->ExecuteWithoutCapture(request);
        } else {
            device->Execute(request);
        }
    } catch (...) {
        m_driver.FailRequest(request, std::current_exception());
    }
}

void RequestScheduler::completeRequest(CProcHead& request, RequestResult result, bool countErrors) {
    const CRQItem resultItem(_fctRequestResult, nullptr, request.GetRequestListHandle().hObj());
    survive("Completion", [&] {
        request.SetRequestState(RequestState::Ready, RequestState::Capturing, true);
        request.writeCachedInfoValue(result);
        request.flushRequestInfo();
        request.GetImageBuffer()->UpdateProps();
    });
    if (--m_inDevice < 1) {
        m_inDevice = 0;
        if (CDeviceFuncObj* device = m_driver.GetDeviceFuncObj(); device != nullptr) {
            survive("OnIdle", [&] { device->OnIdle(); });
        }
    }
    ++m_counters.requestsCompleted;
    const bool clearing = m_clearing;

    // The statistics read the request, so they come before anyone else may have it.
    survive("Statistics", [&] {
        const CPropLibScope301 scope;
        if (!clearing) {
            m_statistics.updateFrameRate(result, request);
        }
        m_statistics.UpdateStatistics(result, request, countErrors && !clearing);
        m_driver.GetMemoryManager().UpdateStatistics();
    });

    if (!clearing) {
        const int queue = request.GetResultQueue();
        if (hasResultQueue(queue) && m_resultQueues[queue].push(resultItem) == PushResult::Queued) {
            return;
        }
        // Nobody could ever fetch it: give it back.
        m_driver.ImageRequestUnlock(request.GetRequestNr());
        ++m_counters.resultsDropped;
        return;
    }
    m_driver.ImageRequestUnlock(request.GetRequestNr());
    ++m_counters.resultsDropped;
    CheckEndOfClearQueue();
}

void RequestScheduler::SendDeviceControl(TDeviceControl event, void* data, std::size_t count) {
    CDeviceFuncObj* device = m_driver.GetDeviceFuncObj();
    if (device == nullptr) {
        m_log->writeError("%s: ERROR!!! Invalid CDeviceFuncObj pointer.\n", "ox::CDriver::SendDeviceControl");
        return;
    }
    survive("DeviceControl", [&] { device->DeviceControl(event, data, count); });
}

void RequestScheduler::beginClear(const CRQItem& item) {
    CRQItem reset = item;
    if (reset.pEvent != nullptr) {
        m_doneEvents.push_back(reset.pEvent);
    }
    setClearing(true);
    SendDeviceControl(dcAbort, &reset.Data[0], 2);
    ClearRequestQueue();
    CheckEndOfClearQueue();
    survive("Memory statistics", [&] { m_driver.GetMemoryManager().UpdateStatistics(); });
    if (m_clearing) {
        // A device that is gone may keep its requests until it comes back; whoever reset, or waits to
        // queue a request, need not wait for that.
        CDeviceFuncObj* device = m_driver.GetDeviceFuncObj();
        bool present = true;
        survive("CanProcessRequests", [&] { present = device == nullptr || device->CanProcessRequests(); });
        if (!present) {
            detachClear();
        }
    }
}

void RequestScheduler::ClearRequestQueue() {
    CRQItem item;
    while (m_requestQueue.pop(0, &item) == PopResult::Item) {
        ++m_counters.itemsDrained;
        if (item.Function == _fctProcessRequest) {
            CProcHead* request = item.get<CProcHead*>(0);
            survive("Dropping a request", [&] {
                request->SetRequestState(RequestState::Ready, RequestState::Capturing, true);
                m_driver.ImageRequestUnlock(request->GetRequestNr());
                if (request->m_pImageLayout != nullptr) {
                    request->m_pImageLayout->UnlockBuffer();
                }
            });
            ++m_counters.requestsTaken;
            ++m_counters.requestsDropped;
        } else if (item.Function == _fctEndOfClearQueue && item.pEvent != nullptr) {
            m_endOfClearListeners.push_back(item.pEvent);
        }
    }
    for (int queue = 0; queue < std::ssize(m_resultQueues); ++queue) {
        for (int number = waitForResult(0, queue); number >= 0; number = waitForResult(0, queue)) {
            ++m_counters.resultsDropped;
            m_driver.ImageRequestUnlock(number);
        }
    }
}

void RequestScheduler::CheckEndOfClearQueue() {
    if (m_inDevice != 0) {
        return;
    }
    m_log->writeDebug(
        "%s: _fctClearQueue: %d requests, %d results deleted, %d unfinished requests(%d other req deleted)\n",
        "ox::CDriver::CheckEndOfClearQueue", m_counters.requestsDropped, m_counters.resultsDropped,
        m_counters.unfinished(), m_counters.itemsDrained - m_counters.requestsDropped);
    // Whoever reset goes last: once it is released the clear is over, with its line logged and the waits it
    // ends already woken, so that a wait it begins then is not taken for one that the clear ended.
    for (Queue& queue : m_resultQueues) {
        queue.wakeUp();
    }
    for (CEvent* listener : m_endOfClearListeners) {
        listener->set();
    }
    m_endOfClearListeners.clear();
    setClearing(false);
    releaseDoneEvents();
}

void RequestScheduler::releaseDoneEvents() {
    for (CEvent* done : m_doneEvents) {
        done->set();
    }
    m_doneEvents.clear();
}

void RequestScheduler::leave() {
    m_workerId = std::thread::id();
    m_deviceQueue.terminate();
    m_requestQueue.terminate();
    CRQItem item;
    while (m_deviceQueue.pop(0, &item) == PopResult::Item) {
        if (item.pEvent != nullptr) {
            item.pEvent->set();
        }
    }
    // Nobody is left to end a clear, or to deliver what is waited for. Whoever reset goes last, as at the
    // end of a clear.
    for (CEvent* listener : m_endOfClearListeners) {
        listener->set();
    }
    m_endOfClearListeners.clear();
    setClearing(false);
    for (Queue& queue : m_resultQueues) {
        queue.wakeUp();
    }
    releaseDoneEvents();

    int timedOut = 0;
    int aborted = 0;
    int incomplete = 0;
    double missing = 0;
    long long retransmits = 0;
    survive("Final statistics", [&] {
        timedOut = m_statistics[StatisticsEntry::TimedOutRequestsCount].propReadI();
        aborted = m_statistics[StatisticsEntry::AbortedRequestsCount].propReadI();
        incomplete = m_statistics[StatisticsEntry::FramesIncompleteCount].propReadI();
        missing = m_statistics[StatisticsEntry::MissingDataAverage_pc].propReadF();
        retransmits = m_statistics[StatisticsEntry::RetransmitCount].propReadI64();
    });
    m_log->writeAlways(
        "%s: Leaving thread. %d requests are lost (requests %d(%d deleted, statistics since last call to "
        "the 'Reset' function of the statistics module: %d request timed out, %d aborted, %d "
        "incomplete(about %.3f%% of missing data within these requests), %lld retransmit commands "
        "issued), results %d(%d deleted))\n",
        "ox::CDriver::WorkerThread", m_counters.unfinished(), m_counters.requestsTaken, m_counters.requestsDropped,
        timedOut, aborted, incomplete, missing, retransmits, m_counters.requestsCompleted, m_counters.resultsDropped);
}

}  // namespace ox
