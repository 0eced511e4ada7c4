#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "driverbase/FuncObj.h"
#include "driverbase/ProcHead.h"
#include "tests/support/DebugCapture.h"

namespace ox {
namespace {

// A link that counts the data objects it makes.
class CountingLink : public CFuncObj {
public:
    struct Data : CFuncObjData {
        explicit Data(int serial) : serial(serial) {}
        int serial;
    };

    CountingLink() : CFuncObj(nullptr) {}

    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }
    int Prepare(CProcHead* request) override {
        ++prepared;
        return PreparePredecessor(request);
    }

    int created = 0;
    int prepared = 0;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<Data>(created++); }
};

class FailingLink : public CountingLink {
public:
    int Prepare(CProcHead*) override { return Result::InvalidInput; }
};

TEST(FuncObjData, AskingForANumberMakesAllNumbersBelowIt) {
    CountingLink link;
    auto* third = static_cast<CountingLink::Data*>(link.GetDataAt(3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(link.created, 4);
    EXPECT_EQ(third->serial, 3);
    EXPECT_EQ(link.GetDataAt(3), third);
    EXPECT_EQ(static_cast<CountingLink::Data*>(link.GetDataAt(0))->serial, 0);
    EXPECT_EQ(link.created, 4);
}

TEST(FuncObjData, TheLayoutRequestHasOneOfItsOwnAndLowerNumbersNone) {
    CountingLink link;
    CFuncObj::CFuncObjData* layout = link.GetDataAt(CProcHead::invalidID);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(link.GetDataAt(CProcHead::invalidID), layout);
    EXPECT_EQ(link.GetDataAt(-2), nullptr);
    EXPECT_EQ(link.created, 1);
}

TEST(FuncObjData, AnObjectStaysPutWhileAnotherThreadMakesMore) {
    CountingLink link;
    CFuncObj::CFuncObjData* first = link.GetDataAt(0);
    std::thread grower([&] {
        for (int i = 1; i < 2000; ++i) {
            link.GetDataAt(i);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(link.GetDataAt(0), first);
    }
    grower.join();
    EXPECT_EQ(link.created, 2000);
}

TEST(FuncObjLinks, SetNextLeavesTheOldSuccessorItsLinkBack) {
    CountingLink a, b, c;
    a.SetNext(&c);
    a.SetNext(&b);
    EXPECT_EQ(a.GetNext(), &b);
    EXPECT_EQ(b.GetPrev(), &a);
    EXPECT_EQ(c.GetPrev(), &a);
    a.SetNext(nullptr);
    EXPECT_EQ(a.GetNext(), nullptr);
    EXPECT_EQ(b.GetPrev(), &a);
}

TEST(FuncObjLinks, PrepareRunsFromTheTailToTheHeadAndStopsAtARefusal) {
    CountingLink head, middle, tail;
    head.SetNext(&middle);
    middle.SetNext(&tail);
    EXPECT_EQ(tail.Prepare(nullptr), 0);
    EXPECT_EQ(head.prepared, 1);
    EXPECT_EQ(middle.prepared, 1);

    FailingLink refusing;
    refusing.SetNext(&middle);
    EXPECT_EQ(tail.Prepare(nullptr), Result::InvalidInput);
    EXPECT_EQ(head.prepared, 1);
}

TEST(FuncObjLinks, TheEndsOfTheChainAnswerZero) {
    CountingLink head, tail;
    head.SetNext(&tail);
    EXPECT_EQ(head.PreparePredecessor(nullptr), 0);
    EXPECT_EQ(tail.ExecuteSuccessor(nullptr), 0);
    EXPECT_EQ(head.PrepareSettingLayout(nullptr), 0);
}

TEST(FuncObjFormats, DestinationValuesNameBufferFormats) {
    const struct {
        int destination;
        TImageBufferPixelFormat format;
    } kCases[] = {
        {0, ibpfAuto},
        {1, ibpfRaw},
        {2, ibpfMono8},
        {3, ibpfRGBx888Packed},
        {9, ibpfMono16},
        {10, ibpfRGB888Packed},
        {13, ibpfYUV422Planar},
        {17, ibpfRGB161616Packed},
        {18, ibpfYUV422_UYVYPacked},
        {19, ibpfMono12Packed_V2},
        {20, ibpfYUV422_10Packed},
        {28, ibpfMono12Packed_V1},
    };
    for (const auto& each : kCases) {
        EXPECT_EQ(CFuncObj::ToBufferFormat(each.destination), each.format) << each.destination;
    }
}

TEST(FuncObjFormats, UnlistedDestinationValuesAreRefused) {
    for (int destination : {11, 12, -1, 29}) {
        EXPECT_THROW(CFuncObj::ToBufferFormat(destination), EInternalError) << destination;
    }
    test::DebugCapture debug;
    try {
        CFuncObj::ToBufferFormat(11);
    } catch (const EInternalError& e) {
        EXPECT_EQ(e.getErrorString(), "Invalid input format detected in function ox::CFuncObj::ToBufferFormat(11).\n");
    }
    EXPECT_TRUE(debug.contains("Assertion failed: Unhandled pixel format detected")) << debug.text();
}

}  // namespace
}  // namespace ox
