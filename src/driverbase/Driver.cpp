/*
 * Builds the property lists, requests and scheduler of one device and steers the worker thread
 * that runs its chain of function objects. The constructor makes what needs no chain, Start adds
 * the chain and then the worker, and Stop has to end the worker before the cleanup takes anything
 * down. Other threads reach the worker through items posted to the scheduler's queue, which carry
 * finished requests, device events and wake-ups. Failures of a request take the same path, after
 * being sorted into a result.
 */
#include "driverbase/Driver.h"

#include <algorithm>

#include "driverbase/DeviceFuncObj.h"
#include "driverbase/ProcHead.h"
#include "driverbase/RequestArray.h"
#include "driverbase/RequestScheduler.h"
#include "driverbase/RequestStatistics.h"
#include "foundation/Event.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

constexpr std::uint32_t kRootListFlags = CompFlag::ReadWrite;                          // 3
constexpr std::uint32_t kHiddenRootFlags = CompFlag::ReadWrite | CompFlag::NotStored;  // 0x83

// Never answers less than one: a property value of 0 or -3 gives 1, while 4 stays 4.
int resultQueueCountOf(DriverDevice* device) {
    return std::max(1, device->GetDeviceListHandle().compFirstChild()[DeviceEntry::ResultQueueCount].propReadI());
}

}  // namespace

CDriver::CDriver(DriverDevice* device)
    : m_device(device),
      m_log(device->GetLogWriter()),
      m_memoryManager(device->GetLogWriter()),
      m_memoryInit(device->GetLogWriter()),
      m_resultQueueCount(resultQueueCountOf(device)),
      m_chain(device->GetLogWriter()) {
    const CCompAccess deviceList = device->GetDeviceListHandle();
    const CCompAccess deviceEntries = deviceList.compFirstChild();
    const std::string deviceName = deviceList.name();
    const std::string family = deviceEntries[DeviceEntry::Family].propReadS();
    m_log->writeDebug("%s: Family name = %s, Product name = %s\n", "ox::CDriver::CDriver", family.c_str(),
                      deviceEntries[DeviceEntry::Product].propReadS().c_str());

    m_deviceRoot =
        std::make_unique<OwnedList>(CCompAccess().listRegister(deviceName, 0, kRootListFlags, kFirstFreeIndex), m_log);
    m_lists.driverData = ListBuilder(m_deviceRoot->get())
                             .addList(kFirstFreeIndex, "DriverData", kRootListFlags)
                             .description(family + " data")
                             .compSetParam31S(family + " data");
    // Registered at the same level as the device's own list, hence the suffix: a device "Cam" gets
    // "Cam" and "CamInvisible".
    m_hiddenRoot = std::make_unique<OwnedList>(
        CCompAccess().listRegister(deviceName + "Invisible", 0, kHiddenRootFlags, kFirstFreeIndex), m_log);
    m_lists.hiddenRoot = m_hiddenRoot->get();

    createInfoList();
    createTemplates();
    createMethodsList();
    // Made before the scheduler, which is given a reference to it. Both callbacks hold `this`, so
    // they are valid only while the driver exists.
    m_statistics = std::make_unique<RequestStatistics>(
        m_lists.driverData, handler<&CDriver::ResetStatistics>(this),
        [this](RequestResult result, CProcHead* request, bool reset) { UpdateRequestResults(result, request, reset); });
    m_lists.statistics = m_statistics->list();
    m_requests = std::make_unique<RequestArray>(*this);
    m_scheduler = std::make_unique<RequestScheduler>(*this, *m_statistics, m_resultQueueCount);

    // Comes last because a constructor that throws gets no destructor call, and then nothing would
    // make the properties writable again.
    m_device->SetOpenTimePropertiesReadOnly(true);
}

CDriver::~CDriver() {
    Stop();
    CDriverCleanup();
}

// The order matters: the worker runs the chain, so the chain is complete before the thread starts,
// and so are the base setting and the request array.
void CDriver::Start(std::unique_ptr<CDeviceFuncObj> deviceFuncObj, const StageFactory& createStage) {
    try {
        CreateImageProcessingChain(std::move(deviceFuncObj), createStage);
        CreateRecommendedListsForUIs();
        CreateDefRequest(m_lists.settingTemplate, m_lists.requestTemplate);
        createImagingSubsystem(ImagingEntry::DeviceSpecificData, CCompAccess::invalid());
        m_lists.baseSetting = createSettingFromBase(std::string(kBaseSettingName), "");
        UpdateRequestArray();
        m_scheduler->StartWorkerThread();
        LoadSystem(deviceText(DeviceEntry::Family));
        // Attached after LoadSystem, so that the loaded values are in place before the method is
        // linked to the list.
        m_lists.system.compLink(m_lists.updateSystemSettingsMethod);
        InitFuncObjects();
    } catch (...) {
        // The worker may already run the chain: it has to end before anything is taken down.
        Stop();
        throw;
    }
}

// May be called repeatedly: after a failed Start the destructor calls it again, and it returns at
// once if no worker is running. The reset comes first, while there is still a worker to deal with
// the requests under way.
void CDriver::Stop() {
    if (m_scheduler == nullptr || !m_scheduler->isRunning()) {
        return;
    }
    ImageRequestReset(0, 0);
    m_scheduler->EndWorkerThread();
}

// Expects the worker to have ended. Requests go before the root lists, since each CProcHead is
// built on a request list. The scheduler goes last because PostRequestDone and WakeWorker use it
// without a null check, so anything that still posts while being destroyed finds it there.
void CDriver::CDriverCleanup() {
    m_chain.clear();
    m_requests.reset();
    m_layoutRequest.reset();
    m_hiddenRoot.reset();
    m_deviceRoot.reset();
    m_device->SetOpenTimePropertiesReadOnly(false);
    m_events.clear();
    m_scheduler.reset();
}

std::unique_ptr<CProcHead> CDriver::createProcHead(CCompAccess requestList) {
    return std::make_unique<CProcHead>(requestList, this);
}

void CDriver::PostRequestDone(RequestResult result, CProcHead* request, bool countErrors) {
    m_scheduler->post(CRQItem(_fctRequestDone, nullptr, request, result, static_cast<std::uint8_t>(countErrors)));
}

// Rethrows the stored exception to sort it by type. Handlers are tried from top to bottom, so the
// special types stand before the general ones. The code of the exception goes to the log only; the
// request gets the result. A std::bad_alloc, for instance, ends in the std::exception branch and
// is reported as Error, not as NotEnoughMemory.
void CDriver::FailRequest(CProcHead* request, const std::exception_ptr& reason) noexcept {
    RequestResult result = RequestResult::Error;
    try {
        std::rethrow_exception(reason);
    } catch (const ENoBufferAvailable& e) {
        result = RequestResult::NoBufferAvailable;
        logFailure(request, e.getErrorString().c_str(), e.getErrorCode());
    } catch (const EBuffer& e) {
        result = RequestResult::NotEnoughMemory;
        logFailure(request, e.getErrorString().c_str(), e.getErrorCode());
    } catch (const Eox& e) {
        logFailure(request, e.getErrorString().c_str(), e.getErrorCode());
    } catch (const std::exception& e) {
        logFailure(request, e.what(), Result::InternalError);
    } catch (...) {
        logFailure(request, "unknown exception", Result::InternalError);
    }
    // The images are released before the post, because from then on the worker may complete the
    // request while this thread is still running.
    request->ReleaseImages();
    PostRequestDone(result, request);
}

void CDriver::logFailure(const CProcHead* request, const char* message, int code) const noexcept {
    m_log->writeError("%s: Request %d could not be processed: %s(%d)\n", "ox::CDriver::FailRequest",
                      request->GetRequestNr(), message, code);
}

// Only the pointer is queued, so what `parameter` points to has to stay valid until the worker has
// handled the event. False means that the item was not accepted.
bool CDriver::PostQueueMessage(TDeviceControl event, void* parameter, CEvent* done) {
    return m_scheduler->post(CRQItem(_fctDeviceCtrl, done, event, parameter));
}

bool CDriver::PostQueueMessageAndWait(TDeviceControl event, void* parameter) {
    // Here the event is handled directly, ahead of items that are still queued.
    if (m_scheduler->onWorkerThread()) {
        // The worker cannot wait for itself.
        m_scheduler->sendDeviceControl(event, parameter);
        return true;
    }
    CEvent done(false, false, nullptr);
    // Without an accepted item nobody would signal the event, and the wait below would never end.
    if (!PostQueueMessage(event, parameter, &done)) {
        return false;
    }
    // The wait has no time limit because the queued item holds the address of the local event;
    // returning early would leave the worker with a dangling pointer.
    done.wait(kInfiniteTimeout);
    return true;
}

void CDriver::WakeWorker() {
    m_scheduler->post(CRQItem(_fctRequestUnlocked));
}

// The chain has no head until Start has built it and after the cleanup; the default model is
// answered then.
int CDriver::GetDeviceColorCorrectionMode() const {
    const CDeviceFuncObj* device = m_chain.head();
    return device != nullptr ? device->GetColorCorrectionModel() : CDeviceFuncObj::kUserColorCorrectionModel;
}

int CDriver::QueryDeviceFuncObject(CCompAccess setting) const {
    CDeviceFuncObj* device = m_chain.head();
    // 0 is neither of the colour mosaic values 2 and 3, so without a device the setting does not
    // count as colour.
    return device != nullptr ? device->GetSensorColorMode(setting) : 0;
}

int CDriver::MemoryInitPatternLoad(const MethodCall& call) {
    return m_memoryInit.MemoryInitPatternLoad(call.self);
}

void CDriver::InitBufferMemory(CImageLayout2D* layout) {
    if (m_memoryInit.IsEnabled()) {
        m_memoryInit.Fill(*layout);
    }
}

// Given to the statistics as a method handler, so an Eox becomes the returned code. Other
// exceptions pass through to the caller.
int CDriver::ResetStatistics() {
    try {
        m_statistics->reset();
        return Result::Ok;
    } catch (const Eox& e) {
        m_log->writeError("%s: ERROR while resetting statistical data(exception: %s(%d))\n",
                          "ox::CDriver::ResetStatistics", e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

}  // namespace ox
