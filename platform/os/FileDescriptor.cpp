#include "platform/os/FileDescriptor.h"

#include "platform/os/Files.h"

namespace ox::os {

FolderLock::FolderLock(const std::string& path) {
    if (createFolders(path)) {
        m_folder = FileDescriptor(path, O_RDONLY | O_DIRECTORY);
        m_locked = (m_folder && m_folder.lock(LOCK_EX)) || failWithErrno();
    }
}

FolderLock::~FolderLock() {
    // Closing would not do: a child forked meanwhile shares the descriptor and its lock.
    if (m_locked) {
        m_folder.lock(LOCK_UN);
    }
}

}  // namespace ox::os
