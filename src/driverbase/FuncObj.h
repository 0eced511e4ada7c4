// A link of the chain that every request passes twice. Prepare runs on the application's thread, from
// the tail to the head and back; Execute runs later, on the worker's or the device's thread, from the
// head to the tail. Several requests are under way at once, so what a link takes from the first pass
// to the second belongs in its data object for that request.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "driverbase/image/PixelFormat.h"
#include "foundation/CompAccess.h"

namespace ox {

class CDriver;
class CProcHead;
class LogMsgWriter;

class CFuncObj {
public:
    class CFuncObjData {
    public:
        virtual ~CFuncObjData() = default;
    };

    explicit CFuncObj(CDriver* driver) : m_pDriver(driver) {}
    virtual ~CFuncObj() = default;

    // Anything but 0 goes back to the application, and the request is not queued.
    virtual int Prepare(CProcHead* request) { return PreparePredecessor(request); }
    // Works on the request's image and ends with ExecuteSuccessor. After that call the request may be
    // finished and in other hands. An exception before it completes the request with a failure.
    virtual int Execute(CProcHead* request) = 0;
    // Called on the head in place of Execute for the mode "Trial".
    virtual int ExecuteWithoutCapture(CProcHead* request) { return Execute(request); }
    // For the mode "UpdateBufferLayout": gives the request's layout this link's output format and size,
    // and ends by calling this version, which passes the request on.
    virtual int PrepareSettingLayout(CProcHead* request);

    // When the driver shuts down, after the worker has ended.
    virtual void ReleaseResources() {}
    // When the device has been opened, and after settings have been loaded.
    virtual void ReloadData() {}
    // Asked of the head before each wait of the worker: requests stay queued while it says no.
    virtual bool CanProcessRequests() { return true; }
    // Once, when all lists of the driver exist. The argument is the first entry of "DriverData".
    virtual void InitExternalListAccess(CCompAccess /*driverDataEntry*/) {}

    CDriver* GetDriver() const { return m_pDriver; }
    // The driver's, or the module's for a link without driver.
    LogMsgWriter* GetLogWriter() const;

    // Makes `next`, which may be null, the successor. The old successor keeps its link back.
    void SetNext(CFuncObj* next);
    CFuncObj* GetNext() const { return m_pNext; }
    CFuncObj* GetPrev() const { return m_pPrev; }

    // Both answer 0 at the end of the chain.
    int PreparePredecessor(CProcHead* request) { return m_pPrev != nullptr ? m_pPrev->Prepare(request) : 0; }
    int ExecuteSuccessor(CProcHead* request) { return m_pNext != nullptr ? m_pNext->Execute(request) : 0; }

    // The data object of a request number, or of CProcHead::invalidID; null for anything below that, and
    // for every number of a link that keeps no data. Asking for a number makes the data objects of all
    // numbers below it too. An object stays where it is until the link is destroyed, so it may be used
    // while another thread asks for a higher number. Any thread.
    CFuncObjData* GetDataAt(int index);

    // The data object of a request, as the class that CreateData makes. Throws EInternalError for a
    // request number below CProcHead::invalidID.
    template <class Data>
    Data& GetData(const CProcHead* request) {
        return static_cast<Data&>(dataOf(request));
    }

    // Keeps those of the request's acceptable formats that `accepted` holds, in their order, and answers
    // the list as it was before.
    static std::vector<TImageBufferPixelFormat> BuildSupportedFormatList(
        CProcHead& request, const std::set<TImageBufferPixelFormat>& accepted);
    static bool IsFormatSupported(const CProcHead& request, TImageBufferPixelFormat format);
    // The format that a value of "ImageDestination/PixelFormat" stands for. Throws EInternalError.
    static TImageBufferPixelFormat ToBufferFormat(int destinationFormat);

protected:
    // Null for a link that keeps no data.
    virtual std::unique_ptr<CFuncObjData> CreateData() = 0;

private:
    CFuncObjData& dataOf(const CProcHead* request);

    CDriver* m_pDriver;
    CFuncObj* m_pNext = nullptr;
    CFuncObj* m_pPrev = nullptr;

    std::mutex m_dataLock;
    std::vector<std::unique_ptr<CFuncObjData>> m_data;
    std::unique_ptr<CFuncObjData> m_defaultData;
};

}  // namespace ox
