/*
 * Drives the real-time controller purely through its property lists and checks what it would send
 * to a camera. Setting Mode compiles the steps into 32-bit words, which go to an upload callback,
 * and a second callback starts or stops the program. The fixture supplies both callbacks and only
 * records their arguments. The records are not cleared within a test, so each expectation covers
 * everything since the controller was created, including stops caused by earlier edits.
 */
#include "camera/hrtc/HRTCKestrel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/PropertyTesting.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

struct Upload {
    int program;
    std::vector<std::uint32_t> words;
};

// An HRTC with two inputs and four outputs in lists of its own, with a device whose State tests can change.
struct Hrtc : testing::Test {
    // Create runs in the body because it needs the lists, which are members and are complete by
    // then. Of the numbers at the end, 3 is the index of the controller's list within io, and 2
    // and 4 are the inputs and outputs.
    Hrtc() {
        state = root.addInt(kAnyIndex, "State").value(1);
        hrtc.Create(
            nullptr,
            [this](int program, std::span<const std::uint32_t> words) {
                // The span only refers to the caller's words, so they are copied to remain valid
                // for the checks after the call.
                uploads.push_back({program, {words.begin(), words.end()}});
                return 0;
            },
            [this](int program, bool run) {
                // Adding one gives program 0 a sign too: its start is recorded as 1 and its stop
                // as -1, where a bare 0 could not tell them apart.
                modes.push_back(run ? program + 1 : -(program + 1));
                return 0;
            },
            state, invisible, callbacks, io, 3, 2, 4, 1);
    }

    CCompAccess controller() const { return find(io, "HardwareRealTimeController/HRTCtrl_0"); }
    CCompAccess step(int i) const { return find(controller(), "RTCtrProgram/Step" + std::to_string(i)); }
    void setStep(int i, const std::string& entry, const std::string& value, int index = 0) {
        set(step(i), entry, value, index);
    }
    std::string programState() const { return text(controller(), "ProgramState"); }

    ScratchList root;
    ListBuilder invisible = root.addList(kAnyIndex, "Invisible");
    ListBuilder callbacks = root.addList(kAnyIndex, "Callbacks");
    ListBuilder io = root.addList(kAnyIndex, "IO");
    CCompAccess state;
    HRTCKestrel hrtc;
    std::vector<Upload> uploads;
    std::vector<int> modes;  // +1 started, -1 stopped
};

TEST_F(Hrtc, StartsWithFiveNopStepsStoppedAndSendsNothing) {
    EXPECT_EQ(io.child(3).name(), "HardwareRealTimeController");
    EXPECT_EQ(text(controller(), "ProgramSize"), "5");
    EXPECT_EQ(text(controller(), "Mode"), "Stop");
    EXPECT_EQ(text(controller(), "Filename"), "default.rtp");
    EXPECT_THAT(entryNames(controller().child(HrtcCtrlEntry::Program)),
                ElementsAre("Step0", "Step1", "Step2", "Step3", "Step4"));
    EXPECT_EQ(text(step(4), "OpCode"), "Nop");
    EXPECT_THAT(intsOf(find(step(0), "DigitalInputs")), ElementsAre(2, 2));
    // An untouched output is not 0: 3 is the value shown as Keep, which leaves the output out of
    // the instruction.
    EXPECT_THAT(intsOf(find(step(0), "DigitalOutputs")), ElementsAre(3, 3, 3, 3));
    EXPECT_THAT(uploads, IsEmpty());
    EXPECT_THAT(modes, IsEmpty());
}

TEST_F(Hrtc, ProgramSizeDeletesAndAppendsStepsFromTheTemplate) {
    // Marks the step that is about to be deleted. Finding Nop there after the program has grown
    // again shows that the step is new and not the old one brought back.
    setStep(3, "OpCode", "Jump");
    set(controller(), "ProgramSize", 3);
    EXPECT_THAT(entryNames(controller().child(HrtcCtrlEntry::Program)), ElementsAre("Step0", "Step1", "Step2"));
    set(controller(), "ProgramSize", 5);
    EXPECT_THAT(entryNames(controller().child(HrtcCtrlEntry::Program)),
                ElementsAre("Step0", "Step1", "Step2", "Step3", "Step4"));
    EXPECT_EQ(text(step(3), "OpCode"), "Nop");
    EXPECT_EQ(text(step(3), "DigitalInputs", 1), "Ignore");
    EXPECT_EQ(text(step(3), "DigitalOutputs", 3), "Keep");
}

TEST_F(Hrtc, CompilesEachInstructionIntoItsWord) {
    set(controller(), "ProgramSize", 10);
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> program = {
        {"SetDigout",
         {{"DigitalOutputs", "On"}, {"DigitalOutputs", "Off"}, {"DigitalOutputs", "Keep"}, {"DigitalOutputs", "On"}}},
        {"WaitDigin", {{"DigitalInputs", "Ignore"}, {"DigitalInputs", "On"}}},
        {"WaitClocks", {{"Clocks_us", "0x12345678"}}},  // only 24 bits fit
        {"Jump", {{"Address", "3"}}},
        {"TriggerSet", {{"FrameID", "255"}}},
        {"FrameNrReset", {}},
        {"ExposeSet", {}},
        {"ExposeReset", {}},
        {"TriggerReset", {}},
        {"Nop", {}},
    };
    for (int i = 0; i < static_cast<int>(program.size()); ++i) {
        setStep(i, "OpCode", program[i].first);
        int index = 0;
        for (const auto& [entry, value] : program[i].second) {
            // The digital entries are vectors, so their repeated lines fill elements 0, 1, 2 and
            // so on. That is why Keep and Ignore have to be written out: they hold the place of an
            // element.
            const bool vector = entry.starts_with("Digital");
            setStep(i, entry, value, vector ? index++ : 0);
        }
    }
    set(controller(), "Mode", "Run");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].program, 0);
    // The operation is in bits 27 to 31. In the first word it is 2, giving 0x10000000; outputs 0,
    // 1 and 3 take part, giving 0xB00, and 0 and 3 are on, giving 0x009. WaitDigin uses the same
    // layout for the inputs. WaitClocks keeps 0x345678 of its value, Jump has its address from bit
    // 16 up, and TriggerSet has the frame in the lowest bits.
    EXPECT_THAT(uploads[0].words, ElementsAre(0x10000B09u, 0x08000202u, 0x18345678u, 0x40030000u, 0x200000FFu,
                                              0x58000000u, 0x48000000u, 0x50000000u, 0x28000000u, 0u));
    EXPECT_THAT(modes, ElementsAre(-1, 1));  // the new size stopped it first
    EXPECT_EQ(programState(), "Compile 10 words OK");
    EXPECT_EQ(controller().textParam(CompParam::Description), "HRTC: Program running");
}

TEST_F(Hrtc, AJumpOutsideTheProgramStopsItWithoutUploading) {
    setStep(1, "OpCode", "Jump");
    // The program has five steps, so 4 is the last valid address and 5 the first one outside.
    setStep(1, "Address", "5");
    set(controller(), "Mode", "Run");
    EXPECT_EQ(text(controller(), "Mode"), "Stop");
    EXPECT_EQ(programState(), "Illegal Jump Addr 5 in Step1");
    EXPECT_THAT(uploads, IsEmpty());
    // Editing a stopped program sends nothing; this one stop comes from the failed compile.
    EXPECT_THAT(modes, ElementsAre(-1));

    // The compile stopped at that step, so the next run compiles afresh.
    setStep(1, "Address", "4");
    set(controller(), "Mode", "Run");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].words[1], 0x40040000u);
}

TEST_F(Hrtc, RunsOnlyOnTheDeviceAndOnlyOnce) {
    // With the state at 0 the request to run is turned back to Stop before either callback is
    // used.
    state.propWriteI(0);
    set(controller(), "Mode", "Run");
    EXPECT_EQ(text(controller(), "Mode"), "Stop");
    EXPECT_THAT(uploads, IsEmpty());
    EXPECT_THAT(modes, IsEmpty());

    state.propWriteI(1);
    set(controller(), "Mode", "Run");
    set(controller(), "Mode", "RunRestart");
    // Going from Run to RunRestart while the program runs neither sends nor starts it a second
    // time.
    EXPECT_EQ(uploads.size(), 1u);
    EXPECT_THAT(modes, ElementsAre(1));
    set(controller(), "Mode", "Stop");
    EXPECT_THAT(modes, ElementsAre(1, -1));
    EXPECT_EQ(controller().textParam(CompParam::Description), "HRTC: Program stopped");
}

TEST_F(Hrtc, AStepChangeShowsItsParametersAndStopsTheProgram) {
    set(controller(), "Mode", "Run");
    setStep(2, "OpCode", "SetDigout");
    setStep(2, "DigitalOutputs", "On", 1);
    EXPECT_EQ(text(controller(), "Mode"), "Stop");
    // The first edit stops the program; the second finds it stopped already and adds no further
    // stop.
    EXPECT_THAT(modes, ElementsAre(1, -1));
    EXPECT_EQ(step(2).textParam(CompParam::Description), "{SetDigout,[Keep, On, Keep, Keep]}");
    std::vector<bool> hidden;
    for (const CCompAccess entry : step(2).children()) {
        hidden.push_back(entry.isHidden());
    }
    // OpCode, Clocks_us, DigitalInputs, DigitalOutputs, Address, FrameID, SensorHeads
    EXPECT_THAT(hidden, ElementsAre(false, true, true, false, true, true, true));

    // A new operation changes which parameters are visible and which the description lists:
    // Address appears and DigitalOutputs goes.
    setStep(2, "OpCode", "Jump");
    setStep(2, "Address", "3");
    EXPECT_EQ(step(2).textParam(CompParam::Description), "{Jump,[Address: 3]}");
    EXPECT_FALSE(find(step(2), "Address").isHidden());
    EXPECT_TRUE(find(step(2), "DigitalOutputs").isHidden());
}

TEST_F(Hrtc, AStepChangeRestartsAProgramInRunRestart) {
    set(controller(), "Mode", "RunRestart");
    setStep(0, "OpCode", "TriggerSet");
    setStep(0, "FrameID", "7");
    EXPECT_EQ(text(controller(), "Mode"), "RunRestart");
    // One upload comes from setting the mode and one from each of the two edits. Each edit stops
    // the program, compiles it and starts it again, so only the last upload holds frame 7.
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads.back().words[0], 0x20000007u);
    EXPECT_THAT(modes, ElementsAre(1, -1, 1, -1, 1));
}

TEST_F(Hrtc, UpdateAllProgsSendsARunningProgramAgain) {
    hrtc.UpdateAllProgs();
    EXPECT_THAT(uploads, IsEmpty());
    // For a stopped program the update sends just a stop, without any words.
    EXPECT_THAT(modes, ElementsAre(-1));
    set(controller(), "Mode", "Run");
    hrtc.UpdateAllProgs();
    EXPECT_EQ(uploads.size(), 2u);
    // The running program is uploaded and started again with no stop in between.
    EXPECT_THAT(modes, ElementsAre(-1, 1, 1));
}

TEST_F(Hrtc, SavesAndLoadsProgramFiles) {
    const std::string base = (testHome() / "prog").string();
    setStep(1, "OpCode", "WaitClocks");
    setStep(1, "Clocks_us", "1000");
    set(controller(), "Filename", base);
    EXPECT_EQ(call(find(controller(), "Save@i")), 0);
    EXPECT_TRUE(std::filesystem::exists(base + ".rtp"));
    EXPECT_EQ(programState(), "RTCProg to " + base + ".rtp successfully saved");
    // The extension is added to the name of the file only; the Filename entry stays as it was set.
    EXPECT_EQ(text(controller(), "Filename"), base);

    set(controller(), "ProgramSize", 2);
    setStep(1, "OpCode", "Nop");
    set(controller(), "Filename", base + ".rtp");
    EXPECT_EQ(call(find(controller(), "Load@i")), 0);
    EXPECT_EQ(programState(), "RTCProg from " + base + ".rtp successfully loaded");
    EXPECT_EQ(text(controller(), "ProgramSize"), "5");
    EXPECT_EQ(text(step(1), "OpCode"), "WaitClocks");
    EXPECT_EQ(text(step(1), "Clocks_us"), "1000");
    EXPECT_EQ(step(4).name(), "Step4");

    // The extension is known whatever its case.
    set(controller(), "Filename", base + ".RTP");
    // A name that already ends in .RTP gets no second extension.
    EXPECT_EQ(call(find(controller(), "Save@i")), 0);
    EXPECT_TRUE(std::filesystem::exists(base + ".RTP"));
    EXPECT_EQ(call(find(controller(), "Load@i")), 0);
}

TEST_F(Hrtc, LoadRefusesOtherFileTypesAndReportsMissingFiles) {
    set(controller(), "Filename", (testHome() / "prog.txt").string());
    // The type is judged by the extension: this test writes no prog.txt, yet the complaint is
    // about the type and not about a missing file.
    EXPECT_EQ(call(find(controller(), "Load@i")), Result::MissingParameter);
    EXPECT_EQ(programState(), "Invalid file type! The file must be of type '.rtp'!");

    const std::string missing = (testHome() / "none" / "missing.rtp").string();
    set(controller(), "Filename", missing);
    EXPECT_LT(call(find(controller(), "Load@i")), 0);
    // Only the beginning is compared; the reason after the colon is left open.
    EXPECT_TRUE(programState().starts_with("Error while loading RTCProg from " + missing + ": ")) << programState();
}

}  // namespace
}  // namespace ox::test
