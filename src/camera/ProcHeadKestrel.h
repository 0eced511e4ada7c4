// The head of one image request of this camera: to the core's it adds what the footer and the acquisition thread
// find out about the image. The request is in one thread's hands at a time (CProcHead).
#pragma once

#include <cstdint>

#include "driverbase/ProcHead.h"

namespace ox {

// Positions of the values added to the request's "Info" list.
enum class KestrelRequestInfo : std::uint16_t { TransferDelay_us = 9, ImageAverage = 10, IOStatesAtExposureStart = 11 };

class ProcHeadKestrel : public CProcHead {
public:
    ProcHeadKestrel(CCompAccess requestList, CDriver* driver);

    void SetTransferDelay_us(int delay) { m_transferDelay_us = delay; }
    void SetImageAverage(double average) { m_imageAverage = average; }
    void SetIOStatesAtExposureStart(std::uint32_t states) { m_ioStatesAtExposureStart = states; }

    // Whether the sensor controls exposure and gain itself for this request: then they are read back from it.
    bool m_deviceControlsExposeAndGain = false;

    void flushRequestInfo() override;

private:
    CCompAccess m_caTransferDelay_us;
    CCompAccess m_caImageAverage;
    CCompAccess m_caIOStatesAtExposureStart;
    int m_transferDelay_us = -1;
    double m_imageAverage = -1.0;
    std::uint32_t m_ioStatesAtExposureStart = 0;
};

}  // namespace ox
