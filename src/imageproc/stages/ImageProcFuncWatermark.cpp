/*
 * Offers the features of a cross-hair watermark and passes them to the request's filter. The
 * constructor creates the feature list, and PropertyChanged hides the entries that the current
 * switch and modes do not use. Prepare reads the same entries from the request's setting, prepares
 * the stages in front and only then configures the filter. Hiding affects what is shown, not what
 * counts: Prepare decides by the switch and the modes alone.
 */
#include "imageproc/stages/ImageProcFuncWatermark.h"

#include <vector>

#include "driverbase/ProcHead.h"

namespace ox {

namespace {

// The largest 32-bit signed value. The position range is therefore not tied to any image size, and
// Prepare passes the position on unchecked against the image.
constexpr int kLargest = 2147483647;
constexpr DictEntry kLayouts[] = {{"Cross-hair", WatermarkLayout::CrossHair}};
constexpr DictEntry kPositions[] = {{"Centered", WatermarkPosition::Centered}, {"User", WatermarkPosition::User}};
constexpr DictEntry kColors[] = {
    {"Standard", WatermarkColor::Standard}, {"Inverted", WatermarkColor::Inverted}, {"User", WatermarkColor::User}};
constexpr DictEntry kThicknesses[] = {{"Standard", WatermarkThickness::Standard}, {"User", WatermarkThickness::User}};

}  // namespace

CImageProcFuncWatermark::CImageProcFuncWatermark(CDriver* driver) : FilterStage(driver) {
    // Attached to the switch and to the position, colour and thickness modes, the four features
    // that decide what is visible. The others, such as the layout, change nothing there and need
    // no handler.
    const CCompAccess changed =
        RegisterHandler("WatermarkPropHandler@ii", handler<&CImageProcFuncWatermark::PropertyChanged>(this));
    const ListBuilder list = GetImageProcessingList()
                                 .addList(ImageProcessingEntry::WatermarkGenerator, "WatermarkGenerator")
                                 .doc("Features of this filter will allow to add a watermark to an image");
    list.addInt(WatermarkEntry::Enable, "WatermarkEnable")
        .format("")
        .dict(kOnOff)
        .value(0)
        .doc("Enables the filter")
        .onChange(changed);
    list.addInt(WatermarkEntry::Layout, "WatermarkLayout")
        .format("")
        .dict(kLayouts)
        .value(WatermarkLayout::CrossHair)
        .doc("Allows the selection of the layout for the watermark to be added to the image");
    list.addInt(WatermarkEntry::PositionMode, "WatermarkPositionMode")
        .format("")
        .dict(kPositions)
        .value(WatermarkPosition::Centered)
        .doc("Allows the selection of the position for the watermark to be added to the image")
        .onChange(changed);
    list.addInt(WatermarkEntry::PositionUserX, "WatermarkPositionUserX")
        .format("")
        .range(0, kLargest)
        .value(0)
        .doc("When 'WatermarkPositionMode' is set to 'User' this allows to define the X-position of the watermark");
    list.addInt(WatermarkEntry::PositionUserY, "WatermarkPositionUserY")
        .format("")
        .range(0, kLargest)
        .value(0)
        .doc("When 'WatermarkPositionMode' is set to 'User' this allows to define the Y-position of the watermark");
    list.addInt(WatermarkEntry::ColorMode, "WatermarkColorMode")
        .format("")
        .dict(kColors)
        .value(WatermarkColor::Standard)
        .doc(
            "This property allows to define how the watermark is generated. 'Standard' will add 25% of the current "
            "pixel formats value range to each pixel belonging to the watermark(this can result in clipping "
            "effects), 'Inverted' will invert all pixels in the image belonging to the watermark and 'User' will "
            "replace all pixels by a user defined value")
        .onChange(changed);
    // An array of four values, one per channel, each from 0 to 65535. Prepare goes by the
    // property's own value count, so a different count here needs no change there.
    list.addInt(WatermarkEntry::ColorUser, "WatermarkColorUser", CompFlag::Normal | CompFlag::Array)
        .count(4)
        .format("0x%04x")
        .range(0, 65535)
        .value(0)
        .doc(
            "This property allows to define a custom intensity per channel for the watermark. Values larger then the "
            "max. value of the corresponding channel will get truncated");
    list.addInt(WatermarkEntry::ThicknessMode, "WatermarkThicknessMode")
        .format("")
        .dict(kThicknesses)
        .value(WatermarkThickness::Standard)
        .doc("Allows the selection of the thickness for the watermark to be added to the image")
        .onChange(changed);
    // The range starts at 1, which is also the thickness that Prepare uses in Standard mode.
    list.addInt(WatermarkEntry::ThicknessUser, "WatermarkThicknessUser")
        .format("")
        .range(1, 500)
        .value(1)
        .doc("When 'WatermarkThicknessMode' is set to 'User' this allows to define the thickness of the watermark");
    list.levelForAll(Level::Advanced);
}

int CImageProcFuncWatermark::Prepare(CProcHead* request) {
    CFltWatermark& filter = GetFilter(request);
    const CCompAccess settings = GetSettings(request, ImageProcessingEntry::WatermarkGenerator);
    const bool enabled = settings[WatermarkEntry::Enable].propReadI() == 1;
    // The switch is passed on even when it is off, so that a filter reused for this request number
    // does not keep drawing.
    EnableFilter(request, filter, enabled);
    const int result = PreparePredecessor(request);
    // A failure in front is returned unchanged. A disabled watermark stops here too, and the
    // filter's remaining values stay as they were.
    if (result != Result::Ok || !enabled) {
        return result;
    }
    // Taken only now, because the stages in front have had their turn at the prepare message.
    filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
    filter.SetLayout(settings[WatermarkEntry::Layout].propReadI());
    filter.SetPositionMode(settings[WatermarkEntry::PositionMode].propReadI());
    // Handed over in both position modes; the mode set just above goes with it.
    filter.SetUserPosition(settings[WatermarkEntry::PositionUserX].propReadI(),
                           settings[WatermarkEntry::PositionUserY].propReadI());
    const int colorMode = settings[WatermarkEntry::ColorMode].propReadI();
    filter.SetColorMode(colorMode);
    // The channel values are replaced only in User mode. In the other colour modes the filter
    // keeps the ones it had.
    if (colorMode == static_cast<int>(WatermarkColor::User)) {
        const CCompAccess colour = settings[WatermarkEntry::ColorUser];
        std::vector<int> values;
        for (int i = 0, count = colour.valCount(); i < count; ++i) {
            values.push_back(colour.propReadI(i));
        }
        filter.SetChannelValues(values);
    }
    const int thicknessMode = settings[WatermarkEntry::ThicknessMode].propReadI();
    filter.SetThicknessMode(thicknessMode);
    // Written in both modes, so no user thickness from an earlier request lingers. With a user
    // value of 20 the filter gets 20 in User mode and 1 in Standard mode.
    filter.SetThickness(thicknessMode == static_cast<int>(WatermarkThickness::User)
                            ? settings[WatermarkEntry::ThicknessUser].propReadI()
                            : 1);
    return Result::Ok;
}

// Whichever of the four features triggered the call, indexing it reaches its neighbours in the
// list. The handler therefore works out the whole visibility afresh and does not need to know what
// changed.
int CImageProcFuncWatermark::PropertyChanged(CCompAccess changed) {
    return HandlePropertyChange("ox::CImageProcFuncWatermark::PropertyChanged", [&] {
        const bool enabled = changed[WatermarkEntry::Enable].propReadI() != 0;
        const auto is = [&](WatermarkEntry entry, int value) { return changed[entry].propReadI() == value; };
        // The layout and the modes depend on the switch alone, whereas the user values below also
        // need their mode to be User.
        for (const auto entry : {WatermarkEntry::Layout, WatermarkEntry::PositionMode, WatermarkEntry::ColorMode,
                                 WatermarkEntry::ThicknessMode}) {
            changed[entry].setHidden(!enabled);
        }
        const bool userPosition = is(WatermarkEntry::PositionMode, static_cast<int>(WatermarkPosition::User));
        // With the watermark on and the position Centered, X and Y are hidden; choosing User shows
        // both, and switching the watermark off hides them again.
        changed[WatermarkEntry::PositionUserX].setHidden(!enabled || !userPosition);
        changed[WatermarkEntry::PositionUserY].setHidden(!enabled || !userPosition);
        // The colour and the thickness follow the same rule, each with its own mode, so a user
        // colour can be visible while the user thickness is not.
        changed[WatermarkEntry::ColorUser].setHidden(
            !enabled || !is(WatermarkEntry::ColorMode, static_cast<int>(WatermarkColor::User)));
        changed[WatermarkEntry::ThicknessUser].setHidden(
            !enabled || !is(WatermarkEntry::ThicknessMode, static_cast<int>(WatermarkThickness::User)));
    });
}

}  // namespace ox
