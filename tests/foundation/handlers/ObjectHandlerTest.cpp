#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LogMsgWriter.h"
#include "foundation/ObjectHandler.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Camera {
public:
    Camera() { m_log.setLevelMask(LogMsgWriter::levelBit(LogMsgWriter::llError)); }

    LogMsgWriter& GetLogWriter() { return m_log; }

    int Send() {
        ++calls;
        return 5;
    }
    int MoveRelative(std::uint8_t direction) {
        directions.push_back(direction);
        return 0;
    }
    int OnChanged(CCompAccess changed) {
        changes.push_back(changed.hObj());
        return 0;
    }
    int FailAsTheModuleDoes() { throw EDeviceNotOpen(); }
    int FailOtherwise() { throw std::runtime_error("vector too long"); }

    int calls = 0;
    std::vector<int> directions;
    std::vector<CompHandle> changes;

private:
    LogMsgWriter m_log{"HandlerTest", "none.oxd"};
};

std::intptr_t callSend(const std::vector<TaggedValue>& userValues) {
    return MemberFunctionHandler<Camera, &Camera::Send>::stub(kInvalidHandle, kInvalidHandle, userValues.data(),
                                                              userValues.size(), nullptr, 0);
}

TEST(ObjectHandler, CallsNothingWithoutAnObject) {
    Camera camera;
    EXPECT_EQ(callSend({}), Result::InvalidObject);
    EXPECT_EQ(callSend({TaggedValue::ofInt(1)}), Result::InvalidObject);
    EXPECT_EQ(callSend({TaggedValue::ofPointer(nullptr)}), Result::InvalidObject);
    EXPECT_EQ(camera.calls, 0);
    EXPECT_EQ(callSend({TaggedValue::ofPointer(&camera)}), 5);
    EXPECT_EQ(camera.calls, 1);
}

TEST(ObjectHandler, AnExceptionIsLoggedAndAnswered) {
    Camera camera;
    ScratchList root;
    const CCompAccess module = root.addMethod(0, "Fail@i", handler<&Camera::FailAsTheModuleDoes>(&camera));
    const CCompAccess other = root.addMethod(1, "FailOtherwise@i", handler<&Camera::FailOtherwise>(&camera));
    DebugCapture output;
    EXPECT_EQ(call(module), Result::InternalError);
    const std::string line = output.take();
    EXPECT_THAT(line, HasSubstr("ox::ObjectHandlerCall: Exception: Device not open(-5003)\n"));
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_EQ(call(other), Result::InternalError);
    EXPECT_THAT(output.take(), HasSubstr("ox::ObjectHandlerCall: Unexpected exception: vector too long\n"));
}

TEST(ObjectHandler, ConstantsGoInFrontOfTheParameters) {
    Camera camera;
    ScratchList root;
    const CCompAccess nearer = root.addMethod(0, "MotorFocusNear@i", handler<&Camera::MoveRelative, 1>(&camera));
    const CCompAccess farther = root.addMethod(1, "MotorFocusFar@i", handler<&Camera::MoveRelative, 0>(&camera));
    EXPECT_EQ(call(nearer), 0);
    EXPECT_EQ(call(farther), 0);
    EXPECT_THAT(camera.directions, ElementsAre(1, 0));
}

TEST(ObjectHandler, AChangeHandlerLearnsWhatChanged) {
    Camera camera;
    ScratchList root;
    const CCompAccess changed = root.addMethod(0, "Changed@ii", handler<&Camera::OnChanged>(&camera));
    const CCompAccess gain = root.addInt(1, "Gain").onChange(changed);
    gain.propWriteI(3);
    EXPECT_THAT(camera.changes, ElementsAre(gain.hObj()));
}

}  // namespace
}  // namespace ox::test
