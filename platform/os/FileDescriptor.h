// Owner of a file descriptor, for use inside this library.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/os/ErrorCodes.h"

namespace ox::os {

// Repeats a system call that a signal has interrupted.
template <class Call>
auto retryInterrupted(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Records errno as the thread's last error and returns false.
inline bool failWithErrno() {
    setLastError(errorFromErrno(errno));
    return false;
}

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    FileDescriptor(const std::string& path, int flags)
        : m_descriptor(retryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, kEveryone); })) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }
    ~FileDescriptor() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }

    explicit operator bool() const { return m_descriptor >= 0; }
    int get() const { return m_descriptor; }

    bool lock(int operation) const {
        return retryInterrupted([&] { return ::flock(m_descriptor, operation); }) == 0;
    }

private:
    static constexpr mode_t kEveryone = 0666;  // narrowed by the umask

    int m_descriptor = -1;
};

// Holds a folder, created when missing, against all other threads and processes that lock it.
class FolderLock {
public:
    explicit FolderLock(const std::string& path);
    ~FolderLock();

    explicit operator bool() const { return m_locked; }

private:
    FileDescriptor m_folder;
    bool m_locked = false;
};

}  // namespace ox::os
