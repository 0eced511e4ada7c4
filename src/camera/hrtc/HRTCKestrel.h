// The family's HRTC: one controller of at most 64 steps, whose steps compile into one 32-bit word each. The
// upload callback writes word i to word address i of the controller's program memory.
//
// Same threads as HRTC: the compile and the upload run under its program lock, in the property change or the
// refresh that asks for them.
#pragma once

#include <array>
#include <cstdint>

#include "camera/hrtc/HRTC.h"
#include "foundation/UsageInfo.h"

namespace ox {

// A program word: the operation in bits 27 to 31; the rest by operation.
namespace HrtcWord {
enum Operation : std::uint32_t {
    WaitDigin = 1,
    SetDigout = 2,
    WaitClocks = 3,
    TriggerSet = 4,
    TriggerReset = 5,
    Jump = 8,
    ExposeSet = 9,
    ExposeReset = 10,
    FrameNrReset = 11,
};
constexpr unsigned kOperationShift = 27;
constexpr unsigned kJumpTargetShift = 16;
constexpr std::uint32_t kJumpTargetMask = 0xFF;
constexpr std::uint32_t kClocksMask = 0xFFFFFF;
constexpr std::uint32_t kFrameIdMask = 0xFF;
// I/O i takes part with bit kIoEnableShift + i, at the level of bit i.
constexpr unsigned kIoEnableShift = 8;

constexpr std::uint32_t operation(Operation code) {
    return static_cast<std::uint32_t>(code) << kOperationShift;
}
}  // namespace HrtcWord

class HRTCKestrel : public HRTC {
public:
    static constexpr int kProgramCount = 1;
    static constexpr int kMaxProgramSize = 64;
    static constexpr std::uint32_t kMaxClocks = HrtcWord::kClocksMask;

    struct Program {
        std::uint32_t stepCount = 0;  // of the last compile
        std::array<std::uint32_t, kMaxProgramSize> words{};
    };

    HRTCKestrel() = default;

    int GetMaxClocks() const { return static_cast<int>(kMaxClocks); }
    const Program& program(int index) const { return m_programs.at(static_cast<std::size_t>(index)); }

protected:
    int CompileProg(CCompAccess controller, int stepCount) override;
    int UploadProg(int program) override;
    int GetProgramCount() const override { return kProgramCount; }
    int GetMaxProgramSize() const override { return kMaxProgramSize; }

private:
    std::array<Program, kProgramCount> m_programs{};

    USAGE(HRTCKestrel)
};

}  // namespace ox
