/*
 * Offers a gain and an offset for each channel plus a master offset, and hands them to the
 * request's filter. Prepare switches the filter, lets the predecessor settle the pixel format and
 * only then passes on the gains, the offsets and that format. Prepare and the change handler walk
 * the channel lists with the same helper, so the position in the list decides which channel a
 * value belongs to. The handler changes visibility and no values.
 */
#include "imageproc/stages/ImageProcFuncGainOffsetKnee.h"

#include <string>

#include "driverbase/ProcHead.h"

namespace ox {

namespace {

constexpr Level kLevel = Level::Advanced;

// Each channel list inside "GainOffsetKneeChannels", from the first.
template <class Visit>
void forEachChannel(CCompAccess channels, const Visit& visit) {
    // compGetParam13 leads from one list to its next sibling; the walk ends at the first invalid
    // one, so an empty parent visits nothing.
    for (CCompAccess channel = channels.compFirstChild(); channel.compIsValid(); channel = channel.compGetParam13()) {
        visit(channel);
    }
}

}  // namespace

CImageProcFuncGainOffsetKnee::CImageProcFuncGainOffsetKnee(CDriver* driver) : FilterStage(driver) {
    const CCompAccess changed =
        RegisterHandler("GainOffsetKneePropHandler@ii", handler<&CImageProcFuncGainOffsetKnee::PropertyChanged>(this));
    const ListBuilder list = GetImageProcessingList()
                                 .addList(ImageProcessingEntry::GainOffsetKnee, "GainOffsetKnee")
                                 .level(kLevel)
                                 .doc(
                                     "Features of this filter will allow to apply different gains, offsets and knee "
                                     "points to all channels of an image");
    // The switch is the one feature here with a change handler, as the visibility of the others
    // depends on nothing else.
    list.addInt(GainOffsetKneeEntry::Enable, "GainOffsetKneeEnable")
        .level(kLevel)
        .dict(kOnOff)
        .value(0)
        .doc("Enables the filter")
        .onChange(changed);
    list.addDouble(GainOffsetKneeEntry::MasterOffset_pc, "GainOffsetKneeMasterOffset_pc")
        .level(kLevel)
        .format("%.2f %%")
        .range(-100.0, 100.0, 0.05)
        .value(0.0)
        .doc("Defines the master offset(in percent) of this filter");
    const ListBuilder channels =
        list.addList(GainOffsetKneeEntry::Channels, "GainOffsetKneeChannels", CompFlag::Normal).level(kLevel);
    // The lists are added in ascending order, which Prepare relies on when it takes the n-th list
    // it meets as channel n.
    for (int n = 0; n < CFltBase::CHANNEL_COUNT; ++n) {
        const std::string description = GetChannelListDescription(n, true);
        const ListBuilder channel = channels.addList(n, "Channel-" + std::to_string(n), CompFlag::Normal)
                                        .level(kLevel)
                                        .doc(description)
                                        .description(description);
        channel.addDouble(GainOffsetKneeChannelEntry::Gain, "Gain")
            .level(kLevel)
            .format("%.4f")
            .range(0.0, 10.0, 0.0625)
            .value(1.0);
        channel.addDouble(GainOffsetKneeChannelEntry::Offset_pc, "Offset_pc")
            .level(kLevel)
            .format("%.2f %%")
            .range(-100.0, 100.0, 0.05)
            .value(0.0);
    }
    list.addInt(GainOffsetKneeEntry::KneePointX, "!KneePointX").level(kLevel).value(0);
    list.addInt(GainOffsetKneeEntry::KneePointY, "!KneePointY").level(kLevel).value(0);
}

int CImageProcFuncGainOffsetKnee::PropertyChanged(CCompAccess changed) {
    return HandlePropertyChange("ox::CImageProcFuncGainOffsetKnee::PropertyChanged", [&] {
        const bool hidden = changed[GainOffsetKneeEntry::Enable].propReadI() == 0;
        for (const GainOffsetKneeEntry entry : {GainOffsetKneeEntry::MasterOffset_pc, GainOffsetKneeEntry::KneePointX,
                                                GainOffsetKneeEntry::KneePointY, GainOffsetKneeEntry::Channels}) {
            changed[entry].setHidden(hidden);
        }
        // The flag is also set on each channel list and on the entries inside it, not just on the
        // parent list, so that they agree at each level.
        forEachChannel(changed[GainOffsetKneeEntry::Channels], [hidden](CCompAccess channel) {
            channel.setHidden(hidden);
            for (const CCompAccess& entry : channel.children()) {
                entry.setHidden(hidden);
            }
        });
    });
}

int CImageProcFuncGainOffsetKnee::Prepare(CProcHead* request) {
    CFltGainOffsetKnee& filter = GetFilter(request);
    const CCompAccess settings = GetSettings(request, ImageProcessingEntry::GainOffsetKnee);
    const bool enabled = settings[GainOffsetKneeEntry::Enable].propReadI() == 1;
    // Switched before the predecessor is prepared, so a failure there returns with the new switch
    // but with the gains and offsets of an earlier request.
    EnableFilter(request, filter, enabled);
    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    if (enabled) {
        // Neutral start values: a channel without a list keeps a gain of 1 and an offset of 0.
        CFltGainOffsetKnee::ChannelGains gains{1.0, 1.0, 1.0, 1.0};
        std::array<double, 4> offsets{};
        std::size_t n = 0;
        forEachChannel(settings[GainOffsetKneeEntry::Channels], [&](CCompAccess channel) {
            // Keeps the writes inside the four-element arrays; a fifth list would still be visited
            // and counted, but not read.
            if (n < gains.size()) {
                const CCompAccess first = channel.compFirstChild();
                gains[n] = first[GainOffsetKneeChannelEntry::Gain].propReadF();
                offsets[n] = first[GainOffsetKneeChannelEntry::Offset_pc].propReadF();
            }
            ++n;
        });
        filter.SetGains(gains);
        // Master and channel offsets are handed over in percent, just as the settings hold them;
        // nothing is scaled to pixel values here.
        filter.SetOffsets(settings[GainOffsetKneeEntry::MasterOffset_pc].propReadF(), offsets);
        // Has to follow PreparePredecessor, because the stages in front may change the format in
        // the message.
        filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
    }
    return Result::Ok;
}

}  // namespace ox
