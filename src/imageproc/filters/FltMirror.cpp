/*
 * Flips an image within its own buffer. Planar images are flipped plane by plane; packed ones go
 * through ApplyFilter in one call when the three channel modes are equal, and otherwise through
 * MirrorChannels, which takes the channels out one after the other. ApplyFilter also corrects the
 * mosaic parity that the image carries. Packed 4:2:2 needs care in both ways, since two pixels
 * share their chroma samples.
 */
#include "imageproc/filters/FltMirror.h"

#include <optional>
#include <span>

#include "driverbase/BufferInstallationScope.h"
#include "driverbase/image/LayoutView.h"
#include "platform/primitives/Channels.h"
#include "platform/primitives/Mirror.h"

namespace ox {

namespace {

constexpr const char* kDoExecute = "ox::CFltMirror::DoExecute";
constexpr const char* kApplyFilter = "ox::CFltMirror::ApplyFilter";
constexpr const char* kYuv422 = "ox::CFltMirror::ProcessYUV422PackedData";
constexpr const char* kPerChannel = "ox::CFltMirror::PackedChannelMirror";

// Values other than LeftRight and Both come out as TopToBottom, and that includes 0. The loops
// over planes and channels therefore test for 0 before they ask for an axis.
prim::Axis axisOf(std::uint32_t mode) {
    switch (static_cast<MirrorMode>(mode)) {
        case MirrorMode::LeftRight:
            return prim::Axis::LeftToRight;
        case MirrorMode::Both:
            return prim::Axis::Both;
        default:
            return prim::Axis::TopToBottom;
    }
}

// True when columns change places. Besides the axis, this decides whether the luminance of a 4:2:2
// pair must be exchanged and whether the mosaic parity moves sideways.
bool flipsColumns(std::uint32_t mode) {
    return mode == static_cast<std::uint32_t>(MirrorMode::LeftRight) ||
           mode == static_cast<std::uint32_t>(MirrorMode::Both);
}

bool flipsRows(std::uint32_t mode) {
    return mode == static_cast<std::uint32_t>(MirrorMode::TopDown) ||
           mode == static_cast<std::uint32_t>(MirrorMode::Both);
}

// One channel of a packed image: where its first sample lies, how far apart its samples are, and whose mode it takes.
struct ChannelPlace {
    int sample;      // within the pixel, or within the pixel pair of 4:2:2
    int stride;      // samples from one of its samples to the next
    int widthShift;  // 1 for the chroma of 4:2:2, which has a sample for every second pixel
    int modeIndex;
};

using Places = std::array<ChannelPlace, 3>;

// The four numbers are sample, stride, widthShift and modeIndex. Here sample 0 takes mode 2, that
// of blue. The fourth sample of the pixel has no entry, so MirrorChannels leaves it where it is.
constexpr Places kRgbx = {{{0, 4, 0, 2}, {1, 4, 0, 1}, {2, 4, 0, 0}}};
constexpr Places kBlueFirst = {{{0, 3, 0, 2}, {1, 3, 0, 1}, {2, 3, 0, 0}}};
constexpr Places kInOrder = {{{0, 3, 0, 0}, {1, 3, 0, 1}, {2, 3, 0, 2}}};
constexpr Places kUyv = {{{0, 3, 0, 1}, {1, 3, 0, 0}, {2, 3, 0, 2}}};
// A pair lies in memory as Y U Y V. Luminance is at 0 and 2, which makes a stride of 2 from sample
// 0; the chroma samples at 1 and 3 return only with the next pair, four samples on.
constexpr Places kYuyv = {{{0, 2, 0, 0}, {1, 4, 1, 1}, {3, 4, 1, 2}}};
constexpr Places kUyvy = {{{1, 2, 0, 0}, {0, 4, 1, 1}, {2, 4, 1, 2}}};

// One-channel formats have no places, so a grey image must come with three equal modes; with
// different ones it reaches MirrorChannels and is refused there.
std::optional<Places> placesOf(TImageBufferPixelFormat format) {
    switch (format) {
        case ibpfRGBx888Packed:
            return kRgbx;
        case ibpfRGB888Packed:
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
            return kBlueFirst;
        case ibpfBGR888Packed:
        case ibpfYUV444Packed:
        case ibpfYUV444_10Packed:
            return kInOrder;
        case ibpfYUV444_UYVPacked:
        case ibpfYUV444_UYV_10Packed:
            return kUyv;
        case ibpfYUV422Packed:
        case ibpfYUV422_10Packed:
            return kYuyv;
        case ibpfYUV422_UYVYPacked:
        case ibpfYUV422_UYVY_10Packed:
            return kUyvy;
        default:
            return std::nullopt;
    }
}

// Copies the channel out, flips it there and copies it back.
template <class Sample>
void mirrorChannel(const CImageLayout2D& image, const ChannelPlace& place, CImageLayout2D& scratch,
                   std::uint32_t mode) {
    const prim::ImageView<Sample> whole = viewOf<Sample>(image);
    // Counts the samples of this channel, not the pixels: for 640 pixels of 4:2:2 the chroma has
    // 640 >> 1 = 320.
    const int width = image.GetWidth() >> place.widthShift;
    // The view starts at the channel's first sample and keeps the pitch of the whole image. A null
    // buffer stays null, as adding the offset would make it look like a real address.
    const prim::ImageView<Sample> channel = {whole.data != nullptr ? whole.data + place.sample : nullptr, whole.pitch,
                                             width, whole.height};
    const prim::ImageView<Sample> plane = viewOf<Sample>(scratch).withWidth(width);
    // The flip takes neighbouring samples, but those of a packed channel lie a stride apart. Hence
    // the way through the scratch plane, where the stride is 1; the last copy puts them back at
    // the old distance.
    CheckPrimitive(prim::copyChannel<Sample>(channel, place.stride, plane, 1), kPerChannel, "pSplitFn");
    CheckPrimitive(prim::mirror<Sample, 1>(plane, axisOf(mode)), kPerChannel, "pMirrorFn");
    CheckPrimitive(prim::copyChannel<Sample>(plane, 1, channel, place.stride), kPerChannel, "pMergeFn");
}

// A pixel pair of 4:2:2 is one element of four samples; flipping the pairs left to right leaves the two luminance
// samples of each pair to be exchanged.
template <class Sample>
void mirrorPairs(CImageLayout2D& image, std::uint32_t mode, const std::array<int, 4>& reorder, const char* mirrorName,
                 const char* swapName) {
    const prim::ImageView<Sample> pairs = viewOf<Sample>(image).withWidth(image.GetWidth() / 2);
    CheckPrimitive(prim::mirror<Sample, 4>(pairs, axisOf(mode)), kYuv422, mirrorName);
    // Y0 U0 Y1 V0, Y2 U1 Y3 V1 becomes Y2 U1 Y3 V1, Y0 U0 Y1 V0 after the flip, with the luminance
    // still in the old order inside the pairs. The exchange gives Y3 U1 Y2 V1, Y1 U0 Y0 V0. A flip
    // of rows alone keeps the pairs whole and needs none.
    if (flipsColumns(mode)) {
        CheckPrimitive(prim::swapChannels<Sample, 4>(pairs, pairs, reorder), kYuv422, swapName);
    }
}

void ProcessYUV422PackedData(CImageLayout2D& image, const std::array<int, 4>& reorder, std::uint32_t mode) {
    const int depth = image.GetChannelBitDepth();
    if (depth == 8) {
        mirrorPairs<std::uint8_t>(image, mode, reorder, "ippiMirror_8u_C4IR", "ippiSwapChannels_8u_C4IR");
    } else if (depth == 10 || depth == 12 || depth == 14 || depth == 16) {
        mirrorPairs<std::uint16_t>(image, mode, reorder, "ippiMirror_16u_C4IR", "reorderChannels16_C4");
    }
}

}  // namespace

CFltMirror::CFltMirror(CImageLayout2D* channelImage) : CFltBase("Mirror", false), m_pChannelImage(channelImage) {
    RegisterInputFormats(kWholePixelFormats);
}

// The two bits of a parity are independent: a swap of columns toggles bit 0, a swap of rows bit 1,
// so their order does not matter. Parity 1 (RG/GB) with both swaps goes to 0 and then to 2
// (BG/GR).
int CFltMirror::RemapBayerParity(int parity, bool topDown, bool leftRight) {
    const bool known = parity >= 0 && parity <= 3;
    if (!known) {
        return topDown || leftRight ? -1 : parity;
    }
    if (leftRight) {
        parity ^= 1;  // 0 <-> 1, 2 <-> 3
    }
    if (topDown) {
        parity ^= 2;  // 0 <-> 2, 1 <-> 3
    }
    return parity;
}

CImageLayout2D* CFltMirror::DoExecute(CDriver* driver, CProcHead* /*request*/, CImageLayout2D* image) {
    const TImageBufferPixelFormat format = image->GetPixelFormat();
    SetOutputFormat(format);
    // The planes are one-channel images already, so different modes need no scratch image here.
    if (format == ibpfRGBx888Planar || format == ibpfYUV422Planar) {
        // viewOf gives the chroma planes of 4:2:2 their half width.
        for (int plane = 0; plane < 3; ++plane) {
            const std::uint32_t mode = m_channelModes[static_cast<std::size_t>(plane)];
            if (mode != 0) {
                CheckPrimitive(prim::mirror<std::uint8_t, 1>(viewOf<std::uint8_t>(*image, plane), axisOf(mode)),
                               kDoExecute, "ippiMirror_8u_C1IR");
            }
        }
    } else if (m_channelModes[0] == m_channelModes[1] && m_channelModes[1] == m_channelModes[2]) {
        // One mode for all channels lets whole pixels move at once and saves the copies out and
        // back.
        ApplyFilter(*image, m_channelModes[0]);
    } else {
        MirrorChannels(driver, *image);
    }
    return image;
}

void CFltMirror::ApplyFilter(CImageLayout2D& image, std::uint32_t mode) {
    const prim::Axis axis = axisOf(mode);
    switch (image.GetPixelFormat()) {
        case ibpfMono8:
            CheckPrimitive(prim::mirror<std::uint8_t, 1>(viewOf<std::uint8_t>(image), axis), kApplyFilter,
                           "ippiMirror_8u_C1IR");
            break;
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
            CheckPrimitive(prim::mirror<std::uint16_t, 1>(viewOf<std::uint16_t>(image), axis), kApplyFilter,
                           "ippiMirror_16u_C1IR");
            break;
        case ibpfRGBx888Packed:
            CheckPrimitive(prim::mirror<std::uint8_t, 4, 3>(viewOf<std::uint8_t>(image), axis), kApplyFilter,
                           "ippiMirror_8u_AC4IR");
            break;
        case ibpfRGB888Packed:
        case ibpfBGR888Packed:
        case ibpfYUV444_UYVPacked:
        case ibpfYUV444Packed:
            CheckPrimitive(prim::mirror<std::uint8_t, 3>(viewOf<std::uint8_t>(image), axis), kApplyFilter,
                           "ippiMirror_8u_C3IR");
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
        case ibpfYUV444_UYV_10Packed:
        case ibpfYUV444_10Packed:
            CheckPrimitive(prim::mirror<std::uint16_t, 3>(viewOf<std::uint16_t>(image), axis), kApplyFilter,
                           "ippiMirror_16u_C3IR");
            break;
        case ibpfYUV422Packed:
        case ibpfYUV422_10Packed:
            // Exchanges samples 0 and 2, the luminance of Y U Y V, and keeps the chroma in place.
            ProcessYUV422PackedData(image, {2, 1, 0, 3}, mode);
            break;
        case ibpfYUV422_UYVYPacked:
        case ibpfYUV422_UYVY_10Packed:
            // In U Y V Y the luminance sits at 1 and 3, so these two are exchanged instead.
            ProcessYUV422PackedData(image, {0, 3, 2, 1}, mode);
            break;
        default:
            throw EInvalidInputFormat(GetName());
    }
    int parity = 0;
    // Images without the attribute are left without it. A row R G R G turns into G R G R and
    // toggles the parity, while R G R G R reads the same from both ends and does not.
    if (image.GetAttribute(CImageLayout2D::baBayerMosaicParity, parity)) {
        // Along an odd size the first column (row) keeps its colour.
        const bool leftRight = flipsColumns(mode) && image.GetWidth() % 2 == 0;
        const bool topDown = flipsRows(mode) && image.GetHeight() % 2 == 0;
        image.SetAttribute(CImageLayout2D::baBayerMosaicParity, RemapBayerParity(parity, topDown, leftRight));
    }
}

void CFltMirror::MirrorChannels(CDriver* driver, CImageLayout2D& image) {
    const std::optional<Places> places = placesOf(image.GetPixelFormat());
    if (!places) {
        throw EInvalidInputFormat(GetName());
    }
    const bool wide = image.GetChannelBitDepth() > 8;
    // One buffer of the full image size serves the channels in turn, because a channel is copied
    // back before the next one is taken out. The scope must last until the loop is done.
    const BufferInstallationScope scratch(driver, m_pChannelImage, monoFormatOfDepth(image.GetChannelBitDepth()),
                                          image.GetWidth(), image.GetHeight());
    for (const ChannelPlace& place : *places) {
        const std::uint32_t mode = m_channelModes[static_cast<std::size_t>(place.modeIndex)];
        if (mode == 0) {
            continue;
        }
        if (wide) {
            mirrorChannel<std::uint16_t>(image, place, *m_pChannelImage, mode);
        } else {
            mirrorChannel<std::uint8_t>(image, place, *m_pChannelImage, mode);
        }
    }
}

}  // namespace ox
