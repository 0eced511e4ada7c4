#include "camera/peripherals/DigitalIO.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>

#include "camera/hrtc/HRTCKestrel.h"
#include "tests/camera/peripherals/PeripheralBoard.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(IoConfiguration, FollowsTheDeviceTypeCode) {
    struct Row {
        std::uint32_t code;
        int inputs;
        bool extended;
        bool measurement;
    };
    const Row rows[] = {
        {0x0010, 2, false, false}, {0x1010, 2, true, false}, {0x2010, 4, true, false},
        {0x4010, 2, true, true},   {0x5010, 3, true, true},  {0x0090, 2, false, true},
    };
    for (const Row& row : rows) {
        const IoConfiguration config = IoConfiguration::fromTypeCode(row.code);
        EXPECT_EQ(config.inputs, row.inputs) << std::hex << row.code;
        EXPECT_EQ(config.outputs, 4) << std::hex << row.code;
        EXPECT_EQ(config.extended, row.extended) << std::hex << row.code;
        EXPECT_EQ(config.measurement, row.measurement) << std::hex << row.code;
    }
}

// The "Digital I/O" list of a CMOS camera, with its HRTC.
struct DigitalIo : testing::Test, PeripheralBoard {
    DigitalIo() {
        io.Create(
            0x40BC, {lists, invisible, callbacks}, hrtc,
            [this](int, std::span<const std::uint32_t> words) {
                if (onUpload) {
                    onUpload();
                }
                return services.UploadHRTCProgram(words);
            },
            [this](int, bool run) {
                const int result = services.SetHRTCMode(run ? 1 : 0);
                if (onMode) {
                    onMode();
                }
                return result;
            },
            inputsCallback);
    }

    int readInputs(const MethodCall& call) { return io.OnDigitalInputsRead(call.self); }
    LogMsgWriter* GetLogWriter() const override { return testLog(); }

    std::vector<int> outputs() const {
        std::vector<int> levels;
        for (int i = 0; i < 4; ++i) {
            levels.push_back(open.camera.output(i) ? 1 : 0);
        }
        return levels;
    }

    // A settings load refreshes the I/O, and the worker's refresh after an arrival starts while the first is at
    // `meeting`: the first waits there until the second is about to begin, and both go on at once.
    void refreshTwiceAtOnce(std::function<void()>& meeting) {
        std::latch starting(1);
        std::atomic<bool> met = false;
        meeting = [&] {
            if (!met.exchange(true)) {
                starting.wait();
            }
        };
        std::thread worker([&] {
            starting.count_down();
            io.DeviceArrived();
        });
        io.Refresh();
        worker.join();
        meeting = nullptr;
    }

    ListBuilder lists = root.addList(kAnyIndex, "IOSubSystem");
    ListBuilder invisible = root.addList(kAnyIndex, "Invisible");
    ListBuilder callbacks = root.addList(kAnyIndex, "Callbacks");
    CCallbackHandle inputsCallback{CallbackKind::BeforeRead, handler<&DigitalIo::readInputs>(this)};
    HRTCKestrel hrtc;
    DigitalIO io{*this};
    std::function<void()> onMode;    // runs after each start or stop of a program
    std::function<void()> onUpload;  // runs before each upload of a program
};

TEST_F(DigitalIo, PublishesTheCamerasInputsOutputsAndThreshold) {
    EXPECT_THAT(entryNames(lists), ElementsAre("DigitalInputs", "DigitalOutputs", "DigitalInputThreshold",
                                               "HardwareRealTimeController", "DigitalIOMeasurementControl"));
    EXPECT_EQ(find(lists, "DigitalInputs").valCount(), 2);
    EXPECT_EQ(find(lists, "DigitalOutputs").valCount(), 4);
    // A CMOS board has a fixed threshold.
    EXPECT_FALSE(find(lists, "DigitalInputThreshold").isWritable());
    EXPECT_EQ(dictionaryOf(find(lists, "DigitalInputThreshold")), (TranslationDict{{"2V", 2}}));
    EXPECT_EQ(dictionaryOf(find(lists, "DigitalIOMeasurementControl/DigitalIOMeasurementSource")),
              (TranslationDict{{"Input0", 0}, {"Input1", 1}}));
}

TEST_F(DigitalIo, ReadingTheInputsSamplesThem) {
    open.camera.setInput(1, true);
    EXPECT_THAT(intsOf(find(lists, "DigitalInputs")), ElementsAre(0, 1));
    open.camera.setInput(0, true);
    open.camera.setInput(1, false);
    EXPECT_THAT(intsOf(find(lists, "DigitalInputs")), ElementsAre(1, 0));
}

TEST_F(DigitalIo, OutputsGoToTheHardwareOnlyWhenTheyChange) {
    open.camera.startLog();
    set(lists, "DigitalOutputs", "On", 0);
    set(lists, "DigitalOutputs", "On", 3);
    EXPECT_THAT(outputs(), ElementsAre(1, 0, 0, 1));
    const std::size_t writes = open.camera.log(sim::isI2cWrite(FpgaDevice::DigitalOutputs)).size();
    EXPECT_EQ(writes, 2u);
    // Not a change of the outputs: only the threshold's handler runs again.
    io.DigitalOutputsChanged();
    EXPECT_EQ(open.camera.log(sim::isI2cWrite(FpgaDevice::DigitalOutputs)).size(), writes);
}

TEST_F(DigitalIo, DoesNothingWhileTheDeviceIsAbsent) {
    state.propWriteI(DeviceState::Absent);
    open.camera.setInput(0, true);
    open.camera.startLog();
    set(lists, "DigitalOutputs", "On", 1);
    EXPECT_THAT(intsOf(find(lists, "DigitalInputs")), ElementsAre(0, 0));
    EXPECT_EQ(io.OnIOMeasurementResultRead(), 0);
    EXPECT_THAT(open.camera.log(), IsEmpty());
}

TEST_F(DigitalIo, MeasuresTheFrequencyOfTheChosenInput) {
    open.camera.setInputFrequency(0, 1200);
    open.camera.setInputFrequency(1, 2500);
    EXPECT_DOUBLE_EQ(find(lists, "DigitalIOMeasurementControl/DigitalIOMeasurementResult").propReadF(), 1200.0);
    set(lists, "DigitalIOMeasurementControl/DigitalIOMeasurementSource", "Input1");
    set(lists, "DigitalIOMeasurementControl/DigitalIOMeasurementMode", "Frequency_Hz_100msGate");
    EXPECT_DOUBLE_EQ(find(lists, "DigitalIOMeasurementControl/DigitalIOMeasurementResult").propReadF(), 2500.0);
}

TEST_F(DigitalIo, ANewArrivalSendsOutputsThresholdAndProgramAgain) {
    set(lists, "DigitalOutputs", "On", 2);
    const CCompAccess controller = find(lists, "HardwareRealTimeController/HRTCtrl_0");
    set(controller, "RTCtrProgram/Step0/OpCode", "TriggerSet");
    set(controller, "RTCtrProgram/Step0/FrameID", 9);
    set(controller, "Mode", "Run");
    ASSERT_TRUE(open.camera.isHrtcRunning());
    ASSERT_EQ(open.camera.hrtcProgram()[0], 0x20000009u);

    // The board comes up from scratch, as after a power cycle.
    ASSERT_GE(sensor->reinit(SensorColorMode::Grey), 0);
    open.camera.startLog();
    io.DeviceArrived();
    EXPECT_THAT(outputs(), ElementsAre(0, 0, 1, 0));
    EXPECT_TRUE(open.camera.isHrtcRunning());
    EXPECT_EQ(open.camera.hrtcProgram()[0], 0x20000009u);
    EXPECT_EQ(open.camera.fpgaByte(0x2004), 0);  // the low threshold
    EXPECT_FALSE(open.camera.log(sim::isI2cWrite(LatchDevice::Data)).empty());
}

// The worker refreshes everything after an arrival while an application thread's settings load refreshes it too.
TEST_F(DigitalIo, RefreshesOnTwoThreadsAtOnceLeaveTheHardwareAsTheListSays) {
    set(lists, "DigitalOutputs", "On", 1);
    open.camera.setInput(0, true);
    refreshTwiceAtOnce(onMode);
    EXPECT_THAT(outputs(), ElementsAre(0, 1, 0, 0));
    EXPECT_FALSE(open.camera.isHrtcRunning());
    EXPECT_THAT(intsOf(find(lists, "DigitalInputs")), ElementsAre(1, 0));
}

// While a program runs, each refresh compiles it, sends it and starts it again: one refresh's compile must not
// change the words that the other is sending.
TEST_F(DigitalIo, RefreshesOnTwoThreadsAtOnceKeepTheRunningProgramWhole) {
    const CCompAccess controller = find(lists, "HardwareRealTimeController/HRTCtrl_0");
    const auto step = [&](int i, const std::string& entry, const std::string& value, int index = 0) {
        set(controller, "RTCtrProgram/Step" + std::to_string(i) + "/" + entry, value, index);
    };
    step(0, "OpCode", "SetDigout");
    step(0, "DigitalOutputs", "On", 0);
    step(0, "DigitalOutputs", "Off", 1);
    step(1, "OpCode", "WaitClocks");
    step(1, "Clocks_us", "1000");
    step(2, "OpCode", "TriggerSet");
    step(2, "FrameID", "9");
    step(3, "OpCode", "ExposeSet");
    step(4, "OpCode", "Jump");
    set(controller, "Mode", "Run");
    ASSERT_TRUE(open.camera.isHrtcRunning());
    // By hand: the operation in bits 27 to 31; outputs 0 and 1 take part (bits 8, 9), output 0 on (bit 0).
    std::vector<std::uint32_t> expected = {0x10000301u, 0x180003E8u, 0x20000009u, 0x48000000u, 0x40000000u};
    expected.resize(HRTCKestrel::kMaxProgramSize, 0u);

    for (int round = 0; round < 20; ++round) {
        refreshTwiceAtOnce(onUpload);
        ASSERT_EQ(open.camera.hrtcProgram(), expected) << "round " << round;
        ASSERT_TRUE(open.camera.isHrtcRunning()) << "round " << round;
    }
    EXPECT_EQ(text(controller, "Mode"), "Run");
}

}  // namespace
}  // namespace ox::test
