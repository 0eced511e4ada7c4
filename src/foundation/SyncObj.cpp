#include "foundation/SyncObj.h"

#include <vector>

#include "foundation/DebugPrintf.h"
#include "platform/os/ErrorCodes.h"
#include "platform/os/Waitable.h"

namespace ox {

class CSyncObj::CSyncObjImpl {
public:
    CSyncObjImpl() = default;
    explicit CSyncObjImpl(os::Waitable& foreign) : m_handle(&foreign) {}
    virtual ~CSyncObjImpl() = default;

    os::Waitable* handle() const { return m_handle; }

    void adopt(std::unique_ptr<os::Waitable> object) {
        m_owned = std::move(object);
        m_handle = m_owned.get();
    }

private:
    os::Waitable* m_handle = nullptr;
    std::unique_ptr<os::Waitable> m_owned;  // null for a foreign object
};

namespace {

uint32_t toWaitResult(os::WaitStatus status) {
    switch (status) {
        case os::WaitStatus::Signalled:
            return wrSignalled;
        case os::WaitStatus::Abandoned:
            return wrAbandoned;
        case os::WaitStatus::Failed:
            DebugPrintf("CSyncObjImpl::access: ERROR!!! Failed to wait: Errorcode: %d.\n",
                        static_cast<int>(os::lastError()));
            return wrTimeout;
        case os::WaitStatus::Timeout:
            break;
    }
    return wrTimeout;
}

}  // namespace

CSyncObj::CSyncObj() : m_impl(std::make_unique<CSyncObjImpl>()) {}

CSyncObj::CSyncObj(os::Waitable& foreign) : m_impl(std::make_unique<CSyncObjImpl>(foreign)) {}

CSyncObj::~CSyncObj() = default;

os::Waitable* CSyncObj::handle() const {
    return m_impl->handle();
}

void CSyncObj::adopt(std::unique_ptr<os::Waitable> object) {
    m_impl->adopt(std::move(object));
}

uint32_t CSyncObj::access(uint32_t timeout) const {
    os::Waitable* const object = handle();
    if (object == nullptr) {
        os::setLastError(os::kErrorInvalidHandle);
        return toWaitResult(os::WaitStatus::Failed);
    }
    return toWaitResult(object->wait(timeout));
}

uint32_t waitForMultipleObjects(std::span<CSyncObj* const> objects, uint32_t* index, uint32_t timeout,
                                bool waitForAll) {
    if (objects.empty()) {
        return wrNoObjects;
    }
    std::vector<os::Waitable*> handles;
    handles.reserve(objects.size());
    for (const CSyncObj* object : objects) {
        handles.push_back(object != nullptr ? object->handle() : nullptr);
    }
    size_t signalled = 0;
    const os::WaitStatus status = os::waitForMultiple(handles, waitForAll, timeout, signalled);
    if ((status == os::WaitStatus::Signalled || status == os::WaitStatus::Abandoned) && index != nullptr) {
        *index = static_cast<uint32_t>(signalled);
    }
    return status == os::WaitStatus::Failed ? wrTimeout : toWaitResult(status);
}

}  // namespace ox
