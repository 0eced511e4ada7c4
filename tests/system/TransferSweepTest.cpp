// Each USB transfer of an open and a first capture fails in turn: the module answers an error or delivers the right
// image, and the next open works as if nothing had happened.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/system/ModuleTesting.h"

namespace oxsphere::test {
namespace {

using ox::sim::Transfer;
using ox::sim::TransferKind;

struct Frame {
    int result = 0;
    std::vector<std::uint8_t> bytes;
};

bool isStrikable(const Transfer& transfer) {
    return transfer.kind != TransferKind::AbortPipe && transfer.kind != TransferKind::ResetPipe;
}

bool isLike(const Transfer& a, const Transfer& b) {
    return a.kind == b.kind && a.request == b.request && a.length == b.length;
}

// The positions to strike: every transfer, but of a run of like transfers only its first, middle and last.
std::vector<std::uint64_t> sample(const std::vector<Transfer>& transfers) {
    std::vector<std::uint64_t> chosen;
    for (std::size_t start = 0; start < transfers.size();) {
        std::size_t end = start + 1;
        while (end < transfers.size() && isLike(transfers[end], transfers[start])) {
            ++end;
        }
        for (const std::size_t position : {start, start + (end - start) / 2, end - 1}) {
            if (chosen.empty() || chosen.back() < position) {
                chosen.push_back(position);
            }
        }
        start = end;
    }
    return chosen;
}

// Opening takes a while, so the positions are shared out among several tests that run side by side.
constexpr std::size_t kShares = 4;

struct Sweep {
    std::uint16_t type;
    const char* serial;
    std::size_t share;
};

class TransferSweep : public ModuleTest, public ::testing::WithParamInterface<Sweep> {
protected:
    Frame capture(const Component& driverData) {
        Frame frame;
        frame.result = call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)});
        if (frame.result < 0) {
            return frame;
        }
        const int number = call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                                {ox::TaggedValue::ofInt(10000), ox::TaggedValue::ofInt(0)});
        if (number < 0) {
            frame.result = number;
            return frame;
        }
        const Component request = at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number));
        frame.result = static_cast<int>(at(request, "Result").readInt());
        if (frame.result == 0) {
            const auto* data = static_cast<const std::uint8_t*>(at(request, "Image/Data").readPointer());
            const auto size = static_cast<std::size_t>(at(request, "Image/Size").readInt());
            if (data != nullptr) {
                frame.bytes.assign(data, data + size);
            }
        }
        call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
        return frame;
    }

    // Opens, captures one frame and closes; the frame, or the code with which opening failed.
    Frame openAndCapture(const std::string& serial) {
        std::uint32_t handle = ox::kInvalidHandle;
        const int opened = module().init(device(serial).handle(), &handle);
        if (opened != 0) {
            return {opened, {}};
        }
        const Frame frame = capture(Component(handle));
        EXPECT_EQ(module().close(handle), 0);
        return frame;
    }

    void sweep(std::uint16_t type, const std::string& serial, std::size_t share) {
        ox::sim::Camera& camera = plug({.type = type, .serial = serial});
        ox::sim::Scene scene{.width = 37, .height = 29, .bits = 8};
        for (int i = 0; i < scene.width * scene.height; ++i) {
            scene.samples.push_back(static_cast<std::uint16_t>((i * 11) & 0xFF));
        }
        camera.setScene(scene);
        ASSERT_EQ(enumerate(), 1);
        const int threads = threadCount();

        camera.startLog();
        const Frame clean = openAndCapture(serial);
        camera.stopLog();
        ASSERT_EQ(clean.result, 0);
        ASSERT_FALSE(clean.bytes.empty());
        std::vector<Transfer> transfers = camera.log(isStrikable);
        const std::vector<std::uint64_t> positions = sample(transfers);
        ASSERT_GT(positions.size(), 10u);

        for (std::size_t n = share; n < positions.size(); n += kShares) {
            const std::uint64_t position = positions[n];
            camera.clearFaults();
            camera.inject({.kind = ox::sim::FaultKind::Fail, .after = position, .count = 1});
            const Frame struck = openAndCapture(serial);
            const std::string what = "transfer " + std::to_string(position) + ": " + describe(transfers[position]);
            if (struck.result == 0) {
                EXPECT_EQ(struck.bytes, clean.bytes) << what;
                continue;  // it came through: nothing is left to recover from
            }
            camera.clearFaults();
            ox::sim::settle();
            const Frame next = openAndCapture(serial);
            EXPECT_EQ(next.result, 0) << "after " << what;
            EXPECT_EQ(next.bytes, clean.bytes) << "after " << what;
            if (next.result != 0) {
                return;  // one mistake shows; the rest would repeat it
            }
        }
        EXPECT_EQ(threadCount(), threads);
    }
};

TEST_P(TransferSweep, AnyFailedTransferOfOpeningAndCapturingEndsInAnErrorOrTheRightImage) {
    sweep(GetParam().type, GetParam().serial, GetParam().share);
}

// A CMOS camera and a CCD camera.
INSTANTIATE_TEST_SUITE_P(Cameras, TransferSweep,
                         ::testing::Values(Sweep{0x40BC, "KS000301", 0}, Sweep{0x40BC, "KS000302", 1},
                                           Sweep{0x40BC, "KS000303", 2}, Sweep{0x40BC, "KS000304", 3},
                                           Sweep{0x0020, "KS000305", 0}, Sweep{0x0020, "KS000306", 1},
                                           Sweep{0x0020, "KS000307", 2}, Sweep{0x0020, "KS000308", 3}),
                         [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.serial); });

}  // namespace
}  // namespace oxsphere::test
