// Owns one open C FILE and closes it. A failed open leaves the pointer null:
//
//     CFilePtr file(path.c_str(), "r");
//     if (file == nullptr) { ... }
#pragma once

#include <cstdio>

class CFilePtr {
public:
    CFilePtr(const char* name, const char* mode) : m_file(std::fopen(name, mode)) {}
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
};

}  // namespace ox
