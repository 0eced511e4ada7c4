/*
 * Flips the image with one mode for all channels or with one for each channel. The constructor
 * builds the features, Prepare turns their settings into a mode per channel and sets up the
 * request's filter, and Execute runs that filter before it hands the request on. The filters share
 * one scratch image that the stage owns, so a lock lets them run one at a time. A change handler
 * keeps the visible features in step with the operation mode.
 */
#include "imageproc/stages/ImageProcFuncMirror.h"

#include <tuple>

#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

// The mode is a bit mask, so TopDown and LeftRight can be set together to flip both ways, while 0
// means no flip.
constexpr std::uint32_t kModeFlags = CompFlag::Normal | CompFlag::BitMask;
constexpr DictEntry kMirrorModes[] = {{"Off", 0},
                                      {"TopDown", static_cast<int>(MirrorMode::TopDown)},
                                      {"LeftRight", static_cast<int>(MirrorMode::LeftRight)}};
constexpr DictEntry kOperationModes[] = {{"Global", MirrorOperationMode::Global},
                                         {"ChannelBased", MirrorOperationMode::ChannelBased}};

// The deprecated, the global and the per-channel modes all come from here, so they offer the same
// choices and start at Off.
IntBuilder addMode(const ListBuilder& list, EntryIndex index, const std::string& name, std::uint32_t flags) {
    return list.addInt(index, name, flags).format("").dict(kMirrorModes).value(0);
}

}  // namespace

CImageProcFuncMirror::CImageProcFuncMirror(CDriver* driver) : CImageProcFunc(driver) {
    const ListBuilder processing = GetImageProcessingList();
    // Hidden from users, yet Prepare still reads it as a fallback, so settings that use it keep
    // working.
    addMode(processing, ImageProcessingEntry::MirrorMode, "MirrorMode", kModeFlags | CompFlag::Hidden)
        .doc("This feature has been declared deprecated. Use the features grouped under the list 'Mirror' instead");
    const CCompAccess changed = RegisterHandler("MirrorOperationModeHandler@ii",
                                                handler<&CImageProcFuncMirror::MirrorOperationModeChanged>(this));

    const ListBuilder mirror =
        processing.addList(ImageProcessingEntry::Mirror, "Mirror")
            .doc("Features of this filter will allow to flip channels of an image vertically and/or horizontally");
    mirror.addInt(MirrorEntry::MirrorOperationMode, "MirrorOperationMode")
        .dict(kOperationModes)
        .value(MirrorOperationMode::Global)
        .doc(
            "When set to global, 'MirrorModeGlobal' will be applied to ALL channels of the image, when set to "
            "'ChannelBased' each channel of the image get have a different mirror mode.")
        .onChange(changed);
    addMode(mirror, MirrorEntry::MirrorModeGlobal, "MirrorModeGlobal", kModeFlags)
        .doc("Defines the global mirror mode to be applied to all channels of the image");
    const ListBuilder channels = mirror.addList(MirrorEntry::MirrorChannels, "MirrorChannels", CompFlag::Normal)
                                     .doc("Contains features that can be configured per channel of the input image");
    // The bound is the size of the filter's mode array, and Prepare walks the same range. The list
    // index has to equal the channel number, and the mode has to stay entry 0 of its list, because
    // Prepare finds it by these positions.
    for (int channel = 0; channel < static_cast<int>(std::tuple_size_v<CFltMirror::ChannelModes>); ++channel) {
        const std::string text = GetChannelListDescription(channel, false);
        const ListBuilder list =
            channels
                .addList(static_cast<std::uint16_t>(channel), "Channel-" + std::to_string(channel), CompFlag::Normal)
                .doc(text)
                .description(text);
        addMode(list, 0, "MirrorMode", kModeFlags)
            .doc("Defines the mirror mode to be applied to this channel of the image");
    }
    // The operation mode starts at Global.
    MirrorOperationModeChanged(mirror.child(MirrorEntry::MirrorOperationMode));
}

// The stage keeps ownership of the scratch image; the data only receives its address for the
// filter.
std::unique_ptr<CFuncObj::CFuncObjData> CImageProcFuncMirror::CreateData() {
    return std::make_unique<CData>(&m_channelImage);
}

int CImageProcFuncMirror::Prepare(CProcHead* request) {
    CData& data = GetData<CData>(request);
    const CCompAccess first = request->GetImageProcessingFirstEntry();
    const CCompAccess mirror = first[ImageProcessingEntry::Mirror].compFirstChild();
    CFltMirror::ChannelModes modes{};
    bool enabled = false;
    switch (mirror[MirrorEntry::MirrorOperationMode].propReadI<MirrorOperationMode>()) {
        case MirrorOperationMode::Global:
            // A global mode of 0 leaves the filter off at this point, which gives the deprecated
            // mode below its chance.
            if (const auto global = mirror[MirrorEntry::MirrorModeGlobal].propReadI<std::uint32_t>(); global != 0) {
                enabled = true;
                modes.fill(global);
            }
            break;
        case MirrorOperationMode::ChannelBased: {
            const CCompAccess channels = mirror[MirrorEntry::MirrorChannels].compFirstChild();
            for (std::size_t channel = 0; channel < modes.size(); ++channel) {
                modes[channel] =
                    channels[static_cast<std::uint16_t>(channel)].compFirstChild()[0].propReadI<std::uint32_t>();
                // One channel with a mode is enough to switch the filter on. If only channel 1 is
                // set, the others go to the filter with 0.
                enabled = enabled || modes[channel] != 0;
            }
            break;
        }
        // An unknown operation mode leaves all modes at 0, so only the deprecated mode can still
        // enable the filter.
        default:
            break;
    }
    if (!enabled) {
        // The deprecated mode acts only while the list asks for no mirroring.
        if (const auto legacy = first[ImageProcessingEntry::MirrorMode].propReadI<std::uint32_t>(); legacy != 0) {
            enabled = true;
            modes.fill(legacy);
        }
    }
    // Set for both outcomes, so that a filter that was on for an earlier use is switched off again
    // when this request needs no flip.
    EnableFilter(request, data.m_filter, enabled);
    const int result = PreparePredecessor(request);
    if (result == Result::Ok && enabled) {
        // The format is read after the predecessors have succeeded, so the filter gets whatever
        // they left in the prepare message.
        data.m_filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
        data.m_filter.SetChannelModes(modes);
    }
    return result;
}

int CImageProcFuncMirror::Execute(CProcHead* request) {
    {
        // The lock covers only the filter run, the part that uses the scratch image. It is
        // released before the successor starts, so later stages do not run under it.
        const std::lock_guard lock(m_executeLock);
        RunFilter(request, GetData<CData>(request).m_filter);
    }
    return ExecuteSuccessor(request);
}

void CImageProcFuncMirror::ReleaseResources() {
    m_channelImage.UnlockBuffer();
}

// The argument is the operation mode feature itself; indexing it reaches the other entries of the
// same list. The constructor calls this directly once the global mode and the channel lists exist,
// since both are touched here.
int CImageProcFuncMirror::MirrorOperationModeChanged(CCompAccess operationMode) {
    return HandlePropertyChange("ox::CImageProcFuncMirror::MirrorOperationModeChanged", [&] {
        const auto mode = operationMode.propReadI<MirrorOperationMode>();
        // An unknown value leaves the visibility as it was.
        if (mode != MirrorOperationMode::Global && mode != MirrorOperationMode::ChannelBased) {
            return;
        }
        const bool channelBased = mode == MirrorOperationMode::ChannelBased;
        forEachComponent(operationMode[MirrorEntry::MirrorChannels],
                         [channelBased](CCompAccess component) { component.setHidden(!channelBased); });
        operationMode[MirrorEntry::MirrorModeGlobal].setHidden(channelBased);
    });
}

}  // namespace ox
