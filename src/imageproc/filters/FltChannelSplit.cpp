/*
 * Splits an image into its channels, laid side by side or one below the other in a one-channel
 * image, or extracts a single channel. DoExecute sizes the output with splitSize, clears it and
 * calls one of two workers. Where channels lie at regular strides, the workers get them from
 * layoutOf as pieces, views into the input's memory, and copy them with copyPiece; the other
 * formats have copies of their own. The sizes of splitSize and the places the workers compute must
 * agree, because copyPiece describes its target by the piece's size alone.
 */
#include "imageproc/filters/FltChannelSplit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "driverbase/image/PackedPixels.h"
#include "platform/primitives/Channels.h"

namespace ox {

namespace {

constexpr const char* kSplit = "ox::CFltChannelSplit::DoExecuteChannelSplit";
constexpr const char* kExtract = "ox::CFltChannelSplit::DoExecuteExtractSingle";
constexpr const char* kBadMode = "Invalid channel split mode for this code branch(internal error)";

bool isOneChannel(TImageBufferPixelFormat format) {
    switch (format) {
        case ibpfMono8:
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
        case ibpfMono12Packed_V1:
        case ibpfMono12Packed_V2:
            return true;
        default:
            return false;
    }
}

// Such pixels share bytes, so no Piece can describe them.
bool isPacked12(TImageBufferPixelFormat format) {
    return format == ibpfMono12Packed_V1 || format == ibpfMono12Packed_V2;
}

bool isYuv422(TImageBufferPixelFormat format) {
    switch (format) {
        case ibpfYUV422Packed:
        case ibpfYUV422_10Packed:
        case ibpfYUV422_UYVYPacked:
        case ibpfYUV422_UYVY_10Packed:
        case ibpfYUV422Planar:
            return true;
        default:
            return false;
    }
}

// Here the luminance is channel 1 instead of 0, which affects both the width of an extracted
// channel and the order of a split.
bool lumaSecond(TImageBufferPixelFormat format) {
    return format == ibpfYUV422_UYVYPacked || format == ibpfYUV422_UYVY_10Packed;
}

// The sample of a three-sample pixel that becomes channel 0, 1 and 2: red, green, blue or Y, U, V.
const std::array<int, 3>* planeOrderOf(TImageBufferPixelFormat format) {
    // An entry is a sample's place within the pixel: with 2, 1, 0, channel 0 starts at the third
    // sample, which is byte 4 for 16-bit samples. A null answer sends layoutOf on to its other
    // cases.
    static constexpr std::array<int, 3> kInOrder{0, 1, 2};
    static constexpr std::array<int, 3> kBlueFirst{2, 1, 0};
    static constexpr std::array<int, 3> kLumaSecond{1, 0, 2};
    switch (format) {
        case ibpfBGR888Packed:
        case ibpfYUV444Packed:
        case ibpfYUV444_10Packed:
            return &kInOrder;
        case ibpfRGB888Packed:
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
            return &kBlueFirst;
        case ibpfYUV444_UYVPacked:
        case ibpfYUV444_UYV_10Packed:
            return &kLumaSecond;
        default:
            return nullptr;
    }
}

enum class Arrangement {
    Planes,     // of the input's size
    Chroma422,  // luminance of the input's size, then two chroma planes of half its width
    Quarters,   // the cells of a mosaic
};

// One channel as a grid in the input's memory, which it does not own, so the input must stay
// locked while a piece is in use. `pitch` counts bytes from line to line, `stride` counts samples
// from one to the next: the chroma of Y0 U Y1 V has stride 4 at either sample size. Width and
// height are the channel's own, not the image's.
struct Piece {
    const std::uint8_t* first;
    int pitch;
    int stride;
    int width, height;
};

// `channels` is indexed by the number that extraction uses, while `order` is the sequence of
// placement: in U Y0 V Y1, channel 0 is U, yet a split begins with channel 1. Empty `channels`
// marks a format that layoutOf does not describe.
struct Layout {
    std::vector<Piece> channels;  // by channel index
    std::vector<int> order;       // in which they are split
    Arrangement arrangement = Arrangement::Planes;
    int sampleBytes = 1;
};

// A one-channel view of a piece, as a routine of `Sample`.
template <class Sample>
prim::ImageView<const Sample> viewOfPiece(const Piece& piece) {
    return {reinterpret_cast<const Sample*>(piece.first), piece.pitch, piece.width, piece.height};
}

// How a failed copy is reported: the copies of whole grey images, of mosaic quarters and of one channel of three
// go through a routine of their own, the others name the copy they made.
struct Report {
    const char* where;
    const char* name;
};

constexpr const char* kCopyChannel = "ox::CFltChannelSplit::CopyChannel";
constexpr const char* kThreePlanes = "ox::CFltChannelSplit::Process_xu_C3_Data";
constexpr Report kViaCopyChannel{kCopyChannel, "pCopyFunc"};

// Affects only the text of an error; copyPiece makes the same copy whatever name it is given. For
// example, splitting off the two-byte luminance of packed 4:2:2, stride 2, is reported as
// ippiCopy_16u_C2C1R.
Report reportOf(Arrangement arrangement, int sampleBytes, int stride, bool split) {
    const bool wide = sampleBytes == 2;
    const char* where = split ? kSplit : kExtract;
    if (arrangement == Arrangement::Quarters) {
        return kViaCopyChannel;
    }
    switch (stride) {
        case 1:
            return {where, wide ? "ippiCopy_16u_C1R" : "ippiCopy_8u_C1R"};
        case 2:
            return {where, wide ? "ippiCopy_16u_C2C1R" : "ippiCopy_8u_C2C1R"};
        case 3:
            return split ? Report{kThreePlanes, "pCopyFunc"} : kViaCopyChannel;
        default:
            // Four bytes a pixel split into four planes at once; the chroma of 4:2:2 is one sample of four.
            if (split && arrangement == Arrangement::Planes) {
                return {where, "ippiCopy_8u_C4P4R"};
            }
            return {where, wide ? "ippiCopy_16u_C4C1R" : "ippiCopy_8u_C4C1R"};
    }
}

// Gathers the piece's samples into adjacent ones at `to` and throws through CheckPrimitive on
// failure. A sample size other than 2 is handled as one byte. The caller must see to it that the
// piece fits at `to`.
void copyPiece(const Piece& piece, int sampleBytes, std::uint8_t* to, int toPitch, const Report& report) {
    const prim::Status status = sampleBytes == 2
                                    ? prim::copyChannel<std::uint16_t>(
                                          viewOfPiece<std::uint16_t>(piece), piece.stride,
                                          {reinterpret_cast<std::uint16_t*>(to), toPitch, piece.width, piece.height}, 1)
                                    : prim::copyChannel<std::uint8_t>(viewOfPiece<std::uint8_t>(piece), piece.stride,
                                                                      {to, toPitch, piece.width, piece.height}, 1);
    CheckPrimitive(status, report.where, report.name);
}

// Where each channel of a mosaic, a packed or a planar image lies. Empty for the formats that are handled pixel by
// pixel and for grey images.
Layout layoutOf(const CImageLayout2D& image, bool mosaic) {
    const TImageBufferPixelFormat format = image.GetPixelFormat();
    const std::uint8_t* data = image.GetDataPtr();
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    const int pitch = image.GetLinePitch(0);
    Layout layout;
    // A quarter takes one cell of each 2 by 2 block, hence twice the pitch and stride 2. Quarter 3
    // of a 16-bit mosaic starts at byte pitch + 2. Quarters are numbered by position, not by
    // colour, and an odd last column or line is left out.
    if (mosaic) {
        layout.sampleBytes = image.GetBytesPerPixel();
        layout.arrangement = Arrangement::Quarters;
        for (int q = 0; q < 4; ++q) {
            const int r = q / 2;
            const int c = q % 2;
            layout.channels.push_back({data + r * pitch + c * layout.sampleBytes, 2 * pitch, 2, w / 2, h / 2});
        }
        layout.order = {0, 1, 2, 3};
        return layout;
    }
    if (const std::array<int, 3>* order = planeOrderOf(format); order != nullptr) {
        layout.sampleBytes = image.GetChannelBitDepth() > 8 ? 2 : 1;
        for (const int sample : *order) {
            layout.channels.push_back({data + sample * layout.sampleBytes, pitch, 3, w, h});
        }
        layout.order = {0, 1, 2};
        return layout;
    }
    switch (format) {
        // The fourth byte is a channel too, which is why splitSize counts 4 for this format and
        // BoundedChannelIndex allows 3.
        case ibpfRGBx888Packed:
            for (int byte = 0; byte < 4; ++byte) {
                layout.channels.push_back({data + byte, pitch, 4, w, h});
            }
            layout.order = {2, 1, 0, 3};  // red, green, blue, then the fourth byte
            break;
        case ibpfRGBx888Planar:
            for (int plane = 0; plane < 3; ++plane) {
                layout.channels.push_back({data + image.GetChannelOffset(plane), image.GetLinePitch(plane), 1, w, h});
            }
            layout.order = {2, 1, 0};
            break;
        case ibpfYUV422Planar:
            layout.arrangement = Arrangement::Chroma422;
            for (int plane = 0; plane < 3; ++plane) {
                layout.channels.push_back(
                    {data + image.GetChannelOffset(plane), image.GetLinePitch(plane), 1, plane == 0 ? w : w / 2, h});
            }
            layout.order = {0, 1, 2};
            break;
        case ibpfYUV422Packed:
        case ibpfYUV422_10Packed:
        case ibpfYUV422_UYVYPacked:
        case ibpfYUV422_UYVY_10Packed: {
            layout.arrangement = Arrangement::Chroma422;
            layout.sampleBytes = image.GetChannelBitDepth() > 8 ? 2 : 1;
            // Two pixels share one U and one V, so the chroma pieces are half as wide and step
            // over four samples. For 10-bit Y0 U Y1 V, b is 2 and V starts at byte 6.
            const int b = layout.sampleBytes;
            if (lumaSecond(format)) {
                // U Y0 V Y1: the channel index is the sample's place.
                layout.channels = {
                    {data, pitch, 4, w / 2, h}, {data + b, pitch, 2, w, h}, {data + 2 * b, pitch, 4, w / 2, h}};
                layout.order = {1, 0, 2};
            } else {
                layout.channels = {
                    {data, pitch, 2, w, h}, {data + b, pitch, 4, w / 2, h}, {data + 3 * b, pitch, 4, w / 2, h}};
                layout.order = {0, 1, 2};
            }
            break;
        }
        // Leaves `channels` empty, which the workers turn into an EInvalidInputFormat.
        default:
            break;
    }
    return layout;
}

// Copies a whole grey image.
void copyMonoBuffer(const CImageLayout2D& source, CImageLayout2D& output) {
    // Packed pixels are copied as raw bytes, and the smaller of the two sizes keeps the copy
    // inside both buffers.
    if (isPacked12(source.GetPixelFormat())) {
        std::memcpy(output.GetDataPtr(), source.GetDataPtr(), std::min(source.GetSize(), output.GetSize()));
        return;
    }
    const int bytes = source.GetBytesPerPixel();
    const Piece whole{source.GetDataPtr(), source.GetLinePitch(0), 1, source.GetWidth(), source.GetHeight()};
    copyPiece(whole, bytes, output.GetDataPtr(), output.GetLinePitch(0), kViaCopyChannel);
}

[[noreturn]] void invalidFormat(const CImageLayout2D& image, const std::string& filter) {
    throw EInvalidInputFormat(std::string("Invalid input format(") + GetPixelFormatName(image) + ") reached filter " +
                              filter);
}

}  // namespace

// Starts switched off. A format added here also needs a path through both workers, by a case in
// layoutOf or a branch ahead of it, and the right count in splitSize.
CFltChannelSplit::CFltChannelSplit() : CFltBase("ChannelSplit", false) {
    RegisterInputFormats({ibpfMono8,
                          ibpfMono10,
                          ibpfMono12,
                          ibpfMono12Packed_V1,
                          ibpfMono12Packed_V2,
                          ibpfMono14,
                          ibpfMono16,
                          ibpfBGR888Packed,
                          ibpfBGR101010Packed_V2,
                          ibpfRGBx888Packed,
                          ibpfRGB888Packed,
                          ibpfRGB101010Packed,
                          ibpfRGB121212Packed,
                          ibpfRGB141414Packed,
                          ibpfRGB161616Packed,
                          ibpfRGBx888Planar,
                          ibpfYUV422Packed,
                          ibpfYUV422_10Packed,
                          ibpfYUV422_UYVYPacked,
                          ibpfYUV422_UYVY_10Packed,
                          ibpfYUV444_UYVPacked,
                          ibpfYUV444_UYV_10Packed,
                          ibpfYUV444Packed,
                          ibpfYUV444_10Packed,
                          ibpfYUV422Planar});
}

// One-channel formats are kept, so packed 12-bit input gives packed 12-bit output. Otherwise the
// depth decides: 10-bit samples go to ibpfMono10.
TImageBufferPixelFormat CFltChannelSplit::OutputFormatFor(TImageBufferPixelFormat input) {
    if (CImageLayout2D::GetChannelCount(input) == 1) {
        return input;
    }
    return monoFormatOfDepth(CImageLayout2D::GetChannelBitDepth(input));
}

// Clamps rather than refuses: with three channels, 7 becomes 2 and -1 becomes 0. splitSize and
// DoExecuteExtractSingle both ask here, so that the output's width fits the channel that is
// copied.
int CFltChannelSplit::BoundedChannelIndex(TImageBufferPixelFormat input, bool mosaic) const {
    const int maximum = input == ibpfRGBx888Packed || mosaic ? 3 : CImageLayout2D::GetChannelCount(input) - 1;
    return std::clamp(m_ChannelIndex, 0, maximum);
}

// The size before deinterlacing. A 640 by 480 mosaic gives 320 by 960 vertically, 1280 by 240
// horizontally and 320 by 240 for one quarter; a grey image that is no mosaic keeps its size.
CFltChannelSplit::Size CFltChannelSplit::splitSize(TImageBufferPixelFormat input, int w, int h, bool mosaic) const {
    if (isOneChannel(input)) {
        const int n = mosaic ? 2 : 1;
        switch (m_Mode) {
            case csmVertical:
                return {w / n, h * n};
            case csmHorizontal:
                return {w * n, h / n};
            default:
                return {w / n, h / n};
        }
    }
    // 4:2:2 counts as 2 because its two chroma planes of half width together take the room of one
    // full plane.
    const int n = isYuv422(input) ? 2 : input == ibpfRGBx888Packed ? 4 : 3;
    switch (m_Mode) {
        case csmVertical:
            return {w, h * n};
        case csmHorizontal:
            return {w * n, h};
        default:
            // An extracted chroma channel of 4:2:2 has half the width; the luminance keeps all of
            // it.
            if (isYuv422(input) && BoundedChannelIndex(input, false) != (lumaSecond(input) ? 1 : 0)) {
                return {w / 2, h};
            }
            return {w, h};
    }
}

// Predicts the size that DoExecute delivers, so a change to the deinterlacing there must be
// repeated here.
CFltChannelSplit::Size CFltChannelSplit::OutputSizeFor(TImageBufferPixelFormat input, int width, int height,
                                                       bool mosaic) const {
    Size size = splitSize(input, width, height, mosaic);
    if (m_DeinterlaceEnable) {
        size = {size.width * 2, size.height / 2};
    }
    return size;
}

CImageLayout2D* CFltChannelSplit::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    const TImageBufferPixelFormat format = image->GetPixelFormat();
    // The workers derive this again from the input, which keeps its parity; only the output loses
    // it.
    const bool mosaic = isOneChannel(format) && image->HasAttribute(CImageLayout2D::baBayerMosaicParity);
    SetOutputFormat(OutputFormatFor(format));
    // Any other mode must stop here: splitSize would give it the size of an extraction, while the
    // branch below would run a split.
    if (m_Mode != csmVertical && m_Mode != csmHorizontal && m_Mode != csmExtractSingle) {
        throw EImageProcessing(kBadMode);
    }
    CImageLayout2D* result = image;
    // This shortcut copies no pixels: the input is described anew, 640 by 480 as 640 by 1440, and
    // returned itself, so it is not unlocked.
    if (format == ibpfRGBx888Planar && m_Mode == csmVertical) {
        // The planes already lie one below the other.
        image->Allocate(ibpfMono8, image->GetWidth(), 3 * image->GetHeight());
    } else {
        const Size size = splitSize(format, image->GetWidth(), image->GetHeight(), mosaic);
        CImageLayout2D& output = InstallOutput(driver, request, *image, GetOutputFormat(), size.width, size.height);
        // The planes are no mosaic, and what they leave free of the image is black.
        output.RemoveAttribute(CImageLayout2D::baBayerMosaicParity);
        if (output.GetSize() > 0) {
            std::memset(output.GetDataPtr(), 0, output.GetSize());
        }
        if (m_Mode == csmExtractSingle) {
            DoExecuteExtractSingle(*image, output);
        } else {
            DoExecuteChannelSplit(*image, output);
        }
        image->UnlockBuffer();
        result = &output;
    }
    m_pCurrentOutput = result;
    if (m_DeinterlaceEnable) {
        // Each pair of lines becomes one line: the even one on the left, the odd one on the right.
        result->Allocate(result->GetPixelFormat(), result->GetWidth() * 2, result->GetHeight() / 2);
    }
    return result;
}

void CFltChannelSplit::DoExecuteChannelSplit(CImageLayout2D& input, CImageLayout2D& output) const {
    const TImageBufferPixelFormat format = input.GetPixelFormat();
    const bool mosaic = isOneChannel(format) && input.HasAttribute(CImageLayout2D::baBayerMosaicParity);
    if (isOneChannel(format) && !mosaic) {
        copyMonoBuffer(input, output);
        return;
    }
    if (mosaic && isPacked12(format)) {
        for (int q = 0; q < 4; ++q) {
            CopyPackedBayerQuarter(input, output, q);
        }
        return;
    }
    if (format == ibpfBGR101010Packed_V2) {
        SplitBGR101010Packed_V2(input, output, -1);
        return;
    }
    const Layout layout = layoutOf(input, mosaic);
    if (layout.channels.empty()) {
        invalidFormat(input, GetName());
    }
    const int pitch = output.GetLinePitch(0);
    int column = 0;
    int row = 0;
    const Piece* previous = nullptr;
    for (const int index : layout.order) {
        const Piece& piece = layout.channels[static_cast<std::size_t>(index)];
        int x = column;
        int y = row;
        if (m_Mode == csmHorizontal) {
            column += piece.width;
        } else if (layout.arrangement == Arrangement::Chroma422 && previous != nullptr &&
                   previous->width < input.GetWidth()) {
            // The second chroma plane beside the first, below the luminance.
            x = previous->width;
            y = row - piece.height;
        } else {
            row += piece.height;
        }
        copyPiece(piece, layout.sampleBytes, output.GetDataPtr() + std::ptrdiff_t{y} * pitch + x * layout.sampleBytes,
                  pitch, reportOf(layout.arrangement, layout.sampleBytes, piece.stride, true));
        previous = &piece;
    }
}

void CFltChannelSplit::DoExecuteExtractSingle(CImageLayout2D& input, CImageLayout2D& output) const {
    const TImageBufferPixelFormat format = input.GetPixelFormat();
    const bool mosaic = isOneChannel(format) && input.HasAttribute(CImageLayout2D::baBayerMosaicParity);
    const int c = BoundedChannelIndex(format, mosaic);
    if (isOneChannel(format) && !mosaic) {
        copyMonoBuffer(input, output);
        return;
    }
    if (mosaic && isPacked12(format)) {
        CopyPackedBayerQuarter(input, output, c);
        return;
    }
    if (format == ibpfBGR101010Packed_V2) {
        SplitBGR101010Packed_V2(input, output, c);
        return;
    }
    const Layout layout = layoutOf(input, mosaic);
    if (layout.channels.empty()) {
        invalidFormat(input, GetName());
    }
    // Indexed by channel number, not through `order`: channel 0 of ibpfRGBx888Packed is byte 0,
    // although a split places byte 2 first.
    const Piece& piece = layout.channels[static_cast<std::size_t>(c)];
    copyPiece(piece, layout.sampleBytes, output.GetDataPtr(), output.GetLinePitch(0),
              reportOf(layout.arrangement, layout.sampleBytes, piece.stride, false));
}

// Copies one cell of each 2 by 2 block through accessors that take a pixel's index in the whole
// image, so lines are counted as following each other without a gap. The output keeps the input's
// packing, so reader and writer are chosen by the same flag.
void CFltChannelSplit::CopyPackedBayerQuarter(const CImageLayout2D& source, CImageLayout2D& output, int q) const {
    const bool v1 = source.GetPixelFormat() == ibpfMono12Packed_V1;
    const std::uint8_t* in = source.GetDataPtr();
    std::uint8_t* out = output.GetDataPtr();
    const std::ptrdiff_t w = source.GetWidth();
    const std::ptrdiff_t h = source.GetHeight();
    const int r = q / 2;
    const int c = q % 2;
    for (std::ptrdiff_t y = 0; y < h / 2; ++y) {
        for (std::ptrdiff_t x = 0; x < w / 2; ++x) {
            // For q 2, y 1 and x 5 in a 640 by 480 mosaic this is 3 * 640 + 10 = 1930.
            const std::ptrdiff_t from = (2 * y + r) * w + 2 * x + c;
            const std::uint16_t value =
                v1 ? GetMono12PackedPixel_HighFirst(in, from) : GetMono12PackedPixel_LowShared(in, from);
            // The target index counts in lines of the output's width. The pixel traced above goes
            // to 320 + 5 = 325 when extracted, to (480 + 1) * 320 + 5 = 153925 in a vertical split
            // and to 1280 + 640 + 5 = 1925 in a horizontal one.
            std::ptrdiff_t to = y * (w / 2) + x;
            if (m_Mode == csmVertical) {
                to = (q * (h / 2) + y) * (w / 2) + x;
            } else if (m_Mode == csmHorizontal) {
                to = y * 2 * w + q * (w / 2) + x;
            }
            if (v1) {
                WritePixelMono12Packed_V1(out, to, value);
            } else {
                WritePixelMono12Packed_V2(out, to, value);
            }
        }
    }
}

// All three fields into planes placed by the mode, or the field `only` alone.
void CFltChannelSplit::SplitBGR101010Packed_V2(const CImageLayout2D& source, CImageLayout2D& output, int only) const {
    const int w = source.GetWidth();
    const int h = source.GetHeight();
    const int pitch = output.GetLinePitch(0);
    // A field's number is also its channel index; a negative `only` selects all three.
    for (int field = 0; field < 3; ++field) {
        if (only >= 0 && field != only) {
            continue;
        }
        int x = 0;
        int y = 0;
        if (only < 0) {
            (m_Mode == csmHorizontal ? x : y) = field * (m_Mode == csmHorizontal ? w : h);
        }
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* in = source.GetDataPtr() + std::ptrdiff_t{row} * source.GetLinePitch(0);
            // `x` is added after the cast and so counts 16-bit samples, while the line offset
            // before it counts bytes.
            auto* out = reinterpret_cast<std::uint16_t*>(output.GetDataPtr() + std::ptrdiff_t{y + row} * pitch) + x;
            for (int column = 0; column < w; ++column) {
                // A pixel is one 32-bit word; memcpy reads it without asking for an aligned
                // address.
                std::uint32_t word = 0;
                std::memcpy(&word, in + 4 * column, sizeof(word));
                out[column] = static_cast<std::uint16_t>(Get10BitComponent(word, static_cast<unsigned>(field)));
            }
        }
    }
}

}  // namespace ox
