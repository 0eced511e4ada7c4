// A driver instance over a made-up device, with a small device function object at the head of its
// chain and no stages. The head captures a tiny image, either at once in Execute or later, when a test
// releases what it holds.
#pragma once

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/DriverDevice.h"
#include "driverbase/DeviceFuncObj.h"
#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/Event.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/Thread.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"

namespace ox::test {

struct DeviceOptions {
    int requestCount = 4;
    int resultQueueCount = 1;
    int loadSettings = 0;  // "Auto"
};

// Stands in for the device that a driver is opened on: it offers the entries of the device list
// that are set up here and notes the calls made to it. It must outlive the driver, which holds a
// pointer to it.
class FakeDevice final : public DriverDevice {
public:
    explicit FakeDevice(const DeviceOptions& options = {}) {
        // Each instance takes a new number for its parent list, name, product and serial, so
        // several devices in one process do not meet in the same list. The counter is atomic
        // because tests may create devices from different threads.
        static std::atomic<int> count = 0;
        const int number = ++count;
        m_name = "TestCam" + std::to_string(number);
        m_parent = CCompAccess().listRegister("Devices" + std::to_string(number));
        const ListBuilder list(m_parent.listRegister(m_name));
        m_list = list;
        list.addString(DeviceEntry::Family, "Family").value(std::string("TestFamily"));
        list.addString(DeviceEntry::Product, "Product").value("TestProduct" + std::to_string(number));
        list.addString(DeviceEntry::Serial, "Serial").value("SN" + std::to_string(number));
        list.addInt(DeviceEntry::LoadSettings, "LoadSettings").value(options.loadSettings);
        list.addString(DeviceEntry::DriverLib, "DriverLib").value(std::string("liboxKestrel.so"));
        list.addInt(DeviceEntry::DefaultRequestCount, "DefaultRequestCount").value(options.requestCount);
        list.addInt(DeviceEntry::ResultQueueCount, "ResultQueueCount").value(options.resultQueueCount);
        m_log.setLevelMask(0xFFFFFFFF);
    }
    // Deletes the parent list and with it the device list below, so m_list must not be used
    // afterwards.
    ~FakeDevice() override { phDeleteComponent(m_parent.hObj()); }

    CCompAccess GetDeviceListHandle() const override { return m_list; }
    LogMsgWriter* GetLogWriter() const override { return &m_log; }
    // Keeps the calls in order, so a test can check both how often and in which sequence the
    // properties were locked and released.
    void SetOpenTimePropertiesReadOnly(bool inUse) override { inUseCalls.push_back(inUse); }

    const std::string& name() const { return m_name; }
    std::vector<bool> inUseCalls;

private:
    std::string m_name;
    CCompAccess m_parent;
    CCompAccess m_list;
    // Mutable because GetLogWriter is const but has to hand out a writer that can be changed.
    mutable LogMsgWriter m_log{nullptr, nullptr};
};

constexpr int kImageWidth = 8;
constexpr int kImageHeight = 4;

// The head of the chain, steered by its public flags. A request enters through Execute and is
// either captured at once or put into m_held; from there completeHeld, called by a test or by an
// abort, captures it or reports it as done without an image.
class TestHead final : public CDeviceFuncObj {
public:
    explicit TestHead(CDriver* driver, bool failToInitialise = false)
        : CDeviceFuncObj(driver), m_failToInitialise(failToInitialise) {
        // The event subsystem has to exist before the two events can be registered with it.
        driver->createEventSubsystem();
        driver->EventRegister(detPnPArrival, &arrival);
        driver->EventRegister(detPnPRemoval, &removal);
    }

    int Prepare(CProcHead*) override {
        // Counted before the throw, so prepares also includes the attempts that fail; Execute
        // counts in the same way.
        ++prepares;
        if (throwOnPrepare) {
            throw std::runtime_error("out of resources");
        }
        return prepareResult.load();
    }

    int Execute(CProcHead* request) override {
        ++executes;
        // Checked before hold, so a request that is meant to fail is not kept in m_held as well.
        if (throwOnExecute) {
            throw EMaxBufferSizeExceeded(64, 32);
        }
        if (hold) {
            const std::lock_guard lock(m_heldLock);
            m_held.push_back(request);
            // Answers success although the request is not finished yet; it stays open until
            // completeHeld takes it.
            return 0;
        }
        capture(request, RequestResult::OK);
        return 0;
    }

    bool CanProcessRequests() override { return accept.load(); }
    // Describes the image that a capture would give, and lets the chain behind have its say.
    int PrepareSettingLayout(CProcHead* request) override {
        // Uses the setting layout and not the capture layout, so describing the format does not
        // touch an image that the request already holds.
        CImageLayout2D* layout = &GetData<CDeviceFuncData>(request).m_settingLayout;
        GetDriver()->InstallBuffer(layout, ibpfMono8, kImageWidth, kImageHeight);
        request->m_pImageLayout = layout;
        return CFuncObj::PrepareSettingLayout(request);
    }
    void InitExternalListAccess(CCompAccess) override {
        if (m_failToInitialise) {
            // Lets a test see how the driver copes when the device fails during set-up, with the
            // error code of a removed device.
            throw EDriver("The device cannot be reached", Result::DeviceRemoved);
        }
    }
    int GetSensorColorMode(CCompAccess) override { return 1; }

    int DeviceControl(TDeviceControl event, void*, std::size_t) override {
        {
            // The lock ends with this inner block, because completeHeld takes the same mutex,
            // which a thread cannot lock twice.
            const std::lock_guard lock(m_heldLock);
            controls.push_back(event);
        }
        // With abortCompletes set to false the held requests stay where they are, and the driver
        // has to deal with an abort that brings nothing back.
        if (event == dcAbort && abortCompletes) {
            // As a camera: its transfers are back, so it could take new requests.
            completeHeld(RequestResult::RequestAborted);
            accept = true;
        }
        return 0;
    }

    // Captures what it holds, the oldest first; answers how many.
    int completeHeld(RequestResult result = RequestResult::OK) {
        std::deque<CProcHead*> held;
        {
            const std::lock_guard lock(m_heldLock);
            // Empties the list under the lock and works on the copy without it, so a call from the
            // chain back into Execute or DeviceControl can take the lock. A request that arrives
            // meanwhile waits for the next call.
            held.swap(m_held);
        }
        for (CProcHead* request : held) {
            if (result == RequestResult::OK) {
                capture(request, result);
            } else {
                // A request without a good result gets no buffer and no frame number, and does not
                // run through the stages.
                GetDriver()->PostRequestDone(result, request);
            }
        }
        return static_cast<int>(held.size());
    }

    std::size_t heldCount() {
        const std::lock_guard lock(m_heldLock);
        return m_held.size();
    }

    std::vector<TDeviceControl> controlsSeen() {
        const std::lock_guard lock(m_heldLock);
        return controls;
    }

    // Fills in the image, frame number, time stamp and result before RunStages, which hands the
    // request on; what is set later could be missed by whoever receives it.
    void capture(CProcHead* request, RequestResult result) {
        CImageLayout2D* layout = &GetData<CDeviceFuncData>(request).m_captureLayout;
        GetDriver()->InstallBuffer(request, layout, ibpfMono8, kImageWidth, kImageHeight);
        std::memset(layout->GetDataPtr(), pixelValue, layout->GetSize());
        // Numbers start at 1, and captures alone count. With the default step, frame 1 is stamped
        // 40000 and frame 2 is stamped 80000.
        const std::int64_t frame = ++m_frameNr;
        request->SetFrameNr(frame);
        request->SetTimeStamp_us(frame * timeStampStep_us);
        request->writeCachedInfoValue(result);
        request->m_pImageLayout = layout;
        RunStages(request);
    }

    // The switches and counters are atomic, so a test can change or read them while requests are
    // handled on another thread.
    std::atomic<int> prepareResult = 0;
    std::atomic<bool> hold = false;
    std::atomic<bool> accept = true;
    std::atomic<bool> throwOnExecute = false;
    std::atomic<bool> throwOnPrepare = false;  // with an error that is none of the module's own
    std::atomic<bool> abortCompletes = true;   // false: as a device that has gone
    std::atomic<int> prepares = 0;
    std::atomic<int> executes = 0;
    // This and the time step are plain values, so set them before requests are running.
    std::uint8_t pixelValue = 0x5A;
    std::int64_t timeStampStep_us = 40000;
    CEvent arrival{false, false, nullptr};
    CEvent removal{false, false, nullptr};

private:
    // GetData<CDeviceFuncData> in capture and PrepareSettingLayout depends on the data having this
    // type.
    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CDeviceFuncData>(); }

    const bool m_failToInitialise;
    std::mutex m_heldLock;
    std::deque<CProcHead*> m_held;
    // Guarded by m_heldLock like m_held; controlsSeen therefore gives out a copy.
    std::vector<TDeviceControl> controls;
    std::int64_t m_frameNr = 0;
};

class TestDriver : public CDriver {
public:
    // `deviceInfo`: the driver adds information of its own to every request, as a camera's does.
    explicit TestDriver(FakeDevice& device, bool failToInitialise = false, bool deviceInfo = false)
        : CDriver(&device), m_deviceInfo(deviceInfo) {
        auto head = std::make_unique<TestHead>(this, failToInitialise);
        // The plain pointer is taken before Start receives the ownership; after the move, head
        // would be empty.
        m_head = head.get();
        // The factory gives a null pointer for every stage, which leaves the head alone in the
        // chain.
        Start(std::move(head), [](StageId, CDriver*) { return std::unique_ptr<CFuncObj>(); });
    }
    // Stops while the TestDriver part still exists; from the base class destructor a virtual call
    // would no longer reach the overrides here.
    ~TestDriver() override { Stop(); }

    TestHead& head() { return *m_head; }
    using CDriver::Stop;

    // The request's list, by number.
    CCompAccess request(int number) const { return GetLists().requests.child(number); }
    // The entries of a request lie one level deeper, in the first child of its numbered list;
    // control and method take the same step.
    RequestState state(int number) const {
        return request(number).compFirstChild()[RequestEntry::State].propReadI<RequestState>();
    }
    CCompAccess control(int number = 0) const { return GetLists().requestControls.child(number).compFirstChild(); }
    CCompAccess method(const std::string& name) const { return GetLists().methods.compFirstChild().compFind(name); }
    CCompAccess statistic(StatisticsEntry entry) const { return GetLists().statistics.child(entry); }

    // Calls a method's callback as the library would, with parameters that the library would refuse.
    int callSaveSettings(std::vector<TaggedValue> parameters) {
        // The cast makes the handler carry a CDriver pointer, as the callback belongs to that
        // class and receives its object without a type.
        return callStub(handler<&TestDriver::DriverSaveSettings>(static_cast<CDriver*>(this)), parameters);
    }
    int callLoadSettings(std::vector<TaggedValue> parameters) {
        return callStub(handler<&TestDriver::DriverLoadSettings>(static_cast<CDriver*>(this)), parameters);
    }

protected:
    void CreateRequestInfoDefinitions(CCompAccess requestTemplate, PropertyDefinitions& definitions) override {
        if (m_deviceInfo) {
            // The entry in the template and the definition below belong together: both use
            // FirstDeviceSpecific and the same name, so change them as a pair. The value is -1
            // until something sets it.
            ListBuilder(requestTemplate.child(RequestEntry::Info))
                .addInt(RequestInfoEntry::FirstDeviceSpecific, "TransferDelay_us",
                        CompFlag::ReadOnly | CompFlag::Hidden)
                .value(-1);
            definitions[static_cast<int>(RequestInfoEntry::FirstDeviceSpecific)] = {"TransferDelay_us",
                                                                                    CompFlag::Normal, true};
        }
    }

private:
    static int callStub(Handler target, std::vector<TaggedValue>& parameters) {
        // The object travels as the single user parameter, beside the call's own parameters. The
        // handles are invalid, so this suits callbacks that do not look at them.
        const TaggedValue self = TaggedValue::ofPointer(target.object);
        return static_cast<int>(
            target.function(kInvalidHandle, kInvalidHandle, &self, 1, parameters.data(), parameters.size()));
    }

    const bool m_deviceInfo;
    // Not owned: the driver holds the head, so the pointer is good only as long as the driver
    // keeps its chain.
    TestHead* m_head = nullptr;
};

// A driver with its device.
struct DriverFixture {
    explicit DriverFixture(const DeviceOptions& options = {}) : device(options), driver(device) {}

    // The order of the members matters. The log is there before the device and the driver are
    // built, and on the way out the driver stops first, while its device and the log still exist.
    DebugCapture log;
    FakeDevice device;
    TestDriver driver;
};

}  // namespace ox::test
