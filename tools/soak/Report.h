// How the soak speaks: the time into the run, and the lines on standard error that say what went wrong, each with
// the camera and the time. Any thread may call them.
#pragma once

#include <chrono>
#include <string>

namespace oxsoak {

using Clock = std::chrono::steady_clock;

// The time into the run, as the history and the reports show it.
std::string runTime(Clock::time_point at = Clock::now());
void report(const std::string& serial, const std::string& what);
// A refusal as the soak reports it: with the property library's words where the host has none.
std::string refusal(int code);

}  // namespace oxsoak
