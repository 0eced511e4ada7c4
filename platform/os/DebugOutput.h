// The system debug output. It is quiet unless somebody listens or the environment variable
// OX_DEBUG_OUTPUT is set, which copies it to standard error. Any thread.
#pragma once

#include <functional>
#include <source_location>
#include <string_view>

namespace ox::os {

void debugOutput(std::string_view text);

// Reports a broken internal rule on the debug output, and returns.
void reportAssertion(std::string_view text, std::source_location where = std::source_location::current());

// Receives the debug output of the whole process while it lives, one text at a time. The sink
// must not write to the debug output or to a log.
class DebugListener {
public:
    using Sink = std::function<void(std::string_view)>;

    explicit DebugListener(Sink sink);
    DebugListener(const DebugListener&) = delete;
    DebugListener& operator=(const DebugListener&) = delete;
    ~DebugListener();

private:
    Sink m_sink;
};

}  // namespace ox::os
