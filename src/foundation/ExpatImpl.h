// One expat parser whose callbacks are virtual functions of the derived parser class T. Every XML
// file of the module is read through it, in blocks of kBlockSize bytes. One thread at a time.
#pragma once

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/os/DebugOutput.h"

template <class T>
class CExpatImpl {
public:
    static constexpr int kBlockSize = 1024;

    CExpatImpl() = default;
    CExpatImpl(const CExpatImpl&) = delete;
    CExpatImpl& operator=(const CExpatImpl&) = delete;
    virtual ~CExpatImpl() { destroy(); }

    // Empty texts count as none.
    bool create(const char* encoding = nullptr, const char* separator = nullptr) {
        destroy();
        m_p = XML_ParserCreate_MM(noneIfEmpty(encoding), nullptr, noneIfEmpty(separator));
        if (m_p == nullptr) {
            return false;
        }
        static_cast<T*>(this)->onPostCreate();
        XML_SetUserData(m_p, static_cast<T*>(this));
        return true;
    }

    void destroy() {
        if (m_p != nullptr) {
            XML_ParserFree(m_p);
            m_p = nullptr;
        }
    }

    void* getBuffer(int length) { return isCreated() ? XML_GetBuffer(m_p, length) : nullptr; }
    bool parseBuffer(int length, bool isFinal) {
        return isCreated() && XML_ParseBuffer(m_p, length, isFinal) != XML_STATUS_ERROR;
    }
    int getErrorCode() const { return isCreated() ? static_cast<int>(XML_GetErrorCode(m_p)) : 0; }
    static const char* getErrorString(int code) {
        const XML_LChar* text = XML_ErrorString(static_cast<XML_Error>(code));
        return text != nullptr ? text : "";
    }

    void enableStartElementHandler(bool enable = true) {
        if (isCreated()) {
            XML_SetStartElementHandler(m_p, enable ? startElementCallback : nullptr);
        }
    }
    void enableEndElementHandler(bool enable = true) {
        if (isCreated()) {
            XML_SetEndElementHandler(m_p, enable ? endElementCallback : nullptr);
        }
    }
    void enableCharacterDataHandler(bool enable = true) {
        if (isCreated()) {
            XML_SetCharacterDataHandler(m_p, enable ? characterDataCallback : nullptr);
        }
    }

    // Attributes are expat's null-terminated list of name and value pairs.
    virtual void OnStartElement(const char* /*name*/, const char** /*attributes*/) {}
    virtual void OnEndElement(const char* /*name*/) {}
    virtual void OnCharacterData(const char* /*data*/, int /*length*/) {}

    // Parses the file from where it stands to its end, calling afterBlock() after every block. The last
    // block is final only when the file ends on a block's end, so an element left open at the end
    // goes unreported; everything before a syntax error has taken effect.
    template <class AfterBlock>
    void parseFile(std::FILE* file, AfterBlock afterBlock) {
        bool parsed = true;
        while (parsed && std::feof(file) == 0) {
            void* buffer = getBuffer(kBlockSize);
            if (buffer == nullptr) {
                break;
            }
            const size_t length = std::fread(buffer, 1, kBlockSize, file);
            parsed = parseBuffer(static_cast<int>(length), length == 0);
            afterBlock();
        }
    }
    void parseFile(std::FILE* file) {
        parseFile(file, [] {});
    }

    // Parses a text that was read whole, in the blocks and with the final call that parseFile would make of a
    // file holding it.
    template <class AfterBlock>
    void parseText(std::string_view text, AfterBlock afterBlock) {
        for (bool parsed = true; parsed;) {
            void* buffer = getBuffer(kBlockSize);
            if (buffer == nullptr) {
                break;
            }
            const size_t length = std::min(text.size(), size_t{kBlockSize});
            std::memcpy(buffer, text.data(), length);
            text.remove_prefix(length);
            parsed = parseBuffer(static_cast<int>(length), length == 0);
            afterBlock();
            if (length < size_t{kBlockSize}) {
                break;  // where fread would have met the end of the file
            }
        }
    }

    static void startElementCallback(void* user, const XML_Char* name, const XML_Char** attributes) {
        static_cast<T*>(user)->OnStartElement(name, attributes);
    }
    static void endElementCallback(void* user, const XML_Char* name) { static_cast<T*>(user)->OnEndElement(name); }
    static void characterDataCallback(void* user, const XML_Char* data, int length) {
        static_cast<T*>(user)->OnCharacterData(data, length);
    }

protected:
    // The derived class installs its handlers here.
    void onPostCreate() {}

    XML_Parser m_p = nullptr;

private:
    static const char* noneIfEmpty(const char* text) { return text != nullptr && *text != '\0' ? text : nullptr; }

    bool isCreated() const {
        if (m_p == nullptr) {
            ox::os::reportAssertion("m_p != NULL");
            return false;
        }
        return true;
    }
};
