/*
 * Turns a controller's step list into 32-bit program words and passes them to the camera.
 * CompileProg reads the steps from the property tree and fills the controller's record in
 * m_programs; UploadProg later sends that record without looking at the steps again. A compile
 * therefore has to come first, as a record starts with zero steps. The record has no lock of its
 * own and relies on the program lock of the base class.
 */
#include "camera/hrtc/HRTCKestrel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

using Step = HrtcStepEntry;

// Each I/O value is Off, On, or neither: Keep for outputs, Ignore for inputs. The shift has no limit, as the
// cameras have at most four of each; only a vector longer than the word could hold would be cut short.
constexpr std::size_t kIoLimit = 32 - HrtcWord::kIoEnableShift;

// Packs an I/O vector into one enable bit and one level bit per line; Keep and Ignore leave both
// clear. The values On, Off, Keep, Keep (1, 0, 3, 3) set enable bits 8 and 9 and level bit 0,
// which gives 0x301.
std::uint32_t ioBits(CCompAccess vector) {
    std::vector<int> values;
    vector.propReadIVector(values);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(values.size(), kIoLimit); ++i) {
        if (values[i] == kHrtcOff || values[i] == kHrtcOn) {
            bits |= 1u << (HrtcWord::kIoEnableShift + i);
        }
        if (values[i] == kHrtcOn) {
            bits |= 1u << i;
        }
    }
    return bits;
}

}  // namespace

// Stops at the first error, so the result is 0 or 1, and ProgramState receives either that error
// or the success text. A controller index outside m_programs makes at() throw before anything is
// changed.
int HRTCKestrel::CompileProg(CCompAccess controller, int stepCount) {
    static constexpr const char* kOrigin = "ox::HRTCKestrel::CompileProg";
    using namespace HrtcWord;
    Program& record = m_programs.at(controller.compIndex());
    record.stepCount = static_cast<std::uint32_t>(stepCount);
    const std::vector<CCompAccess> steps = controller.child(HrtcCtrlEntry::Program).children();
    LogMsgWriter* const log = GetLogWriter();
    int errors = 0;
    std::string state;
    for (int i = 0; i < stepCount && errors == 0 && i < kMaxProgramSize && static_cast<std::size_t>(i) < steps.size();
         ++i) {
        const CCompAccess opCodeEntry = steps[static_cast<std::size_t>(i)].child(Step::OpCode);
        const int opCode = opCodeEntry.propReadI();
        if (log != nullptr) {
            log->writeDebug("%s: Step %d opcode=%d\n", kOrigin, i, opCode);
        }
        const auto entry = [&](Step which) { return opCodeEntry[which]; };
        const auto value = [&](Step which) { return static_cast<std::uint32_t>(entry(which).propReadI()); };
        std::uint32_t word = 0;
        switch (static_cast<HrtcOpCode>(opCode)) {
            case HrtcOpCode::SetDigout:
                word = operation(SetDigout) | ioBits(entry(Step::DigitalOutputs));
                break;
            case HrtcOpCode::WaitDigin:
                word = operation(WaitDigin) | ioBits(entry(Step::DigitalInputs));
                break;
            case HrtcOpCode::WaitClocks:
                // The mask keeps the value out of the operation bits: 1000 gives 0x180003E8.
                word = operation(WaitClocks) | (value(Step::Clocks_us) & kClocksMask);
                break;
            case HrtcOpCode::Jump: {
                const int target = entry(Step::Address).propReadI();
                // Targets count from 0: in a program of 5 steps, 4 is the highest accepted and
                // gives 0x40040000, while 5 ends the compile.
                if (target >= stepCount) {
                    errors = 1;
                    state = "Illegal Jump Addr " + std::to_string(target) + " in Step" + std::to_string(i);
                } else {
                    word = operation(Jump) | (static_cast<std::uint32_t>(target) & kJumpTargetMask) << kJumpTargetShift;
                }
                break;
            }
            case HrtcOpCode::TriggerSet:
                word = operation(TriggerSet) | (value(Step::FrameID) & kFrameIdMask);
                break;
            case HrtcOpCode::TriggerReset:
                word = operation(TriggerReset);
                break;
            case HrtcOpCode::ExposeSet:
                word = operation(ExposeSet);
                break;
            case HrtcOpCode::ExposeReset:
                word = operation(ExposeReset);
                break;
            case HrtcOpCode::FrameNrReset:
                word = operation(FrameNrReset);
                break;
            // Nop, like an unknown value, becomes the word 0. It still takes its place, so step
            // and word numbers stay equal and jump targets need no translation.
            default:
                break;
        }
        if (log != nullptr) {
            log->writeDebug("%s: Step %d, code: 0x%08x\n", kOrigin, i, word);
        }
        record.words[static_cast<std::size_t>(i)] = word;
    }
    if (errors == 0) {
        state = "Compile " + std::to_string(stepCount) + " words OK";
    }
    controller.child(HrtcCtrlEntry::ProgramState).propWriteS(state);
    return errors;
}

int HRTCKestrel::UploadProg(int program) {
    const Program& record = m_programs.at(static_cast<std::size_t>(program));
    // Words behind the step count may be left from a longer program and are not sent. The upper
    // bound matters because first() must not reach past the array.
    return upload(program, std::span(record.words).first(std::min<std::size_t>(record.stepCount, kMaxProgramSize)));
}

}  // namespace ox
