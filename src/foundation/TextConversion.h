// Hands a text to the system's narrow-text services. The module's texts are narrow already, so the
// holder passes it through unchanged: both pointers are the text given, null for none.
#pragma once

namespace ox {

class CTextConversion {
public:
    explicit CTextConversion(const char* text, bool /*unused*/ = false) : m_narrow(text), m_native(text) {}

    const char* narrow() const { return m_narrow; }
    const char* native() const { return m_native; }

private:
    const char* m_narrow;
    const char* m_native;
};

}  // namespace ox
