// A named section of memory without a file behind it, which every process of the same home folder
// opens under that name. Any thread. It is listed in the usage report but not counted.
#pragma once

#include <cstdint>
#include <memory>

namespace ox {

namespace os {
class SharedMemory;
}

class CMemoryMappedFile {
public:
    // Page protection of the views.
    enum Access : uint32_t { maReadWrite = 1, maCopyOnWrite = 2 };  // any other value: read-only
    // Bits of the section attributes; they only tune what the system does with the pages.
    enum Attribute : uint32_t { saCommit = 1u << 0, saImage = 1u << 1, saNoCache = 1u << 2, saReserve = 1u << 3 };

    // Opens the section of that name or creates it; a size of 0 makes one byte.
    CMemoryMappedFile(uint32_t access, uint32_t attributes, uint32_t maximumSizeHigh, uint32_t maximumSizeLow,
                      const char* name);
    CMemoryMappedFile(const CMemoryMappedFile&) = delete;
    CMemoryMappedFile& operator=(const CMemoryMappedFile&) = delete;
    virtual ~CMemoryMappedFile();

    // The whole section; null on failure. Views stay valid after the object has gone.
    void* mapView();

private:
    std::unique_ptr<os::SharedMemory> m_section;
};

}  // namespace ox
