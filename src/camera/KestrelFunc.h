// The device function object of one open camera, at the head of its driver's chain. It identifies the sensor
// board and creates its sensor at the first arrival, serves the sensor through SensorServices, publishes the
// "Camera" settings and runs two threads of its own: the acquisition thread, which re-programs the sensor when a
// setting has changed, waits for each transfer and checks its footer, and the result thread, which hands every
// captured request to the next link of the chain.
//
// Threads: the driver's worker thread (DeviceControl, Execute, ExecuteWithoutCapture, CanProcessRequests),
// application threads (Prepare, PrepareSettingLayout, property handlers), the acquisition and the result thread.
// Locks, always in this order: capture lock, snap-list lock (SnapPool), I2C lock (SensorServices).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cam_drv_ox/CameraEntries.h"
#include "cam_drv_ox/LutParams.h"
#include "cam_drv_ox/SensorInfo.h"
#include "camera/CameraInfoList.h"
#include "camera/ImageFooter.h"
#include "camera/KestrelFuncPart.h"
#include "camera/SensorParameterBlock.h"
#include "camera/SensorServices.h"
#include "camera/SnapPool.h"
#include "device/DriverDevice.h"
#include "driverbase/CameraDeviceFuncObj.h"
#include "driverbase/Queue.h"
#include "driverbase/RQItem.h"
#include "foundation/CriticalSection.h"
#include "foundation/Event.h"
#include "foundation/Thread.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CKestrel;
class COxUsb;
class COxUsbSnapRequest;
class CSensor;
class ProcHeadKestrel;

class CKestrelFunc : public CCameraDeviceFuncObj {
public:
    class CData : public CCameraDeviceData {
    public:
        SensorParameterBlock block;
        double gain_dB = 0.0;  // outside the block: a gain-only change can be written directly
        TImageBufferPixelFormat transferFormat = ibpfMono8;
    };

    // Items of the capture queue besides captures.
    static constexpr std::uint32_t kCaptureItem = 0xFFFFFFFF;
    static constexpr std::uint32_t kSuspendItem = 14;

    // The parts are created after the camera settings, in their order.
    CKestrelFunc(CKestrel* driver, const KestrelFuncParts& parts = {});
    ~CKestrelFunc() override;

    // ---- The chain

    int Prepare(CProcHead* request) override;
    int Execute(CProcHead* request) override;
    int ExecuteWithoutCapture(CProcHead* request) override;
    int PrepareSettingLayout(CProcHead* request) override;
    bool CanProcessRequests() override;
    void InitExternalListAccess(CCompAccess driverDataEntry) override;
    void ReleaseResources() override;
    // When the camera is opened and after settings were loaded: applies the I/O state again. A camera that is
    // not present gets it at its arrival.
    void ReloadData() override;
    int DeviceControl(TDeviceControl event, void* data, std::size_t count) override;
    int GetSensorColorMode(CCompAccess setting) override;
    int OnDeviceTemperatureRead() override;
    int OnDigitalInputsRead(CCompAccess property) override;

    // Closes the camera side: the parts, the sensor's timing, then the HRTC.
    void CloseDevice();
    // Ends both threads and gives up the transfers, before the connection goes.
    void Shutdown();
    void RefreshIO();

    // ---- For the parts and the driver class

    CKestrel* GetKestrel() const { return m_kestrel; }
    COxUsb& GetUsb() const { return m_usb; }
    SensorServices& GetServices() { return m_services; }
    // Null until the first arrival has found the board; kept over removals.
    CSensor* GetSensor() const { return m_sensor.get(); }
    CCompAccess GetStateProperty() const { return m_caState; }
    DeviceState GetState() const;
    void SetState(DeviceState state);
    // The first entries of the driver's lists that this object uses; invalid until InitExternalListAccess.
    CCompAccess GetDeviceInfoEntry() const { return m_caDeviceInfo; }
    CCompAccess GetDigitalIOList() const { return m_caDigitalIO; }
    // For the properties whose value a part fetches from the camera when they are read; they reach the part
    // through OnDigitalInputsRead and OnDeviceTemperatureRead.
    using CDeviceFuncObj::GetDigitalInputsCallback;
    using CDeviceFuncObj::GetTemperatureCallback;
    bool IsColorSensor() const;

    // An application's own I2C transfers to the sensor board. Throw EI2CAccessDenied where the sensor and the
    // device both refuse, and the USB layer's exceptions.
    int i2c_read_external(std::uint32_t device, std::uint32_t subAddress, int width, std::span<std::uint8_t> data);
    int i2c_write_external(std::uint32_t device, std::uint32_t subAddress, int width,
                           std::span<const std::uint8_t> data);

    // The USB retransmits counted since the last call.
    std::uint32_t TakeDeviceCounterSum() { return m_deviceCounterSum.exchange(0); }

    // ---- Parts of the lifecycle, public for the tests

    int PnPArrival();
    int PnPRemoval();
    int UpdateSystemSettings();
    void PlanSnapRequests();
    // 0 no change, 1 only a gain that may be written directly, -1 the sensor must be programmed again.
    int CheckSettingChange(const CData& data, const CProcHead* request);
    const SnapPool& GetSnapPool() const { return m_snaps; }

protected:
    std::unique_ptr<CFuncObjData> CreateData() override;
    void OnAutoControlModeChanged(CCompAccess cameraList, CCompAccess gainProperty, bool& gainAutomatic,
                                  CCompAccess exposeProperty, bool& exposeAutomatic) override;

private:
    static void endThread(CThread& thread, std::atomic<bool>& runs, CQueue<CRQItem>& queue);

    // Property lists (CameraSettingsList.cpp)
    void CreateCameraSettings(CCompAccess parent, const std::string& name);
    int OnDebugCmdWrite(const MethodCall& call);
    int OnCameraPropChanged(CCompAccess changed);

    // Arrival (KestrelArrival.cpp)
    void createSensor(std::uint32_t boardId);
    void writeCameraInfo(CameraInfoEntry entry, std::int64_t value);
    void applyPowerMode(int powerMode);
    int readPowerMode() const;

    // Acquisition (KestrelAcquisition.cpp)
    void readSetting(CData& data, CProcHead* request);
    // The colour mode of the pictures that the camera sends in a test mode. A request's comes from the test mode
    // that it was prepared with: the setting may have been deleted by a settings load since.
    SensorColorMode colorModeFor(TestMode testMode) const;
    SensorColorMode colorModeOf(const CData& data) const {
        return colorModeFor(static_cast<TestMode>(data.block.testMode));
    }
    TLutParams lutParamsOf(const CData& data, const CProcHead* request);
    void SetupRequestLayout(CProcHead* request, CData& data);
    void StartSnap(const CData& data, CProcHead* request, COxUsbSnapRequest* snap);
    void ReprogramSensor(CData& data, CProcHead* request);
    void ThreadImageGenerator();
    void ThreadResultForwarder();
    void captureImage(const CRQItem& item);
    // Under the snap-list lock: the footer, the image average and the FIFO resets of a transfer that ended. Returns
    // the request's result.
    int checkTransfer(CProcHead* request, CData& data, COxUsbSnapRequest* snap, std::uint32_t flags);
    void finishCapture(CProcHead* request, int result);
    void CheckImageFooter(std::uint32_t& flags, CProcHead* request);
    void computeImageAverage(ProcHeadKestrel& request, std::uint32_t flags, const CData& data);
    void resetFifos(COxUsbSnapRequest* snap);
    void failRequest(CProcHead* request, int result);
    void abort();
    // The sub-address to use, once sensor or device let the transfer pass. Throws EI2CAccessDenied.
    std::uint32_t admitExternalI2C(std::uint32_t device, std::uint32_t subAddress, int width, std::size_t length,
                                   bool write);
    static std::uint32_t ThreadImageGeneratorStart(void* self);
    static std::uint32_t ThreadResultForwarderStart(void* self);

    CKestrel* m_kestrel;
    COxUsb& m_usb;
    SensorServices m_services;

    std::map<int, int> m_blackLevelSpeedCodes;
    int m_defaultBlackLevelSpeed = 3;
    std::atomic<bool> m_reprogramPending = false;
    std::atomic<bool> m_abortRequested = false;
    // The captures without a time-out that are queued or under way: raised by Execute as it queues one, lowered
    // when the acquisition thread is done with it. Only the worker, which queues them, judges it.
    std::atomic<int> m_capturesWithoutTimeout = 0;
    CEvent m_abortDone;
    CCriticalSection m_captureLock;
    SensorParameterBlock m_programmedBlock;  // under m_captureLock, or on the worker while no capture waits
    bool m_programmedBlockValid = false;
    double m_programmedGain = 0.0;
    bool m_listsBound = false;
    bool m_unrecommendedPixelClocks = false;

    CCompAccess m_caSystemSettings = CCompAccess::invalid();
    CCompAccess m_caDriverInfo = CCompAccess::invalid();
    CCompAccess m_caDeviceInfo = CCompAccess::invalid();
    CCompAccess m_caCameraSystemSettings = CCompAccess::invalid();
    CCompAccess m_caState = CCompAccess::invalid();
    CCompAccess m_caDigitalIO = CCompAccess::invalid();
    CCompAccess m_caChangeHandler = CCompAccess::invalid();
    int m_appliedPowerMode = 0;
    // From the end of a successful arrival until the removal, also while the camera is switched off.
    std::atomic<bool> m_deviceReady = false;

    std::unique_ptr<CSensor> m_sensor;
    int m_headerMode = 0;
    int m_footerLength = 0;
    std::atomic<bool> m_footerCheck = true;  // set by the worker, read by the acquisition thread
    std::atomic<bool> m_forceReprogram = true;
    int m_fifoResetRequest = 0;  // only the acquisition thread
    int m_frameResetMode = 0;
    int m_transferSize = 0;
    std::atomic<int> m_requestDelay_ms = 0;  // set by the worker, read by the acquisition thread
    int m_pipelineFillLevel = 0;
    SnapPool m_snaps;
    std::atomic<std::uint32_t> m_deviceCounterSum = 0;
    FooterDumps m_footerDumps;
    CEvent m_arrivalEvent;
    CEvent m_removalEvent;
    CEvent m_captureSuspended;
    CEvent m_captureResumed;

    CameraInfoList m_infoList;
    std::vector<std::unique_ptr<CKestrelFuncPart>> m_parts;

    // The threads go first, while everything they use is still there.
    CQueue<CRQItem> m_resultQueue;
    CQueue<CRQItem> m_captureQueue;
    std::atomic<bool> m_resultThreadRuns = false;
    std::atomic<bool> m_acquisitionThreadRuns = false;
    CThread m_resultThread;
    CThread m_acquisitionThread;

    USAGE(CKestrelFunc)
};

}  // namespace ox
