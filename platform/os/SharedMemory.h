// Memory that all processes with the same home folder reach by its name. It lives as long as one
// of them holds it, however they end. Every named object is built on it. Any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace ox::os {

class SharedMemory {
public:
    // Each kind has its own names.
    enum class Kind { Mutex, Semaphore, Event, Section };
    enum class Access { ReadOnly, ReadWrite, CopyOnWrite };
    using Initialiser = std::function<void(void* zeroedMemory)>;

    // Opens the memory of that name, whatever its size, or creates it and runs the initialiser
    // before anyone else sees it. A null or empty name gives private memory. Null on failure.
    static std::unique_ptr<SharedMemory> open(Kind kind, const char* name, size_t size,
                                              const Initialiser& initialise = {}, Access access = Access::ReadWrite);
    static bool exists(Kind kind, const char* name);

    SharedMemory() = default;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    virtual ~SharedMemory() = default;

    void* data() const { return m_data; }
    size_t size() const { return m_size; }

    // Leaves the memory mapped when this object goes, for something that still points into it.
    void keepMapped() { m_keepMapped = true; }

protected:
    void* m_data = nullptr;
    size_t m_size = 0;
    bool m_keepMapped = false;
};

}  // namespace ox::os
