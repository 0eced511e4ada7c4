// The device-independent half of an open camera: its lists and methods, its requests, the worker
// thread that carries them through the chain of function objects, and its events.
//
// A device's driver class derives from it. Its constructor makes the device function object and calls
// Start; its destructor, and its constructor when it fails after Start, calls Stop.
//
// Any thread may call the public members, but those that wait for the worker thread must not be
// called by it. Locks are taken in this order: layout lock, list scope of the property library, request
// lock, a request's state lock, a queue's lock. Only the layout lock may be held while waiting for the
// worker, as a settings load that changes the system settings does: the worker never takes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/DriverDevice.h"
#include "driverbase/BufferMemoryInit.h"
#include "driverbase/BufferOptions.h"
#include "driverbase/DeviceControl.h"
#include "driverbase/DriverEntries.h"
#include "driverbase/DriverLists.h"
#include "driverbase/EventParams.h"
#include "driverbase/FuncObjChain.h"
#include "driverbase/OwnedList.h"
#include "driverbase/PropertyDefinition.h"
#include "driverbase/RequestTypes.h"
#include "driverbase/image/MemMGR.h"
#include "driverbase/image/PixelFormat.h"
#include "driverbase/settings/SettingHierarchy.h"
#include "foundation/CriticalSection.h"

namespace ox {

class CEvent;
class CImageLayout2D;
class CProcHead;
class RequestArray;
class RequestScheduler;
class RequestStatistics;
struct MethodCall;

class CDriver {
public:
    CDriver(const CDriver&) = delete;
    CDriver& operator=(const CDriver&) = delete;
    virtual ~CDriver();

    LogMsgWriter* GetLogWriter() const { return m_log; }
    DriverDevice* GetDevice() const { return m_device; }
    CDeviceFuncObj* GetDeviceFuncObj() const { return m_chain.head(); }
    CMemMGR& GetMemoryManager() { return m_memoryManager; }

    // Lists

    const DriverLists& GetLists() const { return m_lists; }
    // "DriverData": the handle by which the framework knows this instance.
    CCompAccess GetHandle() const { return m_lists.driverData; }
    CCompAccess GetSettingTemplateHandle() const { return m_lists.settingTemplate; }
    CCompAccess GetRequestTemplateHandle() const { return m_lists.requestTemplate; }
    CCompAccess GetSystemTemplateHandle() const { return m_lists.systemTemplate; }
    CCompAccess GetInfoListHandle() const { return m_lists.info; }
    CCompAccess GetCallbacksListHandle() const { return m_lists.callbacks; }
    CCompAccess GetHiddenRootHandle() const { return m_lists.hiddenRoot; }

    // `parent` is normally GetHandle().
    static CCompAccess CreateIOSubSystemList(CCompAccess parent);
    // Runs the change handler of the setting template's "ColorProcessing", if there is one, so that it
    // takes note of the sensor that has arrived.
    void TouchSettingTemplateList();

    // The calibration data of the correction stages. The property library's errors are thrown.
    void WriteDeviceSpecificData(DeviceSpecificDataEntry entry, const void* data, std::size_t size);
    std::vector<std::uint8_t> ReadDeviceSpecificData(DeviceSpecificDataEntry entry) const;
    std::size_t GetDeviceSpecificDataSize(DeviceSpecificDataEntry entry) const;

    // Settings and request controls. An empty base name stands for the template; errors are thrown.

    // The root of every hierarchy of settings, made from the template.
    static constexpr std::string_view kBaseSettingName = "Base";
    // What "BasedOn" reads in the template and in "Base".
    static constexpr std::string_view kRootBaseName = "Default";
    // The last name that the automatic load tries.
    static constexpr std::string_view kDefaultSettingName = "Default";

    virtual CCompAccess createSettingFromBase(const std::string& name, const std::string& baseName);
    CCompAccess createRequestControlFromBase(const std::string& name, const std::string& baseName);
    // Creates every setting that derives from `baseName`, directly or not, each after its base.
    void createSettingHierarchy(const SettingHierarchy& hierarchy, const std::string& baseName);

    // Applies the "System" list. Waits for the worker thread if OnUpdateSystemSettings does.
    int UpdateSystemSettings();

    // Storing and restoring. Each answers 0 or a negative code; a setting that cannot be read leaves the
    // settings as they were.

    int SaveSettings(const std::string& name, std::uint32_t flags, std::uint32_t scope);
    int LoadSettings(const std::string& name, std::uint32_t flags, std::uint32_t scope, bool reloadFuncObjectData);
    // "_SYS" is added to the name.
    int SaveSystem(const std::string& name);
    int LoadSystem(const std::string& name);
    // The templates, with their documentation.
    int SaveDocFile(const std::string& fileName);
    int LoadDocFile(const std::string& fileName);
    // At the first arrival of the device: the most specific setting stored for it, if any.
    void AutoLoadSettings();

    // The application's side of a request. Failures are negative codes of Result.h.

    // Queues a request with the request control at that position, and answers its number.
    int ImageRequestSingle(std::uint32_t controlNr);
    // The number of the next finished request.
    int ImageRequestWaitFor(std::uint32_t timeout_ms, int resultQueue);
    int ImageRequestUnlock(int requestNr);
    // Lets the application describe a buffer of its own, which ImageRequestUnlock then takes over.
    int ImageRequestConfigure(int requestNr);
    // Aborts the device and frees every request that is queued, capturing or not yet fetched. Waits for
    // the worker thread. The two values are the device's to interpret.
    int ImageRequestReset(std::uint32_t first, std::uint32_t second);
    int ResetStatistics();
    std::uint32_t GetWorkerPriority() const;
    // Whether a thread waits in ImageRequestWaitFor for that result queue at this moment.
    bool HasResultWaiter(int resultQueue) const;

    // The request of that number, or null; and how many there are.
    CProcHead* GetRequest(int requestNr) const;
    int GetRequestCount() const;

    // The device's and the stages' side

    void PostRequestDone(RequestResult result, CProcHead* request, bool countErrors = true);
    // Logs what has broken off a capture, releases the request's buffers and completes it with a failure.
    void FailRequest(CProcHead* request, const std::exception_ptr& reason) noexcept;
    // Has the worker call the device's DeviceControl and then set `done`, which may be null. False
    // when the worker has ended.
    bool PostQueueMessage(TDeviceControl event, void* parameter, CEvent* done);
    // The same, waiting for the worker thread.
    bool PostQueueMessageAndWait(TDeviceControl event, void* parameter = nullptr);
    // Has the worker ask CanProcessRequests again at once. Completing a request does that anyway.
    void WakeWorker();

    int GetDeviceColorCorrectionMode() const;
    // The device's GetSensorColorMode; 0 while there is no device function object.
    int QueryDeviceFuncObject(CCompAccess setting) const;

    void ReloadFuncObjectData();

    // Fills the buffer of a layout as "MemoryInit" says, when that is switched on.
    void InitBufferMemory(CImageLayout2D* layout);

    // Buffers. Each form sizes the layout, gives it a buffer if it has none, and answers whether its
    // memory was replaced. Without enough memory it throws an EBuffer and leaves nothing locked.

    // Leaves format, width and height as they are.
    bool InstallBuffer(CImageLayout2D* layout, std::uint64_t size, const BufferOptions& options = {});
    bool InstallBuffer(CImageLayout2D* layout, TImageBufferPixelFormat format, int width, int height,
                       const BufferOptions& options = {});
    // For the next image of a request. When that is its last one and the application has supplied a
    // buffer, `layout` is redirected to the layout that holds this buffer.
    void InstallBuffer(CProcHead* request, CImageLayout2D*& layout, TImageBufferPixelFormat format, int width,
                       int height, const BufferOptions& options = {});

    // Events. They are all registered while the driver is being constructed.

    void createEventSubsystem();
    // `event` should reset automatically and must live as long as the device function object.
    bool EventRegister(std::uint32_t type, CEvent* event);
    bool IsEventEnabled(std::uint32_t type) const;
    void SignalEvent(std::uint32_t type, std::uint32_t highWord, std::uint32_t lowWord);
    // The type of the first signalled event among those in the mask; 0 when the mask names none.
    int EventWaitFor(std::uint32_t timeout_ms, std::uint32_t typeMask);
    int EventUpdateData(std::uint32_t type, CCompAccess& results);
    const char* GetEventName(std::uint32_t type) const;
    const EventMap& GetEvents() const { return m_events; }

protected:
    // Builds the templates and the lists that need no chain, and marks the device as in use.
    explicit CDriver(DriverDevice* device);

    // Completes the instance: the chain, the remaining lists, the setting "Base", the requests and the
    // worker thread. From here on a change in "System" takes effect at once.
    void Start(std::unique_ptr<CDeviceFuncObj> deviceFuncObj, const StageFactory& createStage);
    // Resets the requests and ends the worker thread. Does nothing when that is not running.
    void Stop();
    // After Stop.
    void ReleaseFuncObjectBuffers();

    // What a device's driver class may add

    virtual int DriverAOIPropChanged(CCompAccess aoi);
    virtual std::unique_ptr<CProcHead> createProcHead(CCompAccess requestList);
    // Adds properties to the template's "Info" list, and a definition for each.
    virtual void CreateRequestInfoDefinitions(CCompAccess /*requestTemplate*/, PropertyDefinitions&) {}
    virtual void createImagingSubsystem(EntryIndex deviceSpecificDataIndex, CCompAccess deviceSpecificDataParent);
    virtual int OnUpdateSystemSettings() { return 0; }
    // Adjusts the values of "RecommendedListsForUIs".
    virtual void CheckDefaultLists(std::vector<std::string>& /*names*/) {}
    // After the statistics of a finished request, or with `reset` and no request when they are reset.
    // The two never run at the same time.
    virtual void UpdateRequestResults(RequestResult, CProcHead* /*request*/, bool /*reset*/) {}

    // The callbacks of "LoadSettings@isii" and "SaveSettings@isii".
    int DriverLoadSettings(const MethodCall& call);
    int DriverSaveSettings(const MethodCall& call);

private:
    void CDriverCleanup();
    void CreateImageProcessingChain(std::unique_ptr<CDeviceFuncObj> deviceFuncObj, const StageFactory& createStage);
    void InitFuncObjects();

    void logFailure(const CProcHead* request, const char* message, int code) const noexcept;
    std::string deviceText(DeviceEntry entry) const;

    // DriverEvents.cpp
    int DriverEventWaitFor(const MethodCall& call);
    int DriverEventUpdateData(const MethodCall& call);
    int DriverEventSettingsChanged();

    int MemoryInitFeatureChanged(CCompAccess changed) { return m_memoryInit.MemoryInitFeatureChanged(changed); }
    int MemoryInitPatternLoad(const MethodCall& call);

    // DriverSettings.cpp
    bool AutoLoadSettingsStage(const std::string& settingName, const std::string& kind);
    struct SettingSelection {
        CompHandle handle;
        std::string name;  // empty when the handle names no setting
    };
    std::vector<SettingSelection> selectedSettings() const;
    void rebindSettings(const std::vector<SettingSelection>& selected);
    CCompAccess hiddenImport(const std::string& name, std::uint32_t flags, std::uint32_t scope) const;

    // DriverLists.cpp
    void createInfoList();
    void createTemplates();
    void createRequestControlTemplate();
    void createSystemTemplate();
    void CreateRecommendedListsForUIs();
    int DriverRequestControlPropChanged(CCompAccess changed);

    // DriverRequestTemplate.cpp
    void CreateDefRequest(CCompAccess settingTemplate, CCompAccess requestTemplate);

    // DriverMethods.cpp
    void createMethodsList();
    int DriverCreateSetting(const MethodCall& call);
    int DriverCreateRequestControl(const MethodCall& call);
    int DriverImageRequestReset(const MethodCall& call);
    int DriverImageRequestWaitFor(const MethodCall& call);
    int DriverLoadSettingsFromDefault();
    int DriverSaveSettingsToDefault();
    int DriverSaveSystemToDefault();
    int checkSettingsCall(const MethodCall& call, const char* origin, const char* countMessage) const;
    template <class Create>
    int createFromCall(const MethodCall& call, const char* origin, const char* missingSource, Create create);

    // DriverRequests.cpp
    void UpdateRequestArray();
    int updateBufferLayout(CCompAccess control);

    // DriverBuffers.cpp
    template <class Resize>
    bool installBuffer(CImageLayout2D* layout, const BufferOptions& options, Resize resize);

    // Members go in reverse order: whatever holds buffers before the memory manager, whatever holds
    // handles before the lists.
    DriverDevice* m_device;
    LogMsgWriter* m_log;
    std::unique_ptr<OwnedList> m_deviceRoot;
    std::unique_ptr<OwnedList> m_hiddenRoot;
    DriverLists m_lists;
    CMemMGR m_memoryManager;
    BufferMemoryInit m_memoryInit;

    const int m_resultQueueCount;
    CCompAccess m_caDeviceState = CCompAccess::invalid();
    CCompAccess m_caSettingSelector = CCompAccess::invalid();  // "Setting" of the request-control template
    CCompAccess m_caSettingUsed = CCompAccess::invalid();      // "SettingUsed" of the request template
    CCompAccess m_caFirstRequestInfoSwitch = CCompAccess::invalid();

    EventMap m_events;
    bool m_eventSubsystemCreated = false;
    CCompAccess m_caEventSettings = CCompAccess::invalid();
    CCompAccess m_caEventResults = CCompAccess::invalid();
    CCompAccess m_caEventSubSystem = CCompAccess::invalid();
    CCompAccess m_caDefaultEventSettings = CCompAccess::invalid();
    CCompAccess m_caDefaultEventResults = CCompAccess::invalid();

    std::unique_ptr<RequestArray> m_requests;
    std::unique_ptr<CProcHead> m_layoutRequest;  // behind "CurrentRequestLayout"
    // Held while a request is claimed and prepared, the layout request included, and through a settings load or
    // save and a documentation file's load, so that a request or a save sees the settings as they were before a
    // load or as it left them.
    CCriticalSection m_layoutLock;
    std::atomic<std::uint32_t> m_sequenceCounter = 0;
    std::unique_ptr<RequestStatistics> m_statistics;
    std::unique_ptr<RequestScheduler> m_scheduler;
    FuncObjChain m_chain;
};

// Deletes the driver instance whose "DriverData" list this is. Answers 0; a list that is not one throws.
int DriverDeleteInstance(CCompAccess driverData);

}  // namespace ox
