/*
 * Hands each text to the registered listeners in turn, then to standard error if that is enabled.
 * One mutex guards both the list and the delivery, so a listener's destructor waits for a delivery
 * in progress and its sink is not called afterwards.
 */
#include "platform/os/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace ox::os {
namespace {

std::mutex guard;
std::vector<const DebugListener::Sink*> sinks;
// Only the variable's presence counts, not its value.
const bool copyToStandardError = std::getenv("OX_DEBUG_OUTPUT") != nullptr;

}  // namespace

void debugOutput(std::string_view text) {
    const std::lock_guard lock(guard);
    for (const auto* sink : sinks) {
        (*sink)(text);
    }
    if (copyToStandardError && !text.empty()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

void reportAssertion(std::string_view text, std::source_location where) {
    debugOutput("Assertion failed: " + std::string(text) + ", in " + where.function_name() + ", line " +
                std::to_string(where.line()) + "\n");
}

DebugListener::DebugListener(Sink sink) : m_sink(std::move(sink)) {
    const std::lock_guard lock(guard);
    sinks.push_back(&m_sink);
}

DebugListener::~DebugListener() {
    const std::lock_guard lock(guard);
    std::erase(sinks, &m_sink);
}

}  // namespace ox::os
