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
    // The request whose image the buffer holds: heap memory is looked for first among the blocks kept for it.
    const void* owner = nullptr;
    // Memory that the buffer gives back waits for the owner's next image: for the capture, which the request
    // makes cycle after cycle.
    bool keepForOwner = false;
};

inline constexpr BufferOptions kKeptBuffer{.autoDelete = false, .lock = false};

}  // namespace ox
