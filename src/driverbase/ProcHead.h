// One image request as the driver sees it. Only its state is locked: the request is in the hands of
// one thread at a time, from the application's through the worker's and the device's back to the
// application's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "driverbase/PrepareMsg.h"
#include "driverbase/RequestTypes.h"
#include "driverbase/image/ImageLayout.h"
#include "foundation/CompAccess.h"
#include "foundation/CriticalSection.h"
#include "foundation/Time.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CDriver;
class CImageBuffer;

class CProcHead {
public:
    // The number of the request that only works out layouts.
    static constexpr int invalidID = -1;

    // `requestList` is a copy of the request template. Its position is the request's number.
    CProcHead(CCompAccess requestList, CDriver* driver);
    virtual ~CProcHead();

    int GetRequestNr() const { return m_requestNr; }
    void SetRequestNr(int number) { m_requestNr = number; }
    std::uint32_t GetSequenceNr() const { return m_sequenceNr; }
    void SetSequenceNr(std::uint32_t number) { m_sequenceNr = number; }
    CCompAccess GetRequestListHandle() const { return m_caRequestList; }
    CCompAccess GetStateHandle() const { return m_caState; }
    CImageBuffer* GetImageBuffer() const { return m_imageBuffer.get(); }

    // State and result

    RequestState GetRequestState() const { return m_caState.propReadI<RequestState>(); }
    // True when the request was in the expected state. Otherwise only `force` makes the change.
    bool SetRequestState(RequestState state, RequestState expected, bool force);
    // Writes "Result".
    void writeCachedInfoValue(RequestResult result);
    RequestResult GetResult() const { return m_result; }

    // Request control and setting

    void SetRequestControl(CCompAccess control);
    // Selects the control's setting and result queue. Comes before every Prepare of the chain.
    void UpdateFromRequestControl();
    // After a Prepare that not every link has finished: the next one finds the setting changed.
    void InvalidateSetting() { m_settingStamp = kNoStamp; }
    RequestMode GetRequestMode() const;
    int GetResultQueue() const { return m_resultQueue; }

    // A flag of the request that nothing in the driver core sets.
    bool GetStateFlag() const { return false; }

    // Whether the setting is another one than at this request's last Prepare, or has been changed since.
    bool HasSettingChanged() const { return m_settingChanged; }
    // The first entry of the setting: index it to reach the others.
    CCompAccess GetSettingHandle() const { return m_caSettingFirstEntry; }
    // The first entry inside the setting's "ImageProcessing" list.
    CCompAccess GetImageProcessingFirstEntry() const { return m_caImageProcessingFirstEntry; }
    CCompAccess GetImageDestinationList() const { return m_caImageDestination; }

    // Information about the image. Setting a value is cheap; flushRequestInfo publishes what changed.

    void SetFrameID(std::int64_t id) { m_frameID.set(id); }
    void SetFrameNr(std::int64_t number) { m_frameNr.set(number); }
    void SetExposeTime_us(int time) { m_exposeTime_us.set(time); }
    void SetExposeStart_us(int time) { m_exposeStart_us.set(time); }
    void SetTimeStamp_us(std::int64_t time) { m_timeStamp_us.set(time); }
    void SetGain_dB(double gain) { m_gain_dB.set(gain); }

    std::int64_t GetFrameID() const { return m_frameID.value; }
    std::int64_t GetFrameNr() const { return m_frameNr.value; }
    int GetExposeTime_us() const { return m_exposeTime_us.value; }
    int GetExposeStart_us() const { return m_exposeStart_us.value; }
    std::int64_t GetTimeStamp_us() const { return m_timeStamp_us.value; }
    double GetMissingData_pc() const { return m_missingData_pc; }

    virtual void flushRequestInfo();

    // Buffers

    bool HasUserBuffer() const { return m_userBufferLayout.GetBuffer() != nullptr; }
    // Notes a layout that has been given a buffer for the current capture.
    void AddInstalledLayout(CImageLayout2D* layout);
    // Unlocks every buffer of a capture that has broken off, and leaves the request without image.
    void ReleaseImages();

    // The chain works on the following directly.

    CPrepareMsg m_prepareMsg;

    // The image at its current step. Each link replaces it by the layout it wrote; not owned.
    CImageLayout2D* m_pImageLayout = nullptr;
    CImageLayout2D m_destinationLayout{ibpfMono8};  // for an image that has to be copied out of its buffer
    CImageLayout2D m_userBufferLayout{ibpfMono8};   // holds the application's buffer, if it gave one
    bool m_userBufferInstalled = false;             // during the current capture

    CTime m_requestTimer;        // restarted by the device function object in Prepare
    CTime m_imageProcTimer;      // by the first stage
    CTime m_formatConvertTimer;  // by the format conversion
    double m_queueTime_s = 0;
    double m_captureTime_s = 0;
    double m_imageProcTime_s = 0;
    double m_formatConvertTime_s = 0;

protected:
    CCompAccess GetInfoList() const { return m_caInfo; }

private:
    static constexpr std::uint32_t kNoStamp = 0xFFFFFFFF;

    template <class T>
    struct CachedInfo {
        explicit CachedInfo(CCompAccess infoProperty);
        void set(T newValue) {
            if (newValue != value) {
                value = newValue;
                dirty = true;
            }
        }
        void flush();

        CCompAccess property;
        T value;
        bool dirty = false;
    };

    void selectSetting(CCompAccess setting);
    void showSwitchedOnInfo(CCompAccess switches);

    CDriver* m_driver;
    int m_requestNr;
    std::uint32_t m_sequenceNr = 0;

    CCompAccess m_caRequestList;
    CCompAccess m_caState;
    CCompAccess m_caResult;
    CCompAccess m_caInfo;
    std::unique_ptr<CImageBuffer> m_imageBuffer;
    std::vector<CImageLayout2D*> m_installedLayouts;
    CCriticalSection m_stateLock;
    RequestResult m_result;

    CachedInfo<std::int64_t> m_frameID;
    CachedInfo<std::int64_t> m_frameNr;
    CachedInfo<int> m_exposeTime_us;
    CachedInfo<int> m_exposeStart_us;
    CachedInfo<std::int64_t> m_timeStamp_us;
    CachedInfo<double> m_gain_dB;
    double m_missingData_pc;

    CCompAccess m_caControl = CCompAccess::invalid();
    CCompAccess m_caControlMode = CCompAccess::invalid();
    CCompAccess m_caControlSetting = CCompAccess::invalid();
    CCompAccess m_caControlResultQueue = CCompAccess::invalid();
    int m_resultQueue = 0;

    CCompAccess m_caSettingFirstEntry = CCompAccess::invalid();
    CCompAccess m_caImageProcessingFirstEntry = CCompAccess::invalid();
    CCompAccess m_caImageDestination = CCompAccess::invalid();
    EntryIndex m_requestInfoPosition;
    std::uint32_t m_settingStamp = kNoStamp;
    std::uint32_t m_requestInfoStamp = kNoStamp;
    bool m_settingChanged = true;

    USAGE(CProcHead)
};

}  // namespace ox
