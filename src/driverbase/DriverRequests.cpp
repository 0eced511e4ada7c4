// The application's side of a request, and the system settings that shape the requests.
#include <exception>

#include "driverbase/DeviceFuncObj.h"
#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "driverbase/RequestArray.h"
#include "driverbase/RequestScheduler.h"
#include "driverbase/image/ImageBuffer.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

void CDriver::UpdateRequestArray() {
    const CCompAccess count = m_lists.system.child(SystemEntry::RequestCount);
    const int desired = count.propReadI();
    {
        const CCriticalSectionLock lock(m_layoutLock);
        if (m_layoutRequest == nullptr) {
            const CCompAccess layout = CComponentList::AddCopy(m_lists.info, m_lists.requestTemplate,
                                                               "CurrentRequestLayout", InfoEntry::CurrentRequestLayout);
            layout.compSetDescription(
                "This list will be updated whenever a request with an associated image request "
                "control object with 'Mode' set to 'ircmUpdateBufferLayout' is send to the driver");
            forEachComponent(layout, [](CCompAccess component) { component.setHidden(true); });
            m_layoutRequest = createProcHead(layout);
            m_layoutRequest->SetRequestNr(CProcHead::invalidID);
        }
    }
    const int now = m_requests->resize(desired, [this](CCompAccess list) { return createProcHead(list); });
    if (now != desired) {
        // Outside the request lock: the write runs this function again through the change handler.
        count.propWriteI(now);
    }
}

int CDriver::UpdateSystemSettings() {
    static constexpr const char* kOrigin = "ox::CDriver::UpdateSystemSettings";
    try {
        m_log->writeDebug("%s: Trying to update system settings base...\n", kOrigin);
        UpdateRequestArray();
        const int priority = m_lists.system.child(SystemEntry::WorkerPriority).propReadI();
        m_scheduler->setPriority(priority);
        m_log->writeDebug("%s: Schedule Thread Priority: %d\n", kOrigin, priority);
        OnUpdateSystemSettings();
        return Result::Ok;
    } catch (const Eox& e) {
        m_log->writeError("%s: ERROR!!! Failed to update system settings(%s/%d).\n", kOrigin,
                          e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

int CDriver::updateBufferLayout(CCompAccess control) {
    const CCriticalSectionLock lock(m_layoutLock);
    CProcHead& head = *m_layoutRequest;
    head.SetRequestControl(control);
    head.UpdateFromRequestControl();
    int result = m_chain.tail()->Prepare(&head);
    if (result != Result::Ok) {
        head.InvalidateSetting();
        return result;
    }
    result = m_chain.head()->PrepareSettingLayout(&head);
    if (CImageLayout2D* layout = head.m_pImageLayout; layout != nullptr) {
        head.GetImageBuffer()->UpdateFromLayout(layout);
        head.GetImageBuffer()->UpdateProps();
        layout->UnlockBuffer();
    }
    return result;
}

int CDriver::ImageRequestSingle(std::uint32_t controlNr) {
    static constexpr const char* kOrigin = "ox::CDriver::ImageRequestSingle";
    CProcHead* request = nullptr;
    auto giveBack = [&] {
        request->InvalidateSetting();
        request->SetRequestState(RequestState::Ready, RequestState::Capturing, true);
        ImageRequestUnlock(request->GetRequestNr());
    };
    try {
        if (m_scheduler->isClearing()) {
            m_scheduler->waitForEndOfClear();
        }
        // A settings load holds this lock throughout, so that the request control and its setting are read as
        // they were before the load or as it left them, never while a setting is deleted or loaded half way.
        const CCriticalSectionLock settingsLock(m_layoutLock);
        const CCompAccess control = m_lists.requestControls.child(static_cast<std::uint16_t>(controlNr));
        const CCompAccess entries = control.compFirstChild();
        const int requestToUse = entries[RequestControlEntry::RequestToUse].propReadI();
        if (entries[RequestControlEntry::Mode].propReadI<RequestMode>() == RequestMode::UpdateBufferLayout) {
            return updateBufferLayout(control);
        }
        request = m_requests->LockRequest(requestToUse, RequestState::Waiting);
        if (request == nullptr) {
            return Result::NoFreeRequest;
        }
        request->SetRequestControl(control);
        request->UpdateFromRequestControl();
        const int result = m_chain.tail()->Prepare(request);
        if (result != Result::Ok) {
            giveBack();
            return result;
        }
        request->SetSequenceNr(m_sequenceCounter++);
        const int number = request->GetRequestNr();
        if (!m_scheduler->postRequest(request)) {
            // The worker has ended; nobody would ever hand this request back.
            giveBack();
            return Result::InvalidState;
        }
        return number;
    } catch (const Eox& e) {
        if (request != nullptr) {
            giveBack();
        }
        m_log->writeError("%s: RequestControl %d. An exception occurred: %s(%d)\n", kOrigin,
                          static_cast<int>(controlNr), e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    } catch (const std::exception& e) {
        // Not one of ours, but the claimed request must come back all the same, or it is lost for good.
        if (request != nullptr) {
            giveBack();
        }
        m_log->writeError("%s: RequestControl %d. An exception occurred: %s(%d)\n", kOrigin,
                          static_cast<int>(controlNr), e.what(), Result::InternalError);
        return Result::InternalError;
    }
}

int CDriver::ImageRequestConfigure(int requestNr) {
    try {
        return m_requests->LockRequest(requestNr, RequestState::BeingConfigured) != nullptr ? Result::Ok
                                                                                            : Result::NoFreeRequest;
    } catch (const Eox& e) {
        m_log->writeError("%s: exception caught while processing requestNr number %d: %s(%d)\n",
                          "ox::CDriver::ImageRequestConfigure", requestNr, e.getErrorString().c_str(),
                          e.getErrorCode());
        return e.getErrorCode();
    }
}

int CDriver::ImageRequestUnlock(int requestNr) {
    return m_requests->unlock(requestNr);
}

int CDriver::ImageRequestWaitFor(std::uint32_t timeout_ms, int resultQueue) {
    return m_scheduler->waitForResult(timeout_ms, resultQueue);
}

int CDriver::ImageRequestReset(std::uint32_t first, std::uint32_t second) {
    return m_scheduler->reset(first, second);
}

std::uint32_t CDriver::GetWorkerPriority() const {
    return m_scheduler->priority();
}

bool CDriver::HasResultWaiter(int resultQueue) const {
    return m_scheduler->hasResultWaiter(resultQueue);
}

CProcHead* CDriver::GetRequest(int requestNr) const {
    return m_requests->at(requestNr);
}

int CDriver::GetRequestCount() const {
    return m_requests->size();
}

}  // namespace ox
