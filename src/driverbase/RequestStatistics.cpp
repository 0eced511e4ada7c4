#include "driverbase/RequestStatistics.h"

#include "driverbase/ProcHead.h"
#include "driverbase/image/Buffer.h"
#include "foundation/ListBuilder.h"

namespace ox {

namespace {

constexpr const char* kSinceReset =
    " since this device has been initialised OR since the last reset of the statistical data";

std::string sinceReset(const char* what) {
    return std::string(what) + kSinceReset;
}

}  // namespace

RequestStatistics::RequestStatistics(CCompAccess driverData, Handler resetMethod, DeviceHook updateDeviceFigures)
    : m_updateDeviceFigures(std::move(updateDeviceFigures)) {
    const ListBuilder list =
        ListBuilder(driverData)
            .addList(DriverDataEntry::Statistics, "Statistics", CompFlag::Read | CompFlag::NotStored)
            .doc(
                "Features in this list will provide various driver and device related statistical "
                "information");
    m_list = list;
    list.addMethod(StatisticsEntry::ResetStatistics, "ResetStatistics@i", resetMethod)
        .doc("Calling this method will reset all statistical data to its default value")
        .level(Level::Advanced);
    constexpr auto kRO = CompFlag::ReadOnly;
    list.addDouble(StatisticsEntry::FramesPerSecond, "FramesPerSecond", kRO)
        .value(0.0)
        .doc("Frames per second calculated from the timestamps delivered from the device driver");
    list.addInt(StatisticsEntry::FrameCount, "FrameCount", kRO)
        .value(0)
        .doc(sinceReset("The number of frames captured"));
    list.addInt(StatisticsEntry::ErrorCount, "ErrorCount", kRO)
        .value(0)
        .doc(sinceReset("The number of requests that have not been delivered flawless"));
    list.addInt(StatisticsEntry::TimedOutRequestsCount, "TimedOutRequestsCount", kRO)
        .value(0)
        .level(Level::Advanced)
        .doc(sinceReset("The number of requests that timed out"));
    list.addInt(StatisticsEntry::AbortedRequestsCount, "AbortedRequestsCount", kRO)
        .value(0)
        .level(Level::Advanced)
        .doc(sinceReset("The number of requests aborted"));
    list.addInt(StatisticsEntry::LostImagesCount, "LostImagesCount", kRO)
        .value(0)
        .level(Level::Advanced)
        .doc(sinceReset("The number of images that have been lost(because of missing buffers or other problems)"));
    list.addInt(StatisticsEntry::FramesIncompleteCount, "FramesIncompleteCount", kRO)
        .value(0)
        .level(Level::Advanced)
        .doc(sinceReset("The number of requests that have not been captured completely"));
    list.addDouble(StatisticsEntry::MissingDataAverage_pc, "MissingDataAverage_pc", kRO)
        .value(0.0)
        .level(Level::Advanced)
        .doc(sinceReset("The average of data missing in incomplete images in percent"));
    list.addInt64(StatisticsEntry::RetransmitCount, "RetransmitCount", kRO)
        .value(0)
        .level(Level::Advanced)
        .doc(sinceReset("The number of retransmit requests issued due to temporary bus bandwidth shortages or other "
                        "transmission problems"));
    list.addInt(StatisticsEntry::BufferCount, "!BufferCount", kRO)
        .value(0)
        .level(Level::Expert)
        .doc("The amount of buffer object currently alive in this process");
    list.addInt(StatisticsEntry::BufferResizeCount, "!BufferResizeCount", kRO)
        .value(0)
        .level(Level::Expert)
        .doc("The amount of buffer resize operations that took place in the current process");
    list.addInt(StatisticsEntry::BufferCreateCount, "!BufferCreateCount", kRO)
        .value(0)
        .level(Level::Expert)
        .doc("The amount of buffers that have been created in the current process");
    list.addInt64(StatisticsEntry::BufferAlloc, "!BufferAlloc", kRO)
        .value(0)
        .level(Level::Expert)
        .doc("The overall amount of memory allocated for buffer objects in the current process");
    list.addDouble(StatisticsEntry::QueueTime_s, "QueueTime_s", kRO)
        .value(0.0)
        .level(Level::Expert)
        .doc(
            "The overall time an image request spent inside the device drivers capture queue waiting to be filled "
            "with data");
    list.addDouble(StatisticsEntry::CaptureTime_s, "CaptureTime_s", kRO)
        .value(0.0)
        .level(Level::Expert)
        .doc("The overall time an image request spent in the device drivers processing chain");
    list.addDouble(StatisticsEntry::ImageProcTime_s, "ImageProcTime_s", kRO)
        .value(0.0)
        .level(Level::Advanced)
        .doc(
            "The complete time needed by the host CPU for processing one image NOT including the acquisition time "
            "but including the format conversion time");
    list.addDouble(StatisticsEntry::FormatConvertTime_s, "FormatConvertTime_s", kRO)
        .value(0.0)
        .level(Level::Advanced)
        .doc(
            "The time needed by the host CPU to generate the user defined destination pixel format from the pixel "
            "format delivered by the HW");
    m_firstEntry = m_list.compFirstChild();
}

void RequestStatistics::updateFrameRate(RequestResult result, const CProcHead& request) {
    if (result == RequestResult::RequestAborted || static_cast<int>(result) < 0) {
        return;
    }
    const CCriticalSectionLock lock(m_lock);
    m_frameRate.update(request.GetTimeStamp_us(), request.GetFrameNr(), m_clock.elapsed());
}

void RequestStatistics::dropStaleFrameRate() {
    const CCriticalSectionLock lock(m_lock);
    if (m_frameRate.isStale(m_clock.elapsed())) {
        m_frameRate.reset();
        (*this)[StatisticsEntry::FramesPerSecond].propWriteF(m_frameRate.rate());
    }
}

void RequestStatistics::UpdateStatistics(RequestResult result, CProcHead& request, bool countErrors) {
    const CCriticalSectionLock lock(m_lock);
    (*this)[StatisticsEntry::FramesPerSecond].propWriteF(m_frameRate.rate());
    (*this)[StatisticsEntry::FrameCount].propWriteI(static_cast<int>(++m_counters.frames));
    (*this)[StatisticsEntry::QueueTime_s].propWriteF(request.m_queueTime_s);
    (*this)[StatisticsEntry::CaptureTime_s].propWriteF(request.m_captureTime_s);
    (*this)[StatisticsEntry::ImageProcTime_s].propWriteF(request.m_imageProcTime_s);
    (*this)[StatisticsEntry::FormatConvertTime_s].propWriteF(request.m_formatConvertTime_s);
    (*this)[StatisticsEntry::BufferCount].propWriteI(CBuffer::GetBufferCount());
    (*this)[StatisticsEntry::BufferAlloc].propWriteI64(static_cast<std::int64_t>(CBuffer::GetAllocatedBytes()));
    (*this)[StatisticsEntry::BufferResizeCount].propWriteI(CBuffer::GetResizeCount());
    (*this)[StatisticsEntry::BufferCreateCount].propWriteI(CBuffer::GetCreateCount());
    if (countErrors && result != RequestResult::OK) {
        (*this)[StatisticsEntry::ErrorCount].propWriteI(static_cast<int>(++m_counters.errors));
    }
    switch (result) {
        case RequestResult::Timeout:
            (*this)[StatisticsEntry::TimedOutRequestsCount].propWriteI(static_cast<int>(++m_counters.timedOut));
            break;
        case RequestResult::RequestAborted:
            (*this)[StatisticsEntry::AbortedRequestsCount].propWriteI(static_cast<int>(++m_counters.aborted));
            break;
        case RequestResult::FrameIncomplete:
            countIncompleteFrame(request.GetMissingData_pc());
            break;
        default:
            break;
    }
    if (m_updateDeviceFigures) {
        m_updateDeviceFigures(result, &request, false);
    }
}

void RequestStatistics::countIncompleteFrame(double missingData_pc) {
    if (missingData_pc >= 0) {
        const CCompAccess average = (*this)[StatisticsEntry::MissingDataAverage_pc];
        const double count = m_counters.incomplete;
        average.propWriteF((average.propReadF() * count + missingData_pc) / (count + 1));
    }
    (*this)[StatisticsEntry::FramesIncompleteCount].propWriteI(static_cast<int>(++m_counters.incomplete));
}

void RequestStatistics::reset() {
    const CCriticalSectionLock lock(m_lock);
    m_frameRate.reset();
    m_counters = {};
    CBuffer::ResetStatistics();
    if (m_updateDeviceFigures) {
        m_updateDeviceFigures(RequestResult::OK, nullptr, true);
    }
    for (CCompAccess entry = m_firstEntry; entry.compIsValid(); entry = entry.compGetParam13()) {
        switch (entry.type()) {
            case CompType::IntProperty:
                entry.propWriteI(0);
                break;
            case CompType::DoubleProperty:
                entry.propWriteF(0.0);
                break;
            case CompType::Int64Property:
                entry.propWriteI64(0);
                break;
            default:
                break;
        }
    }
}

}  // namespace ox
