// The driver object of one open camera: the core's lists, requests and worker thread, the camera connection and
// the camera function at the head of the chain. The connection's open and removal reports, and changes of the
// system settings, become device-control items for the worker thread; the hooks wait until it has handled them,
// so they must never run on the worker thread itself. A change of the system settings that a settings load makes
// waits for the worker only once the load has left the property library's list scope.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/KestrelFuncPart.h"
#include "driverbase/Driver.h"
#include "driverbase/StageFactory.h"
#include "foundation/Error.h"
#include "foundation/UsageInfo.h"
#include "usb/DrvOxUsb.h"

namespace ox {

class CEvent;
class COxUsb;
class CKestrelFunc;
class DeviceKestrel;

class CKestrel : public CDriver, public CIDrvOxUsb {
public:
    // Opens the camera before it returns; throws an Eox when it cannot.
    CKestrel(DeviceKestrel* device, const KestrelFuncParts& parts, const StageFactory& stages);
    ~CKestrel() override;

    // The model table's code of the device's product, which names its sensor board; 0 for an unknown product.
    int GetDeviceTypeCode() const { return m_deviceTypeCode; }
    int GetInitMode() const { return m_initMode; }
    COxUsb& GetUsbDevice() const { return *m_usb; }
    DeviceKestrel* GetKestrelDevice() const { return m_kestrelDevice; }
    CKestrelFunc* GetKestrelFunc() const;

    int DeviceOpenHook(std::uint32_t reason, std::uint32_t firmwareVersion) override;
    int DeviceRemoveHook(std::uint32_t reason) override;

protected:
    std::unique_ptr<CProcHead> createProcHead(CCompAccess requestList) override;
    void CreateRequestInfoDefinitions(CCompAccess requestTemplate, PropertyDefinitions& definitions) override;
    int OnUpdateSystemSettings() override;
    void CheckDefaultLists(std::vector<std::string>& names) override;
    void UpdateRequestResults(RequestResult result, CProcHead* request, bool reset) override;

private:
    void CKestrelCleanup() noexcept;
    // Queues a device-control item for the worker, or logs and answers false once the worker has ended. The worker
    // sets `done`, which may be null, when it has handled the item; postAndWait waits for that.
    bool post(TDeviceControl event, void* parameter, CEvent* done, const char* origin, const char* what);
    bool postAndWait(TDeviceControl event, void* parameter, const char* origin, const char* what);

    DeviceKestrel* m_kestrelDevice;
    bool m_firstOpenDone = false;
    CCompAccess m_caFirmwareVersion = CCompAccess::invalid();
    std::unique_ptr<COxUsb> m_usb;
    int m_deviceTypeCode = 0;
    int m_initMode = 0;
    CCompAccess m_caUSBRetransmitCount = CCompAccess::invalid();
    std::uint32_t m_retransmits = 0;
    std::int64_t m_lastFrameNr = 0;
    bool m_frameNrSeen = false;

    USAGE(CKestrel)
};

}  // namespace ox
