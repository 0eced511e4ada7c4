// Text to the system debug output, which is quiet unless somebody listens. Any thread.
#pragma once

namespace ox {

void OutputDebugStringA(const char* text);

// Formats as Format.h does and sends the text to the debug output.
void DebugPrintf(const char* format, ...);

}  // namespace ox
