#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ChainDoubles.h"
#include "driverbase/BufferFunc.h"
#include "driverbase/FuncObjChain.h"
#include "foundation/LogMsgWriter.h"
#include "tests/support/DebugCapture.h"

namespace ox {
namespace {

using test::PassingDevice;
using test::PassingStage;

// Ids of the links, read from the head along the successors; the tail is Buffer.
std::vector<StageId> forward(const FuncObjChain& chain) {
    std::vector<StageId> ids;
    for (const CFuncObj* link = chain.head(); link != nullptr; link = link->GetNext()) {
        if (link == chain.head()) {
            ids.push_back(StageId::Device);
        } else if (const auto* stage = dynamic_cast<const PassingStage*>(link)) {
            ids.push_back(stage->id);
        } else {
            ids.push_back(dynamic_cast<const CBufferFunc*>(link) != nullptr ? StageId::Buffer : StageId{-1});
        }
    }
    return ids;
}

std::vector<StageId> backward(const FuncObjChain& chain) {
    std::vector<StageId> ids;
    for (const CFuncObj* link = chain.tail(); link != nullptr; link = link->GetPrev()) {
        const auto* stage = dynamic_cast<const PassingStage*>(link);
        ids.insert(ids.begin(), stage != nullptr       ? stage->id
                                : link == chain.head() ? StageId::Device
                                                       : StageId::Buffer);
    }
    return ids;
}

StageFactory stagesExcept(std::set<StageId> missing = {}) {
    return [missing](StageId id, CDriver*) -> std::unique_ptr<CFuncObj> {
        if (missing.contains(id)) {
            return nullptr;
        }
        return std::make_unique<PassingStage>(id);
    };
}

class ChainTest : public testing::Test {
protected:
    ChainTest() { log.setLevelMask(~0u); }

    test::DebugCapture output;
    LogMsgWriter log{nullptr, nullptr};
    FuncObjChain chain{&log};
};

TEST_F(ChainTest, AllStagesStandInTheOrderOfTheImage) {
    chain.build(std::make_unique<PassingDevice>(), stagesExcept());
    const std::vector<StageId> expected = {
        StageId::Device,          StageId::DefectivePixels,
        StageId::DarkCurrent,     StageId::FlatField,
        StageId::GainOffsetKnee,  StageId::Mirror,
        StageId::BayerConversion, StageId::ColorTwist,
        StageId::Gamma,           StageId::LUT,
        StageId::SoftScaler,      StageId::ChannelSplit,
        StageId::Watermark,       StageId::Rotation,
        StageId::FormatConvert,   StageId::Buffer,
    };
    EXPECT_EQ(forward(chain), expected);
    EXPECT_EQ(backward(chain), expected);
    EXPECT_EQ(chain.byId().size(), 16u);
    EXPECT_EQ(chain.head()->GetPrev(), nullptr);
    EXPECT_NE(dynamic_cast<CBufferFunc*>(chain.tail()), nullptr);
    EXPECT_EQ(chain.tail()->GetNext(), nullptr);
    EXPECT_FALSE(output.contains("corrupted"));
}

TEST_F(ChainTest, StagesThatAreNotMadeAreLeftOutAndTheirFollowersMoveUp) {
    chain.build(std::make_unique<PassingDevice>(),
                stagesExcept({StageId::BayerConversion, StageId::SoftScaler, StageId::Gamma}));
    const std::vector<StageId> expected = {
        StageId::Device,         StageId::DefectivePixels, StageId::DarkCurrent, StageId::FlatField,
        StageId::GainOffsetKnee, StageId::Mirror,          StageId::ColorTwist,  StageId::LUT,
        StageId::ChannelSplit,   StageId::Watermark,       StageId::Rotation,    StageId::FormatConvert,
        StageId::Buffer,
    };
    EXPECT_EQ(forward(chain), expected);
    EXPECT_EQ(backward(chain), expected);
    EXPECT_EQ(chain.byId().size(), expected.size());
}

TEST_F(ChainTest, WithoutDeviceNothingIsBuilt) {
    chain.build(nullptr, stagesExcept());
    EXPECT_EQ(chain.head(), nullptr);
    EXPECT_EQ(chain.tail(), nullptr);
    EXPECT_TRUE(output.contains("Invalid m_pDeviceFuncObject pointer detected!"));
}

TEST_F(ChainTest, RefusedInsertionsLeaveTheChainAsItWas) {
    chain.build(std::make_unique<PassingDevice>(), stagesExcept({StageId::Rotation}));
    const std::vector<StageId> before = forward(chain);

    chain.InsertCustomFuncObject({nullptr, StageId::Mirror, StageId::Rotation});
    EXPECT_TRUE(output.contains("Invalid custom filter pointer detected!"));

    chain.InsertCustomFuncObject({std::make_unique<PassingStage>(StageId::Rotation), StageId{42}, StageId::Rotation});
    EXPECT_TRUE(output.contains("Invalid insertion position(42) for custom filter detected!"));

    // The map keeps the link that has the id, and the chain never points at one that nobody owns.
    chain.InsertCustomFuncObject({std::make_unique<PassingStage>(StageId::LUT), StageId::Mirror, StageId::Gamma});
    EXPECT_TRUE(output.contains("Id(8) of custom filter is in use already!"));

    EXPECT_EQ(forward(chain), before);
    EXPECT_EQ(backward(chain), before);
    EXPECT_EQ(chain.byId().size(), before.size());
}

TEST_F(ChainTest, AnInsertionGoesDirectlyBehindItsAnchorAndTheTailFollows) {
    chain.build(std::make_unique<PassingDevice>(), stagesExcept({StageId::Rotation}));
    CFuncObj* buffer = chain.tail();
    chain.InsertCustomFuncObject(
        {std::make_unique<PassingStage>(StageId::Rotation), StageId::Buffer, StageId::Rotation});
    EXPECT_EQ(buffer->GetNext(), chain.tail());
    EXPECT_EQ(forward(chain).back(), StageId::Rotation);
    EXPECT_FALSE(output.contains("corrupted"));
}

TEST_F(ChainTest, LinksAreAskedInTheOrderOfTheirIds) {
    struct Recording : PassingStage {
        Recording(StageId id, std::vector<StageId>& order) : PassingStage(id), order(order) {}
        void ReloadData() override { order.push_back(id); }
        std::vector<StageId>& order;
    };
    std::vector<StageId> order;
    chain.build(std::make_unique<PassingDevice>(), [&](StageId id, CDriver*) -> std::unique_ptr<CFuncObj> {
        return std::make_unique<Recording>(id, order);
    });
    chain.ReloadFuncObjectData();
    std::vector<StageId> expected;
    for (int id = 1; id <= 14; ++id) {
        expected.push_back(StageId{id});
    }
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace ox
