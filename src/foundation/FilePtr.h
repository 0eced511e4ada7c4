// Owns one open C FILE and closes it. A failed open leaves the pointer null:
//
//     CFilePtr file(path.c_str(), "r");
//     if (file == nullptr) { ... }
#pragma once

#include <cstddef>
#include <cstdio>

class CFilePtr {
public:
    CFilePtr(const char* name, const char* mode) : m_file(std::fopen(name, mode)) {}
    // Holds no file, as a failed open does, until a derived class opens one.
    explicit CFilePtr(std::nullptr_t) : m_file(nullptr) {}
    CFilePtr(const CFilePtr&) = delete;
    CFilePtr& operator=(const CFilePtr&) = delete;
    virtual ~CFilePtr() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }

    FILE* get() const { return m_file; }
    bool operator==(const FILE* value) const { return m_file == value; }

protected:
    FILE* m_file;
};

namespace ox {

class CFilePtr : public ::CFilePtr {
public:
    using ::CFilePtr::CFilePtr;

    FILE* GetFile() const { return get(); }

    // The file's length in bytes, -1 when no file is open; the position stays where it was.
    int GetFileSize() const {
        if (m_file == nullptr) {
            return -1;
        }
        const long position = std::ftell(m_file);
        std::fseek(m_file, 0, SEEK_END);
        const long size = std::ftell(m_file);
        std::fseek(m_file, position, SEEK_SET);
        return static_cast<int>(size);
    }
};

}  // namespace ox
