/*
 * Steps through a looping program of 64 words up to its next trigger and gathers the waits and
 * resets on the way into one pulse. The step and the unfinished pulse outlast a call that finds no
 * trigger, so the next call goes on from there.
 */
#include "simulator/board/Hrtc.h"

#include <utility>

namespace ox::sim {
namespace {

enum Operation : uint32_t { kWaitDigin = 1, kWaitClocks = 3, kTriggerSet = 4, kJump = 8, kFrameNrReset = 11 };

}  // namespace

void Hrtc::setRunning(bool running) {
    m_running = running;
    m_step = 0;
    m_coming = {};
}

std::optional<Hrtc::Pulse> Hrtc::runToTrigger(const Program& program, uint8_t inputs) {
    // Without branches, a path longer than the program has closed a loop.
    for (size_t steps = 0; m_running && steps < program.size(); ++steps) {
        const uint32_t word = program[m_step];
        const uint32_t operation = word >> 27;
        const auto chosenInputs = static_cast<uint8_t>(word >> 8);
        // Bits 8 to 15 choose the inputs and the low byte gives their levels. With 01 in both, a
        // low input 0 stops here, and m_step stays on this word to test it again.
        if (operation == kWaitDigin && ((inputs ^ word) & chosenInputs) != 0) {
            break;
        }
        m_step = (operation == kJump ? word >> 16 & 0xFF : m_step + 1) % program.size();
        if (operation == kWaitClocks) {
            m_coming.waited_us += word & 0xFFFFFF;
        } else if (operation == kFrameNrReset) {
            m_coming.resetsFrameNumber = true;
        } else if (operation == kTriggerSet) {
            m_coming.frameId = static_cast<uint8_t>(word);
            return std::exchange(m_coming, {});
        }
    }
    return std::nullopt;
}

}  // namespace ox::sim
