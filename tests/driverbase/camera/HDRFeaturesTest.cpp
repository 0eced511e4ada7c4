/*
 * Checks which HDR features a camera registers and when they are visible. RegisterHDRFeatures
 * takes the index in the camera list, the number of knee points, the number of fixed modes and the
 * options. After that, writing the enable switch, the mode or the count is enough to update what
 * is shown, without a separate handler call.
 */
#include <gtest/gtest.h>

#include "TestCamera.h"
#include "driverbase/CameraDeviceFuncObj.h"
#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

constexpr std::uint16_t kHDRIndex = 7;

class HDRFeatures : public testing::Test, public DriverFixture {
protected:
    // Registration is given only an index, so the camera must know its list before any test
    // registers features.
    HDRFeatures() { camera.SetCameraList(list); }

    CCompAccess hdr() const { return list.child(kHDRIndex); }
    CCompAccess entry(HDRControlEntry index) const { return hdr().child(index); }
    CCompAccess kneePoint(int i) const { return entry(HDRControlEntry::HDRKneePoints).child(i); }

    ScratchList list;
    TestCamera camera{&driver};
};

TEST_F(HDRFeatures, WithoutKneePointsTheCountIsFixedAtZero) {
    camera.RegisterHDRFeatures(kHDRIndex, 0, 3, 0);
    const CCompAccess count = entry(HDRControlEntry::HDRKneePointCount);
    // The mask leaves only the bits that belong to Normal, and of those ReadOnly must be the
    // single one set. With minimum and maximum both 0, no other count is possible.
    EXPECT_EQ(count.flags() & CompFlag::Normal, static_cast<std::uint32_t>(CompFlag::ReadOnly));
    EXPECT_EQ(count.propReadI(), 0);
    EXPECT_EQ(count.propMinI(), 0);
    EXPECT_EQ(count.propMaxI(), 0);
    EXPECT_FALSE(entry(HDRControlEntry::HDRKneePoints).compIsValid());

    TranslationDict modes;
    entry(HDRControlEntry::HDRMode).propGetTranslationDict(modes);
    // Three fixed modes are numbered from 0. "User" is missing because the options are 0.
    EXPECT_EQ(modes, (TranslationDict{{"Fixed0", 0}, {"Fixed1", 1}, {"Fixed2", 2}}));
    EXPECT_EQ(entry(HDRControlEntry::HDREnable).level(), Level::Expert);
}

TEST_F(HDRFeatures, TheUserModeShowsTheKneePointsInUse) {
    camera.RegisterHDRFeatures(kHDRIndex, 2, 1, kHDROptionUserMode);
    EXPECT_EQ(kneePoint(1).name(), "HDRKneePoint-1");
    EXPECT_EQ(kneePoint(1).child(HDRKneePointEntry::HDRControlVoltage_mV).level(), Level::Expert);

    entry(HDRControlEntry::HDREnable).propWriteI(1);
    entry(HDRControlEntry::HDRMode).propWriteS("User");
    EXPECT_FALSE(entry(HDRControlEntry::HDRKneePointCount).isHidden());
    EXPECT_FALSE(entry(HDRControlEntry::HDRKneePoints).isHidden());
    EXPECT_FALSE(kneePoint(0).isHidden());
    EXPECT_FALSE(kneePoint(0).child(HDRKneePointEntry::HDRExposure_ppm).isHidden());
    // The count starts at 1, so the second of the two registered points is unused. Its entries are
    // hidden along with it, not just the list that holds them.
    EXPECT_TRUE(kneePoint(1).isHidden());
    EXPECT_TRUE(kneePoint(1).child(HDRKneePointEntry::HDRExposure_ppm).isHidden());

    entry(HDRControlEntry::HDRKneePointCount).propWriteI(2);
    EXPECT_FALSE(kneePoint(1).isHidden());

    // A fixed mode leaves nothing to adjust, so the count and even the points in use disappear.
    entry(HDRControlEntry::HDRMode).propWriteS("Fixed0");
    EXPECT_TRUE(entry(HDRControlEntry::HDRKneePointCount).isHidden());
    EXPECT_TRUE(kneePoint(0).isHidden());

    entry(HDRControlEntry::HDREnable).propWriteI(0);
    // Switching HDR off hides the mode selector too, which stayed visible when only the mode
    // changed.
    EXPECT_TRUE(entry(HDRControlEntry::HDRMode).isHidden());
    EXPECT_TRUE(entry(HDRControlEntry::HDRKneePoints).isHidden());
}

}  // namespace
}  // namespace ox::test
