// The device-independent side of the camera's hardware real-time controller (HRTC): one property list per
// controller, holding its program as a list of editable steps, the step editor that keeps each step's visible
// parameters and description in line with its instruction, the start and stop of programs when a controller's
// Mode or program size changes, and ".rtp" program files. A family class compiles the steps into words.
//
// Its change handlers run on whichever thread writes the property, and UpdateAllProgs on the driver's worker thread
// after an arrival, but also on a thread that opens the device or loads settings, at the same time. The program
// lock keeps each application of a Mode whole: no compile changes the words that another thread is sending, and
// programs start and stop in the order of the modes applied.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "foundation/CompAccess.h"
#include "foundation/ObjectHandler.h"

namespace ox {

class LogMsgWriter;

// Entries of a controller list ("HRTCtrl_0", ...).
enum class HrtcCtrlEntry : std::uint16_t {
    ProgramSize = 0,
    Program = 1,  // "RTCtrProgram": the steps
    Mode = 2,
    ProgramState = 3,
    Filename = 4,
    Load = 5,
    Save = 6,
};

// Entries of a step list ("Step0", ...).
enum class HrtcStepEntry : std::uint16_t {
    OpCode = 0,
    Clocks_us = 1,
    DigitalInputs = 2,
    DigitalOutputs = 3,
    Address = 4,
    FrameID = 5,
    SensorHeads = 6,
};

// The instruction a step holds, as users choose it.
enum class HrtcOpCode : int {
    Nop = 0,
    SetDigout = 1,
    WaitDigin = 2,
    WaitClocks = 3,
    Jump = 4,
    TriggerSet = 5,
    TriggerReset = 6,
    ExposeSet = 7,
    ExposeReset = 8,
    FrameNrReset = 9,
};

enum class HrtcMode : int { Stop = 0, Run = 1, RunRestart = 2 };

// Values of a step's I/O vectors. Outputs and sensor heads keep with 3, inputs are ignored with 2.
enum HrtcIoLevel : int { kHrtcOff = 0, kHrtcOn = 1, kHrtcIgnore = 2, kHrtcKeep = 3 };

class HRTC {
public:
    // Writes a compiled program into the camera.
    using UploadCallback = std::function<int(int program, std::span<const std::uint32_t> words)>;
    // Starts (true) or stops (false) a program on the camera.
    using ModeCallback = std::function<int(int program, bool run)>;

    static constexpr const char* kFileExtension = ".rtp";

    HRTC() = default;
    HRTC(const HRTC&) = delete;
    HRTC& operator=(const HRTC&) = delete;
    // The lists belong to the driver's tree and outlive this object there.
    virtual ~HRTC() = default;

    // Builds the templates in `invisible`, the handlers in `callbacks` and the controllers' list at `index` of
    // `ioList`. `deviceState` is the device's "State": programs run only while it reads 1. Call once.
    void Create(LogMsgWriter* log, UploadCallback upload, ModeCallback mode, CCompAccess deviceState,
                CCompAccess invisible, CCompAccess callbacks, CCompAccess ioList, EntryIndex index, int inputCount,
                int outputCount, int sensorHeadCount);

    // Applies every controller's Mode to the device again: running programs are recompiled, sent and started.
    virtual void UpdateAllProgs();

    // The handlers, public for the property library's stubs.
    int UpdateProg(CCompAccess changed);
    int UpdateProgStep(CCompAccess changed);
    int Load(const MethodCall& call);
    int Save(const MethodCall& call);

    // -1 without calling anything before Create has finished.
    int SendProg(int program);
    int SetProgMode(int program, bool run);

    LogMsgWriter* GetLogWriter() const { return m_log; }
    CCompAccess controllers() const { return m_controllers; }

protected:
    // The number of errors; the message goes to the controller's ProgramState.
    virtual int CompileProg(CCompAccess controller, int stepCount) = 0;
    // Visibility bits (1 << HrtcStepEntry) to add for this OpCode; may add to `detail`.
    virtual std::uint32_t StepDetailsHook(CCompAccess changed, int opCode, std::uint32_t mask, std::string& detail);
    virtual int UploadProg(int program) = 0;
    virtual void StepTemplateHook(CCompAccess stepTemplate, CCompAccess opCode);
    virtual int GetDefaultProgramSize() const { return 5; }
    virtual int GetProgramCount() const = 0;
    virtual int GetMaxProgramSize() const = 0;
    // Shows the outcome of a load or a save in the "ProgramState" beside `method`; a failure to is only logged.
    void ShowProgramState(CCompAccess method, const std::string& text, const char* origin) const;

    int upload(int program, std::span<const std::uint32_t> words) const;

private:
    void createControllerTemplate(CCompAccess invisible, CCompAccess callbacks);
    void createStepTemplate(CCompAccess invisible, int inputCount, int outputCount, int sensorHeadCount);
    void resizeProgram(CCompAccess program, int size) const;
    bool devicePresent() const;

    std::string m_fileExtension = kFileExtension;
    // Held through the compile, upload and start or stop of a program, and through UpdateAllProgs. Taken after the
    // digital I/O's refresh lock and before the sensor's and the I2C lock. Recursive, since writing Mode runs
    // UpdateProg again on the same thread.
    std::recursive_mutex m_programLock;
    std::vector<int> m_appliedModes;  // under m_programLock; 0: not running on the device
    CCompAccess m_controllers = CCompAccess::invalid();
    CCompAccess m_ctrlTemplate = CCompAccess::invalid();
    CCompAccess m_stepTemplate = CCompAccess::invalid();
    CCompAccess m_updateProg = CCompAccess::invalid();
    CCompAccess m_updateProgStep = CCompAccess::invalid();
    CCompAccess m_deviceState;
    LogMsgWriter* m_log = nullptr;
    bool m_created = false;
    UploadCallback m_upload;
    ModeCallback m_mode;
};

}  // namespace ox
