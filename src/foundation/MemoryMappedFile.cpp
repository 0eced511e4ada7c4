#include "foundation/MemoryMappedFile.h"

#include "platform/os/SharedMemory.h"

namespace ox {
namespace {

os::SharedMemory::Access pageAccess(uint32_t access) {
    switch (access) {
        case CMemoryMappedFile::maReadWrite:
            return os::SharedMemory::Access::ReadWrite;
        case CMemoryMappedFile::maCopyOnWrite:
            return os::SharedMemory::Access::CopyOnWrite;
        default:
            return os::SharedMemory::Access::ReadOnly;
    }
}

}  // namespace

// Memory is committed as it is touched, whatever the attributes ask.
CMemoryMappedFile::CMemoryMappedFile(uint32_t access, uint32_t /*attributes*/, uint32_t maximumSizeHigh,
                                     uint32_t maximumSizeLow, const char* name) {
    if (maximumSizeLow == 0) {
        maximumSizeLow = 1;
    }
    const uint64_t size = (uint64_t{maximumSizeHigh} << 32) | maximumSizeLow;
    m_section = os::SharedMemory::open(os::SharedMemory::Kind::Section, name, size, {}, pageAccess(access));
}

CMemoryMappedFile::~CMemoryMappedFile() {
    if (m_section) {
        m_section->keepMapped();
    }
}

void* CMemoryMappedFile::mapView() {
    return m_section ? m_section->data() : nullptr;
}

}  // namespace ox
