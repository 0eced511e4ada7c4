// An HRTC program file: loaded into the controller, it compiles into at most as many words as the program
// memory holds; a file that is not well formed changes nothing.
#include "camera/hrtc/HRTCKestrel.h"
#include "foundation/PropertyErrors.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PropertyText.h"

using namespace ox;

namespace {

// The members are built in the order they stand in, so the lists exist before the constructor body
// hands them to Create. They go in the reverse order, so root deletes its lists only after hrtc is
// gone.
struct Controller {
    Controller() {
        const CCompAccess state = root.addInt(kAnyIndex, "State").value(1);
        hrtc.Create(
            nullptr,
            [](int, std::span<const std::uint32_t> words) {
                // The limit counts 32-bit words, not bytes, and a program that fills the memory
                // exactly passes.
                fuzz::require(words.size() <= HRTCKestrel::kMaxProgramSize, "a program longer than its memory");
                return 0;
            },
            [](int, bool) { return 0; }, state, invisible, callbacks, io, 3, 2, 4, 1);
    }
    CCompAccess controller() const { return io.compFindByPath("HardwareRealTimeController/HRTCtrl_0"); }

    fuzz::ScratchList root;
    ListBuilder invisible = root.addList(kAnyIndex, "Invisible");
    ListBuilder callbacks = root.addList(kAnyIndex, "Callbacks");
    ListBuilder io = root.addList(kAnyIndex, "IO");
    HRTCKestrel hrtc;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFile("program.rtp", data, size);
    Controller controller;
    const CCompAccess list = controller.controller();
    list.compFindByPath("Filename").propWriteS(path);
    // Taken after the file name is written and before the load, so a difference can only come from
    // the load.
    const std::string before = fuzz::describe(list.compFindByPath("RTCtrProgram"));
    TaggedValue result;
    const int refusal = phCallMethod(list.compFindByPath("Load@i").hObj(), nullptr, 0, &result);
    // refusal says whether the call reached the method at all; the method's own answer comes back
    // in result.
    fuzz::require(refusal == PropError::None, "the load method could not be called");
    if (result.value.i == PropError::InvalidFileContent) {
        fuzz::require(fuzz::describe(list.compFindByPath("RTCtrProgram")) == before, "a refused load changed steps");
    }
    // Run is tried after a refused load too. An Eox from the write is accepted, but a broken
    // invariant still ends the process, because abort is not an exception.
    try {
        list.compFindByPath("Mode").propWriteS("Run");
    } catch (const Eox&) {
    }
    return 0;
}
