// Named memory is a file in the "objects" folder on which every holder keeps a shared lock. The
// kernel drops the lock of a killed process, so a file that can be locked exclusively is a
// left-over. Opening, probing and closing are serialised by a lock on the folder.
#include "platform/os/SharedMemory.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/os/FileDescriptor.h"
#include "platform/os/Files.h"

namespace ox::os {
namespace {

std::string objectsFolder() {
    return homeFolder() + "/objects";
}

std::string objectFile(const std::string& folder, SharedMemory::Kind kind, const char* name) {
    constexpr const char* kSuffixes[] = {".mutex", ".semaphore", ".event", ".section"};
    return folder + "/" + escapeName(name) + kSuffixes[static_cast<int>(kind)];
}

bool isHeld(const std::string& path) {
    const FileDescriptor file(path, O_RDONLY);
    if (!file) {
        return false;
    }
    if (!file.lock(LOCK_EX | LOCK_NB)) {
        return true;
    }
    file.lock(LOCK_UN);
    return false;
}

class Mapping final : public SharedMemory {
public:
    ~Mapping() override {
        if (m_data != nullptr && !m_keepMapped) {
            ::munmap(m_data, m_size);
        }
        // A forked child shares its parent's lock and must leave it alone.
        if (m_hold && m_process == ::getpid()) {
            m_hold.lock(LOCK_UN);
            if (::access(m_path.c_str(), F_OK) == 0) {
                const FolderLock lock(m_folder);
                if (lock && !isHeld(m_path)) {
                    ::unlink(m_path.c_str());
                }
            }
        }
    }

    bool openPrivate(size_t size, const Initialiser& initialise, Access access) {
        if (!map(size, access, MAP_PRIVATE | MAP_ANONYMOUS, -1)) {
            return false;
        }
        if (initialise) {
            initialise(m_data);
        }
        return true;
    }

    bool openNamed(Kind kind, const char* name, size_t size, const Initialiser& initialise, Access access) {
        m_folder = objectsFolder();
        m_path = objectFile(m_folder, kind, name);
        const FolderLock lock(m_folder);
        if (!lock) {
            return false;
        }
        const bool isNew = !isHeld(m_path);
        if (isNew) {
            ::unlink(m_path.c_str());
        }
        const FileDescriptor file(m_path, O_RDWR | O_CREAT);
        struct stat status {};
        if (!file || (isNew && ::ftruncate(file.get(), static_cast<off_t>(size)) != 0) ||
            ::fstat(file.get(), &status) != 0) {
            return failWithErrno();
        }
        const int sharing = access == Access::CopyOnWrite ? MAP_PRIVATE : MAP_SHARED;
        if (!map(static_cast<size_t>(status.st_size), access, sharing, file.get())) {
            return false;
        }
        if (isNew && initialise) {
            initialise(m_data);
        }
        // The lock has a descriptor of its own, or it would last as long as the mapping.
        m_hold = FileDescriptor(m_path, O_RDONLY);
        return (m_hold && m_hold.lock(LOCK_SH)) || failWithErrno();
    }

private:
    bool map(size_t size, Access access, int flags, int file) {
        void* data =
            ::mmap(nullptr, size, access == Access::ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE, flags, file, 0);
        if (data == MAP_FAILED) {
            return failWithErrno();
        }
        m_data = data;
        m_size = size;
        return true;
    }

    std::string m_folder;
    std::string m_path;
    FileDescriptor m_hold;
    const pid_t m_process = ::getpid();
};

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::open(Kind kind, const char* name, size_t size,
                                                 const Initialiser& initialise, Access access) {
    auto memory = std::make_unique<Mapping>();
    const bool opened = name == nullptr || *name == '\0' ? memory->openPrivate(size, initialise, access)
                                                         : memory->openNamed(kind, name, size, initialise, access);
    return opened ? std::move(memory) : nullptr;
}

bool SharedMemory::exists(Kind kind, const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::string folder = objectsFolder();
    const FolderLock lock(folder);
    return lock && isHeld(objectFile(folder, kind, name));
}

}  // namespace ox::os
