#include "camera/ProcHeadKestrel.h"

namespace ox {

namespace {

CCompAccess infoEntry(CCompAccess info, KestrelRequestInfo entry) {
    if (!info.compIsValid()) {
        return CCompAccess::invalid();
    }
    // The list itself, or its first entry.
    return info.isList() ? info.child(static_cast<EntryIndex>(entry)) : info[static_cast<EntryIndex>(entry)];
}

}  // namespace

ProcHeadKestrel::ProcHeadKestrel(CCompAccess requestList, CDriver* driver)
    : CProcHead(requestList, driver),
      m_caTransferDelay_us(infoEntry(GetInfoList(), KestrelRequestInfo::TransferDelay_us)),
      m_caImageAverage(infoEntry(GetInfoList(), KestrelRequestInfo::ImageAverage)),
      m_caIOStatesAtExposureStart(infoEntry(GetInfoList(), KestrelRequestInfo::IOStatesAtExposureStart)) {}

void ProcHeadKestrel::flushRequestInfo() {
    CProcHead::flushRequestInfo();
    if (m_caTransferDelay_us.compIsValid()) {
        m_caTransferDelay_us.propWriteI(m_transferDelay_us);
    }
    if (m_caImageAverage.compIsValid()) {
        m_caImageAverage.propWriteF(m_imageAverage);
    }
    if (m_caIOStatesAtExposureStart.compIsValid()) {
        m_caIOStatesAtExposureStart.propWriteI(m_ioStatesAtExposureStart);
    }
}

}  // namespace ox
