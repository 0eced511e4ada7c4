// The CRC-32 of IEEE 802.3 (the reflected polynomial 0xEDB88320), computed through a table that
// Init builds and Free releases. One object per thread.
#pragma once

#include <cstdint>
#include <memory>

class Crc32Dynamic {
public:
    Crc32Dynamic() = default;
    Crc32Dynamic(const Crc32Dynamic&) = delete;
    Crc32Dynamic& operator=(const Crc32Dynamic&) = delete;
    ~Crc32Dynamic() { Free(); }

    void Init();
    void Free();

    // Needs Init. Returns 0, or 1 for null data, which leaves *crc at 0xFFFFFFFF.
    int BufferCrc32(const std::uint8_t* data, std::uint32_t length, std::uint32_t* crc) const;

private:
    std::unique_ptr<std::uint32_t[]> m_table;
};
