#include "driverbase/RequestStatistics.h"

#include <optional>
#include <string>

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

// The figures, all read only and zero at first. Those without a level are for everyone.
enum class Kind { Int, Int64, Double };
struct Figure {
    StatisticsEntry entry;
    Kind kind;
    const char* name;
    std::optional<Level> level;
    bool sinceReset;  // the text ends in kSinceReset
    const char* doc;
};
constexpr Figure kFigures[] = {
    {StatisticsEntry::FramesPerSecond, Kind::Double, "FramesPerSecond", std::nullopt, false,
     "Frames per second calculated from the timestamps delivered from the device driver"},
    {StatisticsEntry::FrameCount, Kind::Int, "FrameCount", std::nullopt, true, "The number of frames captured"},
    {StatisticsEntry::ErrorCount, Kind::Int, "ErrorCount", std::nullopt, true,
     "The number of requests that have not been delivered flawless"},
    {StatisticsEntry::TimedOutRequestsCount, Kind::Int, "TimedOutRequestsCount", Level::Advanced, true,
     "The number of requests that timed out"},
    {StatisticsEntry::AbortedRequestsCount, Kind::Int, "AbortedRequestsCount", Level::Advanced, true,
     "The number of requests aborted"},
    {StatisticsEntry::LostImagesCount, Kind::Int, "LostImagesCount", Level::Advanced, true,
     "The number of images that have been lost(because of missing buffers or other problems)"},
    {StatisticsEntry::FramesIncompleteCount, Kind::Int, "FramesIncompleteCount", Level::Advanced, true,
     "The number of requests that have not been captured completely"},
    {StatisticsEntry::MissingDataAverage_pc, Kind::Double, "MissingDataAverage_pc", Level::Advanced, true,
     "The average of data missing in incomplete images in percent"},
    {StatisticsEntry::RetransmitCount, Kind::Int64, "RetransmitCount", Level::Advanced, true,
     "The number of retransmit requests issued due to temporary bus bandwidth shortages or other transmission "
     "problems"},
    {StatisticsEntry::BufferCount, Kind::Int, "!BufferCount", Level::Expert, false,
     "The amount of buffer object currently alive in this process"},
    {StatisticsEntry::BufferResizeCount, Kind::Int, "!BufferResizeCount", Level::Expert, false,
     "The amount of buffer resize operations that took place in the current process"},
    {StatisticsEntry::BufferCreateCount, Kind::Int, "!BufferCreateCount", Level::Expert, false,
     "The amount of buffers that have been created in the current process"},
    {StatisticsEntry::BufferAlloc, Kind::Int64, "!BufferAlloc", Level::Expert, false,
     "The overall amount of memory allocated for buffer objects in the current process"},
    {StatisticsEntry::QueueTime_s, Kind::Double, "QueueTime_s", Level::Expert, false,
     "The overall time an image request spent inside the device drivers capture queue waiting to be filled with data"},
    {StatisticsEntry::CaptureTime_s, Kind::Double, "CaptureTime_s", Level::Expert, false,
     "The overall time an image request spent in the device drivers processing chain"},
    {StatisticsEntry::ImageProcTime_s, Kind::Double, "ImageProcTime_s", Level::Advanced, false,
     "The complete time needed by the host CPU for processing one image NOT including the acquisition time but "
     "including the format conversion time"},
    {StatisticsEntry::FormatConvertTime_s, Kind::Double, "FormatConvertTime_s", Level::Advanced, false,
     "The time needed by the host CPU to generate the user defined destination pixel format from the pixel format "
     "delivered by the HW"},
};

template <class Builder>
void describe(const Builder& builder, const Figure& figure) {
    if (figure.level) {
        builder.level(*figure.level);
    }
    builder.doc(figure.sinceReset ? sinceReset(figure.doc) : std::string(figure.doc));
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
    for (const Figure& figure : kFigures) {
        constexpr auto kRO = CompFlag::ReadOnly;
        switch (figure.kind) {
            case Kind::Int:
                describe(list.addInt(figure.entry, figure.name, kRO).value(0), figure);
                break;
            case Kind::Int64:
                describe(list.addInt64(figure.entry, figure.name, kRO).value(0), figure);
                break;
            case Kind::Double:
                describe(list.addDouble(figure.entry, figure.name, kRO).value(0.0), figure);
                break;
        }
    }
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
