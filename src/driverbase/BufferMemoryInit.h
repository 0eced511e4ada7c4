// Fills request buffers with a known content before an image is written into them: a fixed value, a
// ramp or a pattern loaded from a file. The driver's "MemoryInit" list controls it; the driver links
// the two handlers below to that list and calls Fill, while IsEnabled, for every buffer that it installs
// for a request's image. A filter's own buffers carry their contents from one image to the next (the
// sums of a calibration, say) and are never filled.
//
// The handlers run on the thread that changed the list, Fill wherever buffers are installed.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "driverbase/DriverEntries.h"
#include "foundation/CompAccess.h"

namespace ox {

class CImageLayout2D;
class LogMsgWriter;

struct MemoryInitSettings {
    bool enabled = false;
    MemoryInitMode mode = MemoryInitMode::FixedValue;  // any other value fills like FixedValue
    int value = 0;                                     // the fixed value, or the ramp's modulus minus one
    std::vector<std::uint8_t> pattern;
};

// Writes the content into `image`. Values above 255 are written as 16-bit words in the processor's
// byte order, and an odd last byte is left alone.
void FillMemory(std::span<std::uint8_t> image, const MemoryInitSettings& settings);

class BufferMemoryInit {
public:
    explicit BufferMemoryInit(LogMsgWriter* log) : m_log(log) {}

    bool IsEnabled() const;
    // Fills the image part of the layout's buffer; a layout without memory is left alone.
    void Fill(CImageLayout2D& layout) const;

    // `changed` is an entry of the "MemoryInit" list. Copies the list and shows the entries that apply.
    // Answers 0 or the code of the property library's error.
    int MemoryInitFeatureChanged(CCompAccess changed);
    // `method` is "MemoryInitPatternLoad@i". Loads the file named in the list into "MemoryInitPattern".
    // Answers 0, Result::PatternLoadFailed or the code of the property library's error.
    int MemoryInitPatternLoad(CCompAccess method);

private:
    LogMsgWriter* m_log;
    mutable std::mutex m_lock;  // a fill never sees a pattern that is being replaced
    MemoryInitSettings m_settings;
};

}  // namespace ox
