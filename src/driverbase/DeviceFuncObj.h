// The head of the chain: it stands for the device, delivers the raw image of each request and answers
// the driver's device operations.
//
// Execute is called on the worker thread. From then on the device owns the request until it either
// passes it on with RunStages or reports a failure with CDriver::PostRequestDone, on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "driverbase/DeviceControl.h"
#include "driverbase/FuncObj.h"
#include "driverbase/image/ImageLayout.h"
#include "foundation/ObjectHandler.h"

namespace ox {

class CDeviceFuncObj : public CFuncObj {
public:
    class CDeviceFuncData : public CFuncObjData {
    public:
        CImageLayout2D m_captureLayout{ibpfMono8};  // the captured image
        CImageLayout2D m_settingLayout{ibpfMono8};  // the layout that is worked out without a capture
    };

    // The colour-correction model of a device that has none of its own.
    static constexpr int kUserColorCorrectionModel = 0x11000;

    explicit CDeviceFuncObj(CDriver* driver) : CFuncObj(driver) {}

    int PrepareSettingLayout(CProcHead*) override { return Result::NotSupported; }

    // On the worker thread. `data` points to `count` values; see TDeviceControl.
    virtual int DeviceControl(TDeviceControl /*event*/, void* /*data*/, std::size_t /*count*/) { return 0; }
    // Shows "QueueDepth" of the events that are switched on and hides it for the others.
    virtual int EventSettingsChanged();
    // 2 or 3 when the raw images of the setting are colour mosaics. `setting` is one of its entries.
    virtual int GetSensorColorMode(CCompAccess setting) = 0;
    // The buffer that the application gave for this request is about to be dropped.
    virtual void OnRequestUnlocked(CProcHead*) {}
    // On the thread that reads a property to which the matching callback is attached.
    virtual int OnDeviceTemperatureRead() { return 0; }
    virtual int OnDigitalInputsRead(CCompAccess /*property*/) { return 0; }
    // On the worker thread, when the last request in the device has finished.
    virtual void OnIdle() {}
    virtual int SaveList(CCompAccess list, const std::string& name, std::uint32_t flags, std::uint32_t scope);
    virtual int LoadList(CCompAccess list, const std::string& name, std::uint32_t flags, std::uint32_t scope);
    virtual int AcquisitionStart() { return Result::NotSupported; }
    virtual int AcquisitionStop() { return Result::NotSupported; }

    int GetColorCorrectionModel() const { return m_colorCorrectionModel; }

    // The formats in which the device can transfer. They change when the device arrives, which may
    // happen while requests are being prepared; hence the copy.
    std::set<TImageBufferPixelFormat> GetSupportedFormats() const;
    // Narrows the request's acceptable formats to those.
    void BuildSupportedFormats(CProcHead& request) const;

protected:
    // Hands a captured request to the stages. Should one of them throw, the request's buffers are
    // released and it is completed with a failure.
    void RunStages(CProcHead* request) noexcept;

    void SetColorCorrectionModel(int model) { m_colorCorrectionModel = model; }

    // Leaves no supported format, and "PixelFormat" with nothing but "Auto".
    void ResetPixelFormatEntries();
    void AddPixelFormatEntry(TImageBufferPixelFormat format);
    // There is only one: later calls answer the property of the first.
    CCompAccess CreatePixelFormatProperty(CCompAccess list, EntryIndex index);
    static CCompAccess CreateImageRequestTimeoutProperty(CCompAccess list, EntryIndex index);

    // To be attached to properties whose value is fetched from the device when they are read.
    const CCallbackHandle& GetDigitalInputsCallback();
    const CCallbackHandle& GetTemperatureCallback();

private:
    static const CCallbackHandle& GetOrCreateCallback(std::unique_ptr<CCallbackHandle>& slot, Handler target);
    int DigitalIOCallbackStub(const MethodCall& call) { return OnDigitalInputsRead(call.self); }

    CCompAccess m_caPixelFormat = CCompAccess::invalid();
    mutable std::mutex m_formatsLock;
    std::set<TImageBufferPixelFormat> m_supportedFormats;
    std::unique_ptr<CCallbackHandle> m_digitalInputsCallback;
    std::unique_ptr<CCallbackHandle> m_temperatureCallback;
    std::atomic<int> m_colorCorrectionModel = kUserColorCorrectionModel;
};

}  // namespace ox
