/*
 * Presents the programs of the hardware real-time controllers as editable property lists and hands
 * them to the device through two callbacks. Create builds one template for a controller and one
 * for a step, then copies the controller template for each program. From then on changes drive the
 * code: a new size or mode runs UpdateProg, which adds or removes steps and compiles, uploads,
 * starts or stops the program, while a change inside a step runs UpdateProgStep, which renews its
 * description and stops the controller. m_appliedModes remembers for each program what was last
 * applied.
 */
#include "camera/hrtc/HRTC.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <climits>
#include <stdexcept>

#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

using Ctrl = HrtcCtrlEntry;
using Step = HrtcStepEntry;

constexpr Level kLevel = Level::Advanced;
constexpr std::uint32_t kListFlags = CompFlag::ReadWrite;
// What the property library needs to store a controller list as a program file.
constexpr std::uint32_t kProgramFileFlags = 0x400;

constexpr DictEntry kModes[] = {{"Stop", HrtcMode::Stop}, {"Run", HrtcMode::Run}, {"RunRestart", HrtcMode::RunRestart}};
constexpr DictEntry kOpCodes[] = {
    {"Nop", HrtcOpCode::Nop},
    {"SetDigout", HrtcOpCode::SetDigout},
    {"WaitDigin", HrtcOpCode::WaitDigin},
    {"WaitClocks", HrtcOpCode::WaitClocks},
    {"Jump", HrtcOpCode::Jump},
    {"TriggerSet", HrtcOpCode::TriggerSet},
    {"TriggerReset", HrtcOpCode::TriggerReset},
    {"ExposeSet", HrtcOpCode::ExposeSet},
    {"ExposeReset", HrtcOpCode::ExposeReset},
    {"FrameNrReset", HrtcOpCode::FrameNrReset},
};
constexpr DictEntry kInputLevels[] = {{"Off", kHrtcOff}, {"On", kHrtcOn}, {"Ignore", kHrtcIgnore}};
constexpr DictEntry kOutputLevels[] = {{"Off", kHrtcOff}, {"On", kHrtcOn}, {"Keep", kHrtcKeep}};

// What Load answers for a file of another type.
constexpr int kInvalidFileType = Result::MissingParameter;

constexpr const char* kStateNoProgram = "HRTC: No Program";
constexpr const char* kStateRunning = "HRTC: Program running";
constexpr const char* kStateStopped = "HRTC: Program stopped";

// The bit's position is the entry's index in the step list, so an entry with index 3 gives 0x8.
// UpdateProgStep tests the bits by compIndex, and indices have to stay below 32.
constexpr std::uint32_t bit(Step entry) {
    return 1u << static_cast<unsigned>(entry);
}

// A null log is allowed and silences the message; the same goes for logError.
template <class... Args>
void logDebug(LogMsgWriter* log, const char* format, Args... arguments) {
    if (log != nullptr) {
        log->writeDebug(format, arguments...);
    }
}

template <class... Args>
void logError(LogMsgWriter* log, const char* format, Args... arguments) {
    if (log != nullptr) {
        log->writeError(format, arguments...);
    }
}

// Compares from the back. The size test comes first because std::equal would otherwise read past
// the start of a shorter text. With the tail ".abc", "Prog.ABC" matches and "bc" does not. The
// casts to unsigned char are needed because std::tolower is undefined for negative values.
bool endsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), text.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// "Off, On, Keep": the dictionary texts of all values.
std::string valueTexts(CCompAccess property) {
    std::string texts;
    for (int i = 0, count = property.valCount(); i < count; ++i) {
        texts += (i == 0 ? "" : ", ") + property.propReadFormatted({}, i);
    }
    return texts;
}

}  // namespace

// Builds the lists in an order that the handlers depend on: the applied modes first, then the
// templates, then the copies. A device without programs gets no lists, but still counts as
// created, so UpdateAllProgs returns quietly instead of throwing.
void HRTC::Create(LogMsgWriter* log, UploadCallback upload, ModeCallback mode, CCompAccess deviceState,
                  CCompAccess invisible, CCompAccess callbacks, CCompAccess ioList, EntryIndex index, int inputCount,
                  int outputCount, int sensorHeadCount) {
    m_log = log;
    m_upload = std::move(upload);
    m_mode = std::move(mode);
    m_deviceState = deviceState;
    if (GetProgramCount() == 0) {
        m_created = true;
        return;
    }
    // Has to be sized before the first controller exists, because writing ProgramSize below
    // already makes UpdateProg store into it.
    m_appliedModes.assign(static_cast<std::size_t>(GetProgramCount()), 0);

    createControllerTemplate(invisible, callbacks);
    createStepTemplate(invisible, inputCount, outputCount, sensorHeadCount);
    ListBuilder(m_ctrlTemplate)
        .addList(Ctrl::Program, "RTCtrProgram", kListFlags)
        .doc(
            "A list containing features to access and modify the program executed by a 'H'ardware 'R'eal'T'ime "
            "'C'ontroller(HRTC) engine")
        .level(kLevel);

    m_controllers = ListBuilder(ioList)
                        .addList(index, "HardwareRealTimeController", kListFlags)
                        .doc("A list containing features to access the 'H'ardware 'R'eal'T'ime 'C'ontroller(s)(HRTC)")
                        .level(kLevel);
    // UpdateProg takes a controller's index in this list as its program number, so the copies are
    // added in program order and the list should hold nothing else.
    for (int n = 0; n < GetProgramCount(); ++n) {
        const CCompAccess controller =
            CComponentList::AddCopy(m_controllers, m_ctrlTemplate, "HRTCtrl_" + std::to_string(n), kFirstFreeIndex);
        // Its change handler creates the steps.
        controller.child(Ctrl::ProgramSize).propWriteI(GetDefaultProgramSize());
    }
    // Set last: until here SendProg and SetProgMode return -1, so the UpdateProg calls caused by
    // the sizes written above do not reach the callbacks.
    m_created = true;
}

// Must run before createStepTemplate, which links the step entries to the m_updateProgStep
// registered here. Both methods are registered ahead of the properties, since onChange needs an
// existing handler.
void HRTC::createControllerTemplate(CCompAccess invisible, CCompAccess callbacks) {
    const ListBuilder calls(callbacks);
    m_updateProg = calls.addMethod(kFirstFreeIndex, "HRTCUpdateProg@ii", handler<&HRTC::UpdateProg>(this));
    m_updateProgStep = calls.addMethod(kFirstFreeIndex, "HRTCUpdateProgStep@ii", handler<&HRTC::UpdateProgStep>(this));

    const ListBuilder ctrl = ListBuilder(invisible).addList(kFirstFreeIndex, "RTCtrl", kListFlags);
    m_ctrlTemplate = ctrl.description(kStateNoProgram);
    ctrl.compSetParam31S("RTCtrProgram");
    ctrl.addInt(Ctrl::ProgramSize, "ProgramSize", CompFlag::ReadWrite)
        .range(0, GetMaxProgramSize(), 1)
        .value(0)
        .doc("The size(in program steps) of the HRTC program")
        .onChange(m_updateProg);
    ctrl.addInt(Ctrl::Mode, "Mode", CompFlag::ReadWrite)
        .dict(kModes)
        .value(HrtcMode::Stop)
        .doc("The current mode the HRTC program is in")
        .onChange(m_updateProg);
    ctrl.addString(Ctrl::ProgramState, "ProgramState", CompFlag::ReadOnly)
        .value("")
        .doc("The current state of the HRTC program");
    ctrl.addString(Ctrl::Filename, "Filename", CompFlag::Normal)
        .value("default" + m_fileExtension)
        .doc("The name of the file used to load/store HRTC programs from/to");
    ctrl.addMethod(Ctrl::Load, "Load@i", handler<&HRTC::Load>(this))
        .doc("Calling this method will load the current HRTC program from a file specified by 'Filename'");
    ctrl.addMethod(Ctrl::Save, "Save@i", handler<&HRTC::Save>(this))
        .doc("Calling this method will store the current HRTC program in a file specified by 'Filename'");
    // The Program list is not there yet; Create adds it after the step template and sets its level
    // itself.
    ctrl.levelForAll(kLevel);
}

// The three counts fix the lengths of the vector properties, and each copied step takes its layout
// from this list.
void HRTC::createStepTemplate(CCompAccess invisible, int inputCount, int outputCount, int sensorHeadCount) {
    constexpr std::uint32_t kVector = CompFlag::Normal | CompFlag::Array;
    const ListBuilder step = ListBuilder(invisible).addList(kFirstFreeIndex, "RTProgEntry", kListFlags);
    step.doc("Features in this list represent a single instruction belonging to a HRTC program");
    m_stepTemplate = step;
    const IntBuilder opCode = step.addInt(Step::OpCode, "OpCode")
                                  .dict(kOpCodes)
                                  .value(HrtcOpCode::Nop)
                                  .doc("Defines the HRTC instruction to be executed");
    step.addInt(Step::Clocks_us, "Clocks_us")
        .range(0, INT_MAX, 1)
        .value(0)
        .doc("Defines a time span(in us)(usually associated with a 'Wait' instruction)");
    // Each vector starts filled with its neutral level, Ignore for inputs and Keep for outputs and
    // sensor heads, so a new step names no line until the user picks one.
    const auto ioVector = [&](Step entry, const char* name, int count, std::span<const DictEntry> levels, int level,
                              const char* documentation) {
        step.addInt(entry, name, kVector)
            .count(static_cast<std::size_t>(count))
            .dict(levels)
            .fill(level)
            .doc(documentation);
    };
    ioVector(Step::DigitalInputs, "DigitalInputs", inputCount, kInputLevels, kHrtcIgnore,
             "An integer vector property to configure the digital inputs(usually associated with a 'WaitDigIn' "
             "instruction)");
    ioVector(Step::DigitalOutputs, "DigitalOutputs", outputCount, kOutputLevels, kHrtcKeep,
             "An integer vector property to configure the digital outputs(usually associated with a 'SetDigOut' "
             "instruction)");
    // Addresses count from 0, so the limit is one less than the largest size: with room for 128
    // steps they run from 0 to 127.
    step.addInt(Step::Address, "Address")
        .range(0, GetMaxProgramSize() - 1, 1)
        .value(0)
        .doc("Defines an address(usually associated with a 'Jump' instruction)");
    step.addInt(Step::FrameID, "FrameID")
        .range(0, 255, 1)
        .value(0)
        .doc(
            "An integer property to define a frame ID to be associated with a frame(usually associated with a "
            "'TriggerSet' instruction)");
    ioVector(Step::SensorHeads, "SensorHeads", sensorHeadCount, kOutputLevels, kHrtcKeep,
             "An integer vector property to configure the sensor heads(usually associated with a 'Trigger' or "
             "'Exposure' related instruction)(only available for devices with multiple sensor heads)");
    // Called before the loop, so that entries a derived class adds also get the level and the
    // change handler.
    StepTemplateHook(m_stepTemplate, opCode);
    for (const CCompAccess entry : m_stepTemplate.children()) {
        entry.compSetParam45(kLevel);
        entry.compLink(m_updateProgStep);
    }
}

// Any state other than 1 counts as absent, and UpdateProg then neither compiles nor sends.
bool HRTC::devicePresent() const {
    return m_deviceState.propReadI() == 1;
}

// Works at the end only, so the remaining steps keep their contents. Going from 5 to 3 deletes the
// fifth step and then the fourth; going from 3 to 5 appends "Step3" and "Step4". An equal size
// changes nothing.
void HRTC::resizeProgram(CCompAccess program, int size) const {
    std::vector<CCompAccess> steps = program.children();
    for (; static_cast<int>(steps.size()) > size; steps.pop_back()) {
        program.compDeleteEntry(steps.back().compIndex());
    }
    for (int count = static_cast<int>(steps.size()); count < size; ++count) {
        CComponentList::AddCopy(program, m_stepTemplate, "Step" + std::to_string(count), kFirstFreeIndex);
    }
}

// Change handler of both ProgramSize and Mode. It does not matter which of them changed, because
// both are read anew from the controller list that holds the entry. An Eox ends here and becomes
// the return code.
int HRTC::UpdateProg(CCompAccess changed) {
    static constexpr const char* kOrigin = "ox::HRTC::UpdateProg";
    // UpdateAllProgs calls this with the lock already held, and SendProg and SetProgMode take it
    // again further down, so one thread must be able to lock it repeatedly.
    const std::lock_guard lock(m_programLock);
    try {
        const CCompAccess controller = changed.compGetParam3();
        // The template is no program of the device; its changes must not lead to steps, uploads or
        // an entry in m_appliedModes.
        if (controller == m_ctrlTemplate) {
            return 0;
        }
        const CCompAccess mode = controller.child(Ctrl::Mode);
        const int modeValue = mode.propReadI();
        const int size = controller.child(Ctrl::ProgramSize).propReadI();
        const int n = controller.compIndex();
        logDebug(m_log, "%s: index = %d Mode=%d newProgSize=%d %s\n", kOrigin, n, modeValue, size,
                 controller.name().c_str());
        // Guards the accesses to m_appliedModes below, which has exactly GetProgramCount()
        // entries.
        if (n >= GetProgramCount()) {
            logError(m_log, "%s: illegal machine index = %d\n", kOrigin, n);
            return 0;
        }
        // Comes before the presence test, so a program can be resized while the camera is
        // unplugged. Only the mode is then forced back to Stop.
        resizeProgram(controller.child(Ctrl::Program), size);
        if (!devicePresent()) {
            mode.propWriteI(HrtcMode::Stop);
            return 0;
        }
        int applied = modeValue;
        if (modeValue == static_cast<int>(HrtcMode::Run) || modeValue == static_cast<int>(HrtcMode::RunRestart)) {
            controller.compSetDescription(kStateRunning);
            // 0 means that this program still has to be compiled and sent. With another value it
            // is already on the device, so a change between Run and RunRestart is merely recorded.
            if (m_appliedModes[static_cast<std::size_t>(n)] == 0) {
                // A result other than 0 means that the program cannot be used: nothing is sent,
                // the visible mode returns to Stop, and the 0 recorded makes the next run compile
                // again.
                if (CompileProg(controller, size) != 0) {
                    applied = 0;
                    mode.propWriteI(HrtcMode::Stop);
                } else {
                    // The upload has to precede the start, or the controller would run what it
                    // held before.
                    SendProg(n);
                    SetProgMode(n, true);
                }
            }
        } else if (modeValue == static_cast<int>(HrtcMode::Stop)) {
            controller.compSetDescription(kStateStopped);
            SetProgMode(n, false);
        }
        m_appliedModes[static_cast<std::size_t>(n)] = applied;
        return 0;
    } catch (const Eox& error) {
        logError(m_log, "%s: ERROR!!! Exception %s/%d.\n", kOrigin, error.what(), error.getErrorCode());
        return error.getErrorCode();
    }
}

// Change handler of each step entry, in two parts. The first finds the step and stops its
// controller; the second writes the description and hides the operands that the instruction does
// not use. With separate try blocks a failure in the first part is logged and the step is still
// described, provided that its handle was found.
int HRTC::UpdateProgStep(CCompAccess changed) {
    static constexpr const char* kOrigin = "ox::HRTC::UpdateProgStep";
    CCompAccess step = CCompAccess::invalid();
    CCompAccess controllerMode = CCompAccess::invalid();
    int opCode = 0;
    int saved = 0;
    std::string text;
    try {
        step = changed.compGetParam3();
        const CCompAccess program = step.compGetParam3();
        const CCompAccess opCodeEntry = step.child(Step::OpCode);
        opCode = opCodeEntry.propReadI();
        logDebug(m_log, "%s: opcode = %d %s %s\n", kOrigin, opCode, program.name().c_str(), opCodeEntry.name().c_str());
        text = opCodeEntry.propReadFormatted();
        // False for the step template, which lies directly in the invisible list. Its
        // `controllerMode` then stays invalid and `saved` stays 0, so no mode is touched.
        if (program.name() == "RTCtrProgram") {
            // The index operator, unlike child(), looks in the list that holds the component: Mode
            // is a neighbour of the program list, not an entry of it.
            controllerMode = program[Ctrl::Mode];
            saved = controllerMode.propReadI();
            // An edited step no longer matches what was uploaded, so the controller is stopped.
            // The mode it had is kept in `saved` for the decision at the end.
            controllerMode.propWriteI(HrtcMode::Stop);
            if (opCode != static_cast<int>(HrtcOpCode::Nop)) {
                program.compGetParam3().compSetDescription(kStateStopped);
            }
        }
    } catch (const Eox& error) {
        logError(m_log, "%s: ERROR!!! %s/%d\n", kOrigin, error.what(), error.getErrorCode());
    }
    try {
        if (!step.compIsValid()) {
            return 0;
        }
        // Collects the entries that stay visible; OpCode is always among them, since it is what
        // the user changes to reach the others. WaitClocks with 500 us shows OpCode and Clocks_us
        // and is described as "{WaitClocks,500}"; SetDigout with two outputs may read
        // "{SetDigout,[On, Keep]}".
        std::uint32_t mask = bit(Step::OpCode);
        std::string detail;
        switch (static_cast<HrtcOpCode>(opCode)) {
            case HrtcOpCode::SetDigout:
                mask |= bit(Step::DigitalOutputs);
                detail = ",[" + valueTexts(step.child(Step::DigitalOutputs)) + "]";
                break;
            case HrtcOpCode::WaitDigin:
                mask |= bit(Step::DigitalInputs);
                detail = ",[" + valueTexts(step.child(Step::DigitalInputs)) + "]";
                break;
            case HrtcOpCode::WaitClocks:
                mask |= bit(Step::Clocks_us);
                detail = "," + std::to_string(step.child(Step::Clocks_us).propReadI());
                break;
            case HrtcOpCode::Jump:
                mask |= bit(Step::Address);
                detail = ",[Address: " + std::to_string(step.child(Step::Address).propReadI()) + "]";
                break;
            case HrtcOpCode::TriggerSet:
                mask |= bit(Step::FrameID);
                detail = ",[FrameID: " + std::to_string(step.child(Step::FrameID).propReadI()) + "]";
                break;
            // The remaining instructions show no operand unless the hook below adds one.
            default:
                break;
        }
        // The hook can add visible entries through its result and extend `detail` in place, so it
        // has to run before the description is put together and the entries are hidden.
        mask |= StepDetailsHook(changed, opCode, mask, detail);
        text += detail;
        step.compSetDescription("{" + text + "}");
        logDebug(m_log, "%s: %s\n", kOrigin, text.c_str());
        for (const CCompAccess entry : step.children()) {
            // The shift binds tighter than the "and": with the mask 0b101, index 2 stays visible
            // and index 1 is hidden.
            entry.setHidden((mask >> entry.compIndex() & 1) == 0);
        }
        // Only RunRestart resumes after an edit: writing it again makes UpdateProg compile and
        // send the changed program. A program in plain Run stays stopped until the user starts it.
        if (saved == static_cast<int>(HrtcMode::RunRestart) && controllerMode.compIsValid()) {
            controllerMode.propWriteI(HrtcMode::RunRestart);
        }
        return 0;
    } catch (const Eox& error) {
        logError(m_log, "%s: ERROR!!! %s/%d\n", kOrigin, error.what(), error.getErrorCode());
        return error.getErrorCode();
    }
}

// Brings the device in line with the lists again: clearing the applied modes makes UpdateProg
// compile and send each program whose mode is Run or RunRestart. Unlike SendProg and SetProgMode,
// which answer -1, it throws when Create has not finished.
void HRTC::UpdateAllProgs() {
    if (!m_created) {
        throw std::logic_error("The 'Create' function must be called successfully before calling this function!");
    }
    if (GetProgramCount() == 0 || !m_controllers.compIsValid()) {
        return;
    }
    // Held across the whole loop, so no other thread can apply a change between the clearing of an
    // entry and its update.
    const std::lock_guard lock(m_programLock);
    std::size_t n = 0;
    for (const CCompAccess controller : m_controllers.children()) {
        if (n < m_appliedModes.size()) {
            m_appliedModes[n] = 0;
        }
        ++n;
        // Called directly instead of writing the property, as no value changes; any entry of the
        // controller would do, since UpdateProg only asks for its list.
        UpdateProg(controller.child(Ctrl::ProgramSize));
    }
}

// `method` is the called Load or Save entry, and ProgramState is found beside it. A failure to
// write the text is only logged, so it does not replace the result of the file operation.
void HRTC::ShowProgramState(CCompAccess method, const std::string& text, const char* origin) const {
    try {
        method[Ctrl::ProgramState].propWriteS(text);
    } catch (const Eox& error) {
        logError(m_log, "%s: ERROR!!! An exception occurred: %s(%d)\n", origin, error.what(), error.getErrorCode());
    }
}

// Refuses a name without the right extension, where Save would append it. The outcome goes to
// ProgramState as text and to the caller as a code, 0 for success.
int HRTC::Load(const MethodCall& call) {
    static constexpr const char* kOrigin = "ox::HRTC::Load";
    const CCompAccess controller = call.self.compGetParam3();
    std::string text;
    int result = 0;
    // Declared outside the try block so that the error text can name the file; it is still empty
    // if reading Filename itself failed.
    std::string name;
    try {
        name = call.self[Ctrl::Filename].propReadS();
        if (!endsWithNoCase(name, m_fileExtension)) {
            text = "Invalid file type! The file must be of type '" + m_fileExtension + "'!";
            result = kInvalidFileType;
        } else {
            logDebug(m_log, "%s: Trying to load list %s from %s\n", kOrigin, controller.name().c_str(), name.c_str());
            controller.listLoad(name, kProgramFileFlags, 0);
            text = "RTCProg from " + name + " successfully loaded";
        }
    } catch (const Eox& error) {
        text = "Error while loading RTCProg from " + name + ": " + error.getErrorString();
        result = error.getErrorCode();
    }
    ShowProgramState(call.self, text, kOrigin);
    return result;
}

int HRTC::Save(const MethodCall& call) {
    static constexpr const char* kOrigin = "ox::HRTC::Save";
    const CCompAccess controller = call.self.compGetParam3();
    std::string text;
    int result = 0;
    std::string name;
    try {
        name = call.self[Ctrl::Filename].propReadS();
        // With the extension ".abc", "test" is saved as "test.abc", while "test.ABC" stays as it
        // is. The Filename property keeps what the user typed.
        if (!endsWithNoCase(name, m_fileExtension)) {
            name += m_fileExtension;
        }
        logDebug(m_log, "%s: Trying to save list %s to %s\n", kOrigin, controller.name().c_str(), name.c_str());
        controller.listSave(name, kProgramFileFlags, 0);
        text = "RTCProg to " + name + " successfully saved";
    } catch (const Eox& error) {
        text = "Error " + error.getErrorString() + " when save RTCProg to " + name;
        result = error.getErrorCode();
    }
    ShowProgramState(call.self, text, kOrigin);
    return result;
}

// Gives -1 until Create is done, otherwise the result of UploadProg, which runs under the program
// lock.
int HRTC::SendProg(int program) {
    if (!m_created) {
        return -1;
    }
    const std::lock_guard lock(m_programLock);
    return UploadProg(program);
}

int HRTC::SetProgMode(int program, bool run) {
    if (!m_created) {
        return -1;
    }
    const std::lock_guard lock(m_programLock);
    // A missing callback counts as success, as it does in upload().
    return m_mode ? m_mode(program, run) : 0;
}

// Takes no lock of its own; within SendProg the lock is already held.
int HRTC::upload(int program, std::span<const std::uint32_t> words) const {
    return m_upload ? m_upload(program, words) : 0;
}

// By default no further entries are shown and the description stays unchanged.
std::uint32_t HRTC::StepDetailsHook(CCompAccess /*changed*/, int /*opCode*/, std::uint32_t /*mask*/,
                                    std::string& /*detail*/) {
    return 0;
}

// Does nothing by default; a derived class can alter the step template here before it is copied
// into any program.
void HRTC::StepTemplateHook(CCompAccess /*stepTemplate*/, CCompAccess /*opCode*/) {}

}  // namespace ox
