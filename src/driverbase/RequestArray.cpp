#include "driverbase/RequestArray.h"

#include <algorithm>
#include <string>

#include "driverbase/DeviceFuncObj.h"
#include "driverbase/Driver.h"
#include "driverbase/DriverEntries.h"
#include "driverbase/ProcHead.h"
#include "driverbase/image/ImageBuffer.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

bool IsAlignedTo(const void* address, int alignment) {
    return IsAligned(reinterpret_cast<std::uintptr_t>(address), static_cast<std::uint64_t>(alignment));
}

}  // namespace

bool IsAligned(std::uint64_t value, std::uint64_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
        throw std::invalid_argument("invalid alignment");
    }
    return (value & (alignment - 1)) == 0;
}

struct RequestArray::Slot {
    std::unique_ptr<CProcHead> head;
};

RequestArray::RequestArray(CDriver& driver) : m_driver(driver) {}

RequestArray::~RequestArray() = default;

int RequestArray::resize(int desired, const HeadFactory& createHead) {
    const CCriticalSectionLock lock(m_lock);
    const int current = static_cast<int>(m_slots.size());
    if (desired > current) {
        const DriverLists& lists = m_driver.GetLists();
        for (int number = current; number < desired; ++number) {
            const CCompAccess list = CComponentList::AddCopy(lists.requests, lists.requestTemplate,
                                                             "Entry " + std::to_string(number), kFirstFreeIndex);
            auto slot = std::make_unique<Slot>();
            slot->head = createHead(list);
            m_free.push_back(slot->head.get());
            m_slots.push_back(std::move(slot));
        }
    } else if (desired < current) {
        const int inUse = current - static_cast<int>(m_free.size());
        if (inUse != 0) {
            m_driver.GetLogWriter()->writeError(
                "%s: Request count cannot be reduced as %d requests are currently in use.\n",
                "ox::CDriver::UpdateRequestArray", inUse);
            return current;
        }
        while (static_cast<int>(m_slots.size()) > desired) {
            CProcHead* last = m_slots.back()->head.get();
            const auto free = std::find(m_free.begin(), m_free.end(), last);
            if (free == m_free.end()) {
                reportMissingFreeRequest();
                break;
            }
            m_free.erase(free);
            last->GetRequestListHandle().compDelete();
            m_slots.pop_back();
        }
    }
    return static_cast<int>(m_slots.size());
}

void RequestArray::reportMissingFreeRequest() const {
    LogMsgWriter* log = m_driver.GetLogWriter();
    static constexpr const char* kOrigin = "ox::CDriver::UpdateRequestArray";
    log->writeError("%s: A ProcHead that is deletable MUST be in the list of free ProcHeads!\n", kOrigin);
    auto dump = [&](const char* title, auto&& heads) {
        std::string line = std::string(kOrigin) + title;
        char address[32];
        for (CProcHead* head : heads) {
            std::snprintf(address, sizeof address, "%p, ", static_cast<void*>(head));
            line += address;
        }
        log->writeError("%s\n", line.c_str());
    };
    std::vector<CProcHead*> all;
    all.reserve(m_slots.size());
    for (const auto& slot : m_slots) {
        all.push_back(slot->head.get());
    }
    dump(": ProcHead dump: ", all);
    dump(": FREE ProcHead dump: ", m_free);
}

int RequestArray::size() const {
    const CCriticalSectionLock lock(m_lock);
    return static_cast<int>(m_slots.size());
}

CProcHead* RequestArray::at(int requestNr) const {
    const CCriticalSectionLock lock(m_lock);
    return requestNr >= 0 && requestNr < static_cast<int>(m_slots.size()) ? m_slots[requestNr]->head.get() : nullptr;
}

CProcHead* RequestArray::LockRequest(int requestNr, RequestState state) {
    const CCriticalSectionLock lock(m_lock);
    if (m_free.empty()) {
        return nullptr;
    }
    CProcHead* request = nullptr;
    if (requestNr < 0) {
        request = m_free.front();
        m_free.pop_front();
    } else {
        const auto found = std::find_if(m_free.begin(), m_free.end(),
                                        [&](const CProcHead* each) { return each->GetRequestNr() == requestNr; });
        if (found == m_free.end()) {
            char message[96];
            if (requestNr < static_cast<int>(m_slots.size())) {
                std::snprintf(message, sizeof message, "Request %d is already in use", requestNr);
                throw ERequest(message, Result::RequestNotFree);
            }
            std::snprintf(message, sizeof message, "Request number %d is invalid", requestNr);
            throw ERequest(message, Result::InvalidRequestNumber);
        }
        request = *found;
        m_free.erase(found);
    }
    if (!request->SetRequestState(state, RequestState::Idle, true)) {
        // It was not idle after all. Give it back the usual way before reporting.
        request->SetRequestState(RequestState::Ready, RequestState::Capturing, true);
        ProcHeadUnlock(*request);
        char message[112];
        std::snprintf(message, sizeof message,
                      "Unexpected error while trying to modify the request state of request %d", requestNr);
        throw ERequest(message, Result::InternalError);
    }
    return request;
}

int RequestArray::unlock(int requestNr) {
    const CCriticalSectionLock lock(m_lock);
    static constexpr const char* kOrigin = "ox::CDriver::ImageRequestUnlock";
    if (requestNr < 0 || requestNr >= static_cast<int>(m_slots.size())) {
        m_driver.GetLogWriter()->writeError("%s: requestNr number %d is invalid\n", kOrigin, requestNr);
        return Result::InvalidRequestNumber;
    }
    try {
        return ProcHeadUnlock(*m_slots[requestNr]->head);
    } catch (const Eox& e) {
        m_driver.GetLogWriter()->writeError("%s: exception caught while processing requestNr number %d: %s(%d)\n",
                                            kOrigin, requestNr, e.getErrorString().c_str(), e.getErrorCode());
        return Result::InternalError;
    }
}

int RequestArray::ProcHeadUnlock(CProcHead& request) {
    if (request.GetRequestState() == RequestState::BeingConfigured) {
        const int result = takeOverUserBuffer(request);
        if (result == Result::Ok && request.SetRequestState(RequestState::Idle, RequestState::BeingConfigured, false)) {
            m_free.push_back(&request);
        }
        return result;
    }
    if (!request.SetRequestState(RequestState::Idle, RequestState::Ready, false)) {
        m_driver.GetLogWriter()->writeError("%s: ERROR!!! requestNr %d was already unlocked or is in use.\n",
                                            "ox::CDriver::ProcHeadUnlock", request.GetRequestNr());
        return Result::RequestAlreadyUnlocked;
    }
    if (CImageLayout2D* layout = request.GetImageBuffer()->DetachLayout(); layout != nullptr) {
        layout->UnlockDeliveredBuffer();
    }
    m_free.push_back(&request);
    m_driver.WakeWorker();
    return Result::Ok;
}

int RequestArray::takeOverUserBuffer(CProcHead& request) {
    static constexpr const char* kOrigin = "ox::CDriver::ProcHeadUnlock";
    LogMsgWriter* log = m_driver.GetLogWriter();
    const int number = request.GetRequestNr();
    if (request.HasUserBuffer()) {
        if (CDeviceFuncObj* device = m_driver.GetDeviceFuncObj(); device != nullptr) {
            device->OnRequestUnlocked(&request);
        }
        request.m_userBufferLayout.DetachBuffer();
    }
    if (request.GetImageBuffer() == nullptr) {
        log->writeError("%s: Invalid image buffer detected at request number %d\n", kOrigin, number);
        return Result::InternalError;
    }
    const CCompAccess description = request.GetImageBuffer()->GetList();
    if (description[ImageEntry::MemoryMode].propReadI<RequestMemoryMode>() != RequestMemoryMode::User) {
        return Result::Ok;
    }
    void* const address = description[ImageEntry::Data].propReadP();
    if (address == nullptr) {
        log->writeError("%s: Invalid user buffer assigned to request number %d\n", kOrigin, number);
        return Result::UserBufferNull;
    }
    const int alignment = m_driver.GetInfoListHandle().child(InfoEntry::CaptureBufferAlignment).propReadI();
    if (alignment != 0 && !IsAlignedTo(address, alignment)) {
        log->writeError(
            "%s: Someone tried to assign a misaligned user buffer to request number %d. Alignment needed: "
            "%d, address got: %p\n",
            kOrigin, number, alignment, address);
        return Result::UserBufferMisaligned;
    }
    const std::int64_t size = description[ImageEntry::Size].propReadI64();
    if (size <= 0) {
        log->writeError("%s: Someone tried to assign a user buffer with size 0 to request number %d.\n", kOrigin,
                        number);
        return Result::UserBufferEmpty;
    }
    request.m_userBufferLayout.AttachBuffer(
        std::make_unique<CUserSuppliedBuffer>(address, static_cast<std::uint64_t>(size)));
    return Result::Ok;
}

}  // namespace ox
