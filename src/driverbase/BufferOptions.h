// How a layout gets its memory from the driver.
#pragma once

#include "driverbase/image/MemMGR.h"

namespace ox {

// The defaults suit an image that lives for one capture. One that is to keep its contents, or a
// layout that is only being described anew, takes kKeptBuffer.
struct BufferOptions {
    // These two only matter when the layout has no buffer yet.
    bool autoDelete = true;  // UnlockBuffer gives the memory back
    MemoryMode memoryMode = MemoryMode::Heap;

    int headerSize = 0;
    int footerSize = 0;
    bool lock = true;
    // Heap memory that the buffer gives back waits for this layout's next image: for the image that a request
    // captures into, cycle after cycle.
    bool keepForLayout = false;
};

inline constexpr BufferOptions kKeptBuffer{.autoDelete = false, .lock = false};

}  // namespace ox
