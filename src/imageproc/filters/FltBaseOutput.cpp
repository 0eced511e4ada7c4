/*
 * Gives a filter run its output image: the filter's own layout if none is chosen, a buffer from
 * the driver and the input's attributes, noted for release on failure.
 */
#include "driverbase/Driver.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

CImageLayout2D& CFltBase::InstallOutput(CDriver* driver, CProcHead* request, const CImageLayout2D& input,
                                        TImageBufferPixelFormat format, int width, int height) {
    if (m_pCurrentOutput == nullptr) {
        m_pCurrentOutput = &m_outputLayout;
    }
    driver->InstallBuffer(request, m_pCurrentOutput, format, width, height);
    m_installedOutput = m_pCurrentOutput;
    m_pCurrentOutput->CopyAttributes(input);
    return *m_pCurrentOutput;
}

}  // namespace ox
