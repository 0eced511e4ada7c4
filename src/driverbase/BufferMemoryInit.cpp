/*
 * Fills image buffers with a fixed value, a ramp or a repeated pattern, and keeps the settings for
 * this in step with a property list. MemoryInitFeatureChanged copies the list into m_settings, and
 * Fill reads that copy, both under m_lock. MemoryInitPatternLoad takes a pattern from a file but
 * writes it to the property alone, so it reaches m_settings when MemoryInitFeatureChanged next
 * reads the list.
 */
#include "driverbase/BufferMemoryInit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "driverbase/image/ImageLayout.h"
#include "foundation/FilePtr.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

constexpr int kLargestByte = 255;

// Words go out in the processor's byte order, through memcpy, since an image need not be aligned.
template <class Word>
void fillWords(std::span<std::uint8_t> image, Word (*wordAt)(std::size_t, int), int value) {
    for (std::size_t i = 0, count = image.size() / sizeof(Word); i < count; ++i) {
        const Word word = wordAt(i, value);
        std::memcpy(image.data() + i * sizeof(Word), &word, sizeof(Word));
    }
}

template <class Word>
Word rampAt(std::size_t index, int value) {
    // The modulus is one more than the value: 3 gives 0, 1, 2, 3, 0, 1 and so on. Adding the 1 as
    // size_t keeps the largest int from overflowing.
    return static_cast<Word>(index % (static_cast<std::size_t>(value) + 1));
}

template <class Word>
Word fixedAt(std::size_t, int value) {
    // Keeps the low bits that fit the word, so 65537 becomes 1 in 16 bits.
    return static_cast<Word>(value);
}

void fillPattern(std::span<std::uint8_t> image, const std::vector<std::uint8_t>& pattern) {
    // An empty pattern would never advance the offset, and the loop below would not end.
    if (pattern.empty()) {
        return;
    }
    for (std::size_t offset = 0; offset < image.size(); offset += pattern.size()) {
        // The last copy is cut to what remains: a pattern of 4 bytes fills an image of 10 with
        // pieces of 4, 4 and 2.
        std::memcpy(image.data() + offset, pattern.data(), std::min(pattern.size(), image.size() - offset));
    }
}

}  // namespace

void FillMemory(std::span<std::uint8_t> image, const MemoryInitSettings& settings) {
    // The value alone decides between bytes and words, whatever the pixel format is. 255 still
    // goes out as bytes, 256 as words. A pattern is copied bytewise in either case.
    const bool words = settings.value > kLargestByte;
    switch (settings.mode) {
        case MemoryInitMode::Ramp:
            words ? fillWords<std::uint16_t>(image, &rampAt<std::uint16_t>, settings.value)
                  : fillWords<std::uint8_t>(image, &rampAt<std::uint8_t>, settings.value);
            break;
        case MemoryInitMode::Pattern:
            fillPattern(image, settings.pattern);
            break;
        default:
            if (words) {
                fillWords<std::uint16_t>(image, &fixedAt<std::uint16_t>, settings.value);
            } else {
                std::memset(image.data(), settings.value, image.size());
            }
            break;
    }
}

// Fill does not look at this flag itself, so its caller has to ask here first.
bool BufferMemoryInit::IsEnabled() const {
    const std::lock_guard guard(m_lock);
    return m_settings.enabled;
}

// A virtual buffer has sizes but no memory.
void BufferMemoryInit::Fill(CImageLayout2D& layout) const {
    const CBuffer* buffer = layout.GetBuffer();
    std::uint8_t* image = layout.GetDataPtr();
    if (buffer == nullptr || buffer->GetCapacity() == 0 || image == nullptr) {
        return;
    }
    // Held until the whole image is written, so a change of the settings waits for a running fill.
    const std::lock_guard guard(m_lock);
    // Takes the smaller of layout size and capacity, so that the fill cannot run past the buffer.
    FillMemory({image, static_cast<std::size_t>(std::min<std::uint64_t>(layout.GetSize(), buffer->GetCapacity()))},
               m_settings);
}

// Reads all the entries before it takes the lock. If one of the reads throws, m_settings keeps its
// former content as a whole.
int BufferMemoryInit::MemoryInitFeatureChanged(CCompAccess changed) {
    try {
        const auto entry = [&](MemoryInitEntry index) { return changed[index]; };
        const bool enabled = entry(MemoryInitEntry::Enable).propReadI() != 0;
        const auto mode = entry(MemoryInitEntry::Mode).propReadI<MemoryInitMode>();
        const int value = entry(MemoryInitEntry::Value).propReadI();
        std::vector<std::uint8_t> pattern = entry(MemoryInitEntry::Pattern).propReadBytes();
        {
            const std::lock_guard guard(m_lock);
            m_settings.enabled = enabled;
            m_settings.mode = mode;
            m_settings.value = value;
            m_settings.pattern = std::move(pattern);
        }
        const bool patternMode = mode == MemoryInitMode::Pattern;
        entry(MemoryInitEntry::Mode).setHidden(!enabled);
        // A pattern makes the value meaningless, so either the value or the three pattern entries
        // are shown, and neither while the feature is off.
        entry(MemoryInitEntry::Value).setHidden(!enabled || patternMode);
        for (MemoryInitEntry patternEntry :
             {MemoryInitEntry::Pattern, MemoryInitEntry::PatternFileName, MemoryInitEntry::PatternLoad}) {
            entry(patternEntry).setHidden(!enabled || !patternMode);
        }
        return 0;
    } catch (const Eox& e) {
        m_log->writeError("%s: ERROR!!! Failed to load memory init pattern. Message: %s(%d)\n",
                          "ox::CDriver::MemoryInitFeatureChanged", e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

int BufferMemoryInit::MemoryInitPatternLoad(CCompAccess method) {
    static constexpr const char* kOrigin = "ox::CDriver::MemoryInitPatternLoad";
    try {
        const std::string fileName = method[MemoryInitEntry::PatternFileName].propReadS();
        const CFilePtr file(fileName.c_str(), "rb");
        if (fileName.empty() || file == nullptr) {
            m_log->writeError("%s: ERROR!!! Failed to load memory init pattern(file name: '%s'%s).\n", kOrigin,
                              fileName.c_str(), fileName.empty() ? "(empty)" : "");
            return Result::PatternLoadFailed;
        }
        const int length = file.GetFileSize();
        // A negative length becomes 0 and ends in the error branch below.
        std::vector<std::uint8_t> bytes(length > 0 ? static_cast<std::size_t>(length) : 0);
        // An empty file counts as unreadable, as does one that cannot be read whole.
        if (bytes.empty() || std::fread(bytes.data(), bytes.size(), 1, file.get()) != 1) {
            m_log->writeError("%s: ERROR!!! Failed to load memory init pattern(file name: '%s', fread failed).\n",
                              kOrigin, fileName.c_str());
            return Result::PatternLoadFailed;
        }
        // Reached after a complete read, so a failed load leaves the previous pattern in the
        // property.
        method[MemoryInitEntry::Pattern].propWriteVal(bytes.data(), bytes.size());
        return 0;
    } catch (const Eox& e) {
        m_log->writeError("%s: ERROR!!! Failed to load memory init pattern. Message: %s(%d)\n", kOrigin,
                          e.getErrorString().c_str(), e.getErrorCode());
        return e.getErrorCode();
    }
}

}  // namespace ox
