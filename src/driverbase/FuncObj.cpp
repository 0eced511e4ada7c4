#include "driverbase/FuncObj.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"
#include "platform/os/DebugOutput.h"

namespace ox {

namespace {

// Indexed by the value of "ImageDestination/PixelFormat"; 11 and 12 name no format.
constexpr TImageBufferPixelFormat kNoFormat = static_cast<TImageBufferPixelFormat>(-2);
constexpr std::array<TImageBufferPixelFormat, 29> kDestinationFormats = {
    ibpfAuto,
    ibpfRaw,
    ibpfMono8,
    ibpfRGBx888Packed,
    ibpfYUV422Packed,
    ibpfRGBx888Planar,
    ibpfMono10,
    ibpfMono12,
    ibpfMono14,
    ibpfMono16,
    ibpfRGB888Packed,
    kNoFormat,
    kNoFormat,
    ibpfYUV422Planar,
    ibpfRGB101010Packed,
    ibpfRGB121212Packed,
    ibpfRGB141414Packed,
    ibpfRGB161616Packed,
    ibpfYUV422_UYVYPacked,
    ibpfMono12Packed_V2,
    ibpfYUV422_10Packed,
    ibpfYUV422_UYVY_10Packed,
    ibpfBGR888Packed,
    ibpfBGR101010Packed_V2,
    ibpfYUV444_UYVPacked,
    ibpfYUV444_UYV_10Packed,
    ibpfYUV444Packed,
    ibpfYUV444_10Packed,
    ibpfMono12Packed_V1,
};

}  // namespace

LogMsgWriter* CFuncObj::GetLogWriter() const {
    return m_pDriver != nullptr ? m_pDriver->GetLogWriter() : &globalLogWriter();
}

int CFuncObj::PrepareSettingLayout(CProcHead* request) {
    return m_pNext != nullptr ? m_pNext->PrepareSettingLayout(request) : 0;
}

void CFuncObj::SetNext(CFuncObj* next) {
    m_pNext = next;
    if (next != nullptr) {
        next->m_pPrev = this;
    }
}

// The vector holds owners, so growing it moves no data object: a pointer handed out before stays good.
CFuncObj::CFuncObjData* CFuncObj::GetDataAt(int index) {
    if (index < CProcHead::invalidID) {
        return nullptr;
    }
    const std::lock_guard guard(m_dataLock);
    if (index == CProcHead::invalidID) {
        if (m_defaultData == nullptr) {
            m_defaultData = CreateData();
        }
        return m_defaultData.get();
    }
    while (m_data.size() <= static_cast<std::size_t>(index)) {
        m_data.push_back(CreateData());
    }
    return m_data[static_cast<std::size_t>(index)].get();
}

CFuncObj::CFuncObjData& CFuncObj::dataOf(const CProcHead* request) {
    CFuncObjData* data = GetDataAt(request->GetRequestNr());
    if (data == nullptr) {
        char message[128];
        std::snprintf(message, sizeof message, "No data object for request %d in function %s.\n",
                      request->GetRequestNr(), "ox::CFuncObj::GetData");
        throw EInternalError(message);
    }
    return *data;
}

std::vector<TImageBufferPixelFormat> CFuncObj::BuildSupportedFormatList(
    CProcHead& request, const std::set<TImageBufferPixelFormat>& accepted) {
    std::vector<TImageBufferPixelFormat> previous = std::move(request.m_prepareMsg.m_acceptableFormats);
    std::vector<TImageBufferPixelFormat>& candidates = request.m_prepareMsg.m_acceptableFormats;
    candidates.clear();
    std::copy_if(previous.begin(), previous.end(), std::back_inserter(candidates),
                 [&](TImageBufferPixelFormat format) { return accepted.contains(format); });
    return previous;
}

bool CFuncObj::IsFormatSupported(const CProcHead& request, TImageBufferPixelFormat format) {
    const std::vector<TImageBufferPixelFormat>& candidates = request.m_prepareMsg.m_acceptableFormats;
    return std::find(candidates.begin(), candidates.end(), format) != candidates.end();
}

TImageBufferPixelFormat CFuncObj::ToBufferFormat(int destinationFormat) {
    if (destinationFormat >= 0 && static_cast<std::size_t>(destinationFormat) < kDestinationFormats.size() &&
        kDestinationFormats[static_cast<std::size_t>(destinationFormat)] != kNoFormat) {
        return kDestinationFormats[static_cast<std::size_t>(destinationFormat)];
    }
    char message[128];
    std::snprintf(message, sizeof message, "Invalid input format detected in function %s(%d).\n",
                  "ox::CFuncObj::ToBufferFormat", destinationFormat);
    globalLogWriter().writeError("%s", message);
    os::reportAssertion("Unhandled pixel format detected");
    throw EInternalError(message);
}

}  // namespace ox
