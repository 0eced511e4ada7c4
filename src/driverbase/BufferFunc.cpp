/*
 * Finishes a request: it copies the image into another buffer where that is needed, updates the
 * request's image buffer from the layout that now holds the image, and posts the request as done.
 * A request without an image skips the first two steps but is still timed and posted.
 */
#include "driverbase/BufferFunc.h"

#include <algorithm>
#include <cstring>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "driverbase/image/ImageBuffer.h"

namespace ox {

int CBufferFunc::Execute(CProcHead* request) {
    if (CImageLayout2D* image = request->m_pImageLayout) {
        if (CImageLayout2D* target = installCopyTarget(*request)) {
            const std::uint8_t* from = image->GetDataPtr();
            std::uint8_t* to = target->GetDataPtr();
            // Equal pointers mean that the image is already in place, and memcpy must not be given
            // overlapping ranges.
            if (from != nullptr && to != nullptr && from != to) {
                std::memcpy(to, from, std::min(target->GetSize(), image->GetSize()));
            }
            target->CopyAttributes(*image);
            // The source is released after both pixels and attributes have been taken from it.
            image->UnlockBuffer();
            request->GetImageBuffer()->UpdateFromLayout(target);
        } else {
            request->GetImageBuffer()->UpdateFromLayout(image);
        }
    }
    request->m_captureTime_s = request->m_requestTimer.elapsed();
    GetDriver()->PostRequestDone(request->GetResult(), request, true);
    return 0;
}

CImageLayout2D* CBufferFunc::installCopyTarget(CProcHead& request) const {
    const CImageLayout2D& image = *request.m_pImageLayout;
    const CBuffer* buffer = image.GetBuffer();
    if (buffer == nullptr || !buffer->MustCopy()) {
        // The image may stay where it is, unless a buffer of the application is still waiting for it.
        if (!request.HasUserBuffer() || request.m_userBufferInstalled) {
            return nullptr;
        }
        GetDriver()->InstallBuffer(&request.m_userBufferLayout, image.GetPixelFormat(), image.GetWidth(),
                                   image.GetHeight());
        // Marks the application's buffer as used, so that a further call for this request does not
        // install it again.
        request.m_userBufferInstalled = true;
        return &request.m_userBufferLayout;
    }
    CImageLayout2D* target = &request.m_destinationLayout;
    GetDriver()->InstallBuffer(&request, target, image.GetPixelFormat(), image.GetWidth(), image.GetHeight());
    return target;
}

}  // namespace ox
