// Gives an intermediate image a buffer for the length of a scope.
#pragma once

#include "driverbase/Driver.h"
#include "driverbase/image/ImageLayout.h"

namespace ox {

class BufferInstallationScope {
public:
    BufferInstallationScope(CDriver* driver, CImageLayout2D* layout, TImageBufferPixelFormat format, int width,
                            int height, const BufferOptions& options = {})
        : m_layout(layout) {
        driver->InstallBuffer(layout, format, width, height, options);
    }
    BufferInstallationScope(const BufferInstallationScope&) = delete;
    BufferInstallationScope& operator=(const BufferInstallationScope&) = delete;
    ~BufferInstallationScope() { m_layout->UnlockBuffer(); }

private:
    CImageLayout2D* m_layout;
};

}  // namespace ox
