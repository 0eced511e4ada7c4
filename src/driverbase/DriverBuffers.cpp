// Memory for the images of the chain.
#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "driverbase/image/MemMGR.h"
#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

void keepFor(CBuffer& buffer, const BufferOptions& options) {
    if (options.owner != nullptr) {
        buffer.SetOwner(options.owner);
    }
    if (options.keepForOwner) {
        buffer.ReserveForOwner();
    }
}

}  // namespace

template <class Resize>
bool CDriver::installBuffer(CImageLayout2D* layout, const BufferOptions& options, Resize resize) {
    if (layout == nullptr) {
        m_log->writeError("%s: ERROR!!! Invalid image layout pointer(%p, %d, %d).\n", "ox::CDriver::InstallBuffer",
                          static_cast<void*>(layout), static_cast<int>(options.memoryMode), options.headerSize);
        return false;
    }
    layout->SetFooterSize(options.footerSize);
    bool replaced = false;
    if (CBuffer* buffer = layout->GetBuffer(); buffer != nullptr) {
        if (options.lock) {
            buffer->Lock();
        }
        keepFor(*buffer, options);
        buffer->SetHeaderSize(options.headerSize);
        try {
            replaced = resize();
        } catch (...) {
            if (options.lock) {
                layout->UnlockBuffer();
            }
            throw;
        }
    } else {
        std::unique_ptr<CBuffer> created = m_memoryManager.CreateBuffer(options.memoryMode, options.autoDelete);
        if (created == nullptr) {
            throw ENoBufferAvailable();
        }
        if (options.lock) {
            created->Lock();
        }
        keepFor(*created, options);
        created->SetHeaderSize(options.headerSize);
        resize();
        try {
            replaced = layout->AttachBuffer(std::move(created));
        } catch (...) {
            if (options.lock) {
                layout->UnlockBuffer();
            }
            throw;
        }
    }
    return replaced;
}

bool CDriver::InstallBuffer(CImageLayout2D* layout, std::uint64_t size, const BufferOptions& options) {
    BufferOptions locked = options;
    locked.lock = true;
    return installBuffer(layout, locked, [&] { return layout->SetSize(size); });
}

bool CDriver::InstallBuffer(CImageLayout2D* layout, TImageBufferPixelFormat format, int width, int height,
                            const BufferOptions& options) {
    return installBuffer(layout, options, [&] { return layout->Allocate(format, width, height); });
}

void CDriver::InstallBuffer(CProcHead* request, CImageLayout2D*& layout, TImageBufferPixelFormat format, int width,
                            int height, const BufferOptions& options) {
    if (request->HasUserBuffer()) {
        if (request->m_userBufferInstalled) {
            m_log->writeError(
                "%s: Internal error: The driver tried to install a user supplied buffer more than once for "
                "the current acquisition into request number %d.\n",
                "ox::CDriver::InstallBuffer", static_cast<int>(request->GetSequenceNr()));
        }
        if (request->m_prepareMsg.m_newImageCount == 0) {
            if (layout != nullptr && layout->GetBuffer() != nullptr && layout->GetBuffer()->IsLocked()) {
                layout->UnlockBuffer();
            }
            layout = &request->m_userBufferLayout;
            request->m_userBufferInstalled = true;
        } else {
            --request->m_prepareMsg.m_newImageCount;
        }
    }
    BufferOptions locked = options;
    locked.lock = true;
    locked.owner = request;
    if (layout != nullptr) {
        request->AddInstalledLayout(layout);
    }
    InstallBuffer(layout, format, width, height, locked);
    // Only a request's image: what a filter keeps in its own buffers must survive from image to image.
    if (layout != nullptr) {
        InitBufferMemory(layout);
    }
}

}  // namespace ox
