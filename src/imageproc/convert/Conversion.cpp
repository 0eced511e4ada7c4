/*
 * Converts an image to another pixel format of the same size. A few 8-bit colour cases go through
 * a single primitive; the rest pass in bands of rows. A band is split into one plane per
 * component, shifted to a working depth, changed to the target's colour model, shifted to the
 * target's depth and written. The steps return bands that may share planes with their input or
 * with the source image, so a step writes its results to planes newly taken from the BandMemory.
 * Those planes are reused after the next beginBand, so a band must be written out before another
 * begins.
 */
#include "imageproc/convert/Conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driverbase/image/PackedPixels.h"
#include "foundation/Error.h"
#include "platform/primitives/Channels.h"
#include "platform/primitives/Chroma.h"
#include "platform/primitives/Colour.h"
#include "platform/primitives/Depth.h"

namespace ox {

namespace {

using prim::ImageView;
using prim::Planes;

// A band holds about this many pixels, so that all its planes stay in the cache.
constexpr int kBandPixels = 1 << 14;
// RGB and YUV of more than 8 bits meet at this depth.
constexpr int kDeepColourDepth = 10;
constexpr std::uint32_t kTenBitMask = 0x3FF;
constexpr int kFourth = 3;  // the place of the fourth sample of a colour pixel
constexpr int kWidthTooSmall = -2112;

// Wraps rows of an image as a plane without copying. The constness is cast away only to fit the
// Plane type: such a plane may lie in the source image, so later steps must treat it as input.
template <class Sample>
Band::Plane planeOf(ImageView<Sample> view) {
    return {reinterpret_cast<std::uint8_t*>(const_cast<std::remove_const_t<Sample>*>(view.data)), view.pitch,
            view.width, view.height};
}

// The way back from a plane to typed input for a primitive. The plane must really hold that sample
// type: bytes at depth 8, words above.
template <class Sample>
ImageView<const Sample> readOnly(const Band::Plane& plane) {
    return plane.as<const Sample>();
}

// Rows [first, first + count) of one channel of an image, `width` samples or pixels wide.
template <class Sample>
ImageView<Sample> rowsOf(const CImageLayout2D& image, int channel, int first, int count, int width) {
    // The fourth plane of planar RGB is not one of the layout's channels, and has the rows of the first.
    const int pitch = image.GetLinePitch(channel == kFourth ? 0 : channel);
    // The pitch is in bytes, so the start is worked out on a byte pointer before the cast.
    // Widening `first` keeps the product from overflowing an int in large images.
    std::uint8_t* start = image.GetDataPtr() + image.GetChannelOffset(channel) + std::ptrdiff_t{first} * pitch;
    return {reinterpret_cast<Sample*>(start), pitch, width, count};
}

// The part of the image that one band covers. `first` is a row of the image, while the band's
// planes count their rows from 0, so image row first + y belongs to plane row y.
struct Rows {
    int first;
    int count;
    int width;
};

// Reading a band

template <class Sample, std::size_t Places>
void splitPlaces(const CImageLayout2D& image, const FormatTraits& format, const Rows& rows, Band& band,
                 BandMemory& memory) {
    // `order[place]` tells which component lies at that place in a pixel. With the order 2, 1, 0
    // the first sample of a pixel goes to plane 2 and the last to plane 0.
    Planes<Sample, Places> places;
    for (std::size_t place = 0; place < Places; ++place) {
        const int component = format.order[place];
        Band::Plane plane = memory.takePlane(format.depth);
        // The split needs a destination for each place, so a plane is taken in any case. It is
        // entered in the band only if it is a component of the model or the fourth sample;
        // otherwise it is just scratch.
        if (component < band.components || component == kFourth) {
            band.planes[component] = plane;
        }
        places[place] = plane.as<Sample>();
    }
    checkConversion(
        prim::split<Sample, Places>(rowsOf<const Sample>(image, 0, rows.first, rows.count, rows.width), places),
        "split");
}

// Single-component pixels are already a plane, so the band points straight into the image and
// nothing is copied. Pixels of two to four samples are split into planes of the band memory.
template <class Sample>
void readInterleaved(const CImageLayout2D& image, const FormatTraits& format, const Rows& rows, Band& band,
                     BandMemory& memory) {
    switch (format.components) {
        case 1:
            band.planes[0] = planeOf(rowsOf<Sample>(image, 0, rows.first, rows.count, rows.width));
            break;
        case 2:
            splitPlaces<Sample, 2>(image, format, rows, band, memory);
            break;
        case 3:
            splitPlaces<Sample, 3>(image, format, rows, band, memory);
            break;
        default:
            splitPlaces<Sample, 4>(image, format, rows, band, memory);
            break;
    }
}

// Planar data is used where it lies, except for 4:2:2 chroma. The band format wants both chroma
// components in one plane of full width, alternating from pixel to pixel, so the two half-width
// planes are merged into a new one.
void readPlanar(const CImageLayout2D& image, const FormatTraits& format, const Rows& rows, Band& band,
                BandMemory& memory) {
    band.planes[0] = planeOf(rowsOf<std::uint8_t>(image, 0, rows.first, rows.count, rows.width));
    if (format.model == ColourModel::Rgb) {
        for (int component = 1; component <= kFourth; ++component) {
            band.planes[component] =
                planeOf(rowsOf<std::uint8_t>(image, component, rows.first, rows.count, rows.width));
        }
        return;
    }
    // 4:2:2: the chroma planes are half as wide, and a last, odd pixel has none of its own.
    band.planes[1] = memory.takePlane(8);
    const ImageView<std::uint8_t> chroma = band.planes[1];
    // With a width of 5 there are 2 pairs: the merge fills columns 0 to 3, and column 4 gets the
    // neutral value 128 below. At a width of 1 there is no pair, and the merge is skipped.
    const int pairs = rows.width / 2;
    if (pairs > 0) {
        const Planes<const std::uint8_t, 2> halves = {
            rowsOf<const std::uint8_t>(image, 1, rows.first, rows.count, pairs),
            rowsOf<const std::uint8_t>(image, 2, rows.first, rows.count, pairs)};
        checkConversion(prim::merge<std::uint8_t, 2>(halves, chroma.withWidth(pairs)), "merge");
    }
    if (rows.width % 2 != 0) {
        for (int y = 0; y < rows.count; ++y) {
            chroma.row(y)[rows.width - 1] = static_cast<std::uint8_t>(band.neutralChroma());
        }
    }
}

// For formats without a fitting primitive. The planes are taken before the loop because `read`
// stores its samples in the band itself. It gets the row in the image for finding the source, and
// x and y in the band for the result.
template <class Read>
void readEachPixel(const Rows& rows, Band& band, BandMemory& memory, const Read& read) {
    for (int component = 0; component < band.components; ++component) {
        band.planes[component] = memory.takePlane(band.depth);
    }
    for (int y = 0; y < rows.count; ++y) {
        for (int x = 0; x < rows.width; ++x) {
            read(rows.first + y, x, y);
        }
    }
}

// Brings the rows into planes at the format's own depth and in its own colour model; nothing is
// converted yet. The planes lie in the source image or in `memory`, so the band is usable only
// while both are left alone.
Band readBand(const CImageLayout2D& image, const FormatTraits& format, const Rows& rows, BandMemory& memory) {
    Band band{format.model, format.depth, modelComponents(format.model)};
    switch (format.storage) {
        case SampleStorage::Interleaved:
            withSampleType(format.depth,
                           [&]<class Sample>(Sample) { readInterleaved<Sample>(image, format, rows, band, memory); });
            break;
        case SampleStorage::Planar:
            readPlanar(image, format, rows, band, memory);
            break;
        case SampleStorage::Mono12V1:
        case SampleStorage::Mono12V2: {
            // One stream without gaps between rows.
            const bool highFirst = format.storage == SampleStorage::Mono12V1;
            const std::uint8_t* stream = image.GetDataPtr();
            readEachPixel(rows, band, memory, [&](int imageRow, int x, int y) {
                // The pixel's number counted from the start of the image, since the stream ignores
                // row boundaries and the pitch. At a width of 101, pixel 5 of row 2 is number 207.
                const std::ptrdiff_t n = std::ptrdiff_t{imageRow} * rows.width + x;
                band.plane<std::uint16_t>(0).row(y)[x] =
                    highFirst ? GetMono12PackedPixel_HighFirst(stream, n) : GetMono12PackedPixel_LowShared(stream, n);
            });
            break;
        }
        case SampleStorage::TenBitTriple: {
            // This view covers the whole image because the callback gets image rows. Its width is
            // 0 since only the row starts are used. The words are copied out with memcpy, so the
            // rows need no particular alignment.
            const ImageView<const std::uint8_t> words = rowsOf<const std::uint8_t>(image, 0, 0, image.GetHeight(), 0);
            readEachPixel(rows, band, memory, [&](int imageRow, int x, int y) {
                std::uint32_t word;
                std::memcpy(&word, words.row(imageRow) + std::ptrdiff_t{x} * sizeof word, sizeof word);
                for (int field = 0; field < 3; ++field) {
                    band.plane<std::uint16_t>(format.order[field]).row(y)[x] =
                        static_cast<std::uint16_t>(Get10BitComponent(word, field));
                }
            });
            break;
        }
    }
    return band;
}

// Writing a band

template <class Sample, std::size_t Places>
void mergePlaces(const Band& band, const FormatTraits& format, const ImageView<Sample>& pixels) {
    // The reverse of splitPlaces: place by place, the plane of the component that belongs there is
    // looked up. All the planes named by the order must be present, so the four-place form is used
    // only for a band that has a fourth.
    Planes<const Sample, Places> places;
    for (std::size_t place = 0; place < Places; ++place) {
        places[place] = readOnly<Sample>(band.planes[format.order[place]]);
    }
    checkConversion(prim::merge<Sample, Places>(places, pixels), "merge");
}

// The band must already have the format's depth, because the sample type is chosen from the format
// and the planes are read as that type.
template <class Sample>
void writeInterleaved(const Band& band, const FormatTraits& format, CImageLayout2D& image, const Rows& rows) {
    const ImageView<Sample> pixels = rowsOf<Sample>(image, 0, rows.first, rows.count, rows.width);
    switch (format.components) {
        case 1:
            checkConversion(prim::copy<Sample>(readOnly<Sample>(band.planes[0]), pixels), "copy");
            break;
        case 2:
            mergePlaces<Sample, 2>(band, format, pixels);
            break;
        case 3:
            mergePlaces<Sample, 3>(band, format, pixels);
            break;
        default:
            if (band.hasFourth()) {
                mergePlaces<Sample, 4>(band, format, pixels);
            } else if constexpr (sizeof(Sample) == 1) {
                // A fourth byte that the source has nothing for is 0, so that nothing of the memory's earlier
                // contents goes on with the image.
                const Planes<const std::uint8_t, 3> colours = {readOnly<Sample>(band.planes[format.order[0]]),
                                                               readOnly<Sample>(band.planes[format.order[1]]),
                                                               readOnly<Sample>(band.planes[format.order[2]])};
                checkConversion(prim::mergeWithFourth(colours, pixels, 0), "mergeWithFourth");
            }
            break;
    }
}

// The counterpart of readPlanar. Luma or the first colour is copied for either model, then RGB
// copies its other planes, while 4:2:2 splits the joint chroma plane into two of half width.
void writePlanar(const Band& band, const FormatTraits& format, CImageLayout2D& image, const Rows& rows) {
    const auto copyPlane = [&](const Band::Plane& plane, int channel) {
        checkConversion(
            prim::copy<std::uint8_t>(readOnly<std::uint8_t>(plane),
                                     rowsOf<std::uint8_t>(image, channel, rows.first, rows.count, rows.width)),
            "copy");
    };
    copyPlane(band.planes[0], 0);
    if (format.model == ColourModel::Rgb) {
        copyPlane(band.planes[1], 1);
        copyPlane(band.planes[2], 2);
        if (band.hasFourth()) {
            copyPlane(band.planes[kFourth], kFourth);
        }
        return;
    }
    // An odd last pixel has no room in the half-width planes, so its chroma is not stored. At a
    // width of 5, two pairs are written; readPlanar puts in the neutral value for the fifth pixel
    // when it reads such an image.
    const int pairs = rows.width / 2;
    if (pairs > 0) {
        const Planes<std::uint8_t, 2> halves = {rowsOf<std::uint8_t>(image, 1, rows.first, rows.count, pairs),
                                                rowsOf<std::uint8_t>(image, 2, rows.first, rows.count, pairs)};
        checkConversion(prim::split<std::uint8_t, 2>(readOnly<std::uint8_t>(band.planes[1]).withWidth(pairs), halves),
                        "split");
    }
}

// Expects the band in the format's model and depth; the rescale and toModel steps before it see to
// that. `rows` must be the ones the band was read from, as they decide where in the destination it
// goes.
void writeBand(const Band& band, const FormatTraits& format, CImageLayout2D& image, const Rows& rows) {
    switch (format.storage) {
        case SampleStorage::Interleaved:
            withSampleType(format.depth,
                           [&]<class Sample>(Sample) { writeInterleaved<Sample>(band, format, image, rows); });
            break;
        case SampleStorage::Planar:
            writePlanar(band, format, image, rows);
            break;
        case SampleStorage::Mono12V1:
        case SampleStorage::Mono12V2: {
            const bool highFirst = format.storage == SampleStorage::Mono12V1;
            std::uint8_t* stream = image.GetDataPtr();
            for (int y = 0; y < rows.count; ++y) {
                const std::uint16_t* grey = band.plane<std::uint16_t>(0).row(y);
                for (int x = 0; x < rows.width; ++x) {
                    // Numbered over the whole image as in reading, so a band goes on in the stream
                    // where the one before it stopped. At a width of 101, a band that starts at
                    // row 8 begins with pixel 808.
                    const std::ptrdiff_t n = std::ptrdiff_t{rows.first + y} * rows.width + x;
                    if (highFirst) {
                        WritePixelMono12Packed_V1(stream, n, grey[x]);
                    } else {
                        WritePixelMono12Packed_V2(stream, n, grey[x]);
                    }
                }
            }
            break;
        }
        case SampleStorage::TenBitTriple: {
            // Unlike the view used in reading, this one starts at the band's first row, so it is
            // indexed with the band's y.
            const ImageView<std::uint8_t> words = rowsOf<std::uint8_t>(image, 0, rows.first, rows.count, rows.width);
            for (int y = 0; y < rows.count; ++y) {
                for (int x = 0; x < rows.width; ++x) {
                    // The word is built in full and then stored, so the two bits above the three
                    // fields become 0. Fields of 1, 2 and 3 give 1 + 2048 + 3145728 = 3147777.
                    std::uint32_t word = 0;
                    for (int field = 0; field < 3; ++field) {
                        // Each field keeps to its own bits, whatever the sample holds above them.
                        word |= (band.plane<std::uint16_t>(format.order[field]).row(y)[x] & kTenBitMask)
                                << (10 * field);
                    }
                    std::memcpy(words.row(y) + std::ptrdiff_t{x} * sizeof word, &word, sizeof word);
                }
            }
            break;
        }
    }
}

// Depth and colour model

Band rescale(const Band& band, int depth, BandMemory& memory) {
    // The same planes are handed on, not a copy. This also means that the branches below never see
    // 8 bits on both sides.
    if (band.depth == depth) {
        return band;
    }
    Band result = memory.takeBand(band.model, depth, band.components);
    // takeBand provides only the model's components, so the fourth plane needs one of its own. It
    // has to change depth with the colours, or it would later be read with the wrong sample type.
    if (band.hasFourth()) {
        result.planes[kFourth] = memory.takePlane(depth);
    }
    // Positive when samples get wider and negative when they get narrower: 2 from 8 to 10 bits, -4
    // from 12 to 8.
    const int bits = depth - band.depth;
    for (int component = 0; component < (band.hasFourth() ? kFourth + 1 : band.components); ++component) {
        const Band::Plane& from = band.planes[component];
        const Band::Plane& to = result.planes[component];
        prim::Status status;
        if (band.depth == 8) {
            status =
                prim::shift<std::uint8_t, std::uint16_t>(readOnly<std::uint8_t>(from), to.as<std::uint16_t>(), bits);
        } else if (depth == 8) {
            status = prim::shift<std::uint16_t, std::uint8_t>(readOnly<std::uint16_t>(from), to, bits);
        } else {
            status =
                prim::shift<std::uint16_t, std::uint16_t>(readOnly<std::uint16_t>(from), to.as<std::uint16_t>(), bits);
        }
        checkConversion(status, "shift");
    }
    return result;
}

// A chroma plane without colour, at the middle of the range: 128 at 8 bits, 512 at 10. Grey images
// get it when they become YUV.
Band::Plane neutralPlane(const Band& band, BandMemory& memory) {
    Band::Plane plane = memory.takePlane(band.depth);
    withSampleType(band.depth, [&]<class Sample>(Sample) {
        checkConversion(prim::fill<Sample>(plane.as<Sample>(), static_cast<Sample>(band.neutralChroma())), "fill");
    });
    return plane;
}

// Calls pixel(a, b, c, x, y, z) with the three components of every pixel and where its results go.
template <class Pixel>
void forEachPixel(const Band& from, const Band& to, const Pixel& pixel) {
    // Both bands are accessed with the sample type of `from`, so they must have the same depth.
    // The results pass through 16-bit variables; narrowing them to bytes loses nothing as long as
    // the callback clamps to the depth's maximum, as the DeepYuv methods do.
    withSampleType(from.depth, [&]<class Sample>(Sample) {
        const ImageView<Sample> in[3] = {from.plane<Sample>(0), from.plane<Sample>(1), from.plane<Sample>(2)};
        const ImageView<Sample> out[3] = {to.plane<Sample>(0), to.plane<Sample>(1), to.plane<Sample>(2)};
        for (int y = 0; y < in[0].height; ++y) {
            for (int x = 0; x < in[0].width; ++x) {
                std::uint16_t results[3];
                pixel(in[0].row(y)[x], in[1].row(y)[x], in[2].row(y)[x], results[0], results[1], results[2]);
                for (int c = 0; c < 3; ++c) {
                    out[c].row(y)[x] = static_cast<Sample>(results[c]);
                }
            }
        }
    });
}

// Eight bits go through the primitive, deeper samples through DeepYuv pixel by pixel. The result
// has no fourth plane, so a fourth sample of the source ends here.
Band rgbToYuv444(const Band& rgb, BandMemory& memory) {
    Band yuv = memory.takeBand(ColourModel::Yuv444, rgb.depth, 3);
    if (rgb.depth == 8) {
        const Planes<const std::uint8_t, 3> in = {readOnly<std::uint8_t>(rgb.planes[0]),
                                                  readOnly<std::uint8_t>(rgb.planes[1]),
                                                  readOnly<std::uint8_t>(rgb.planes[2])};
        checkConversion(prim::rgbToYuv(in, yuv.threePlanes<std::uint8_t>()), "rgbToYuv");
    } else {
        const DeepYuv model{rgb.depth};
        forEachPixel(rgb, yuv, [&](int r, int g, int b, std::uint16_t& y, std::uint16_t& u, std::uint16_t& v) {
            model.fromRgb(r, g, b, y, u, v);
        });
    }
    return yuv;
}

// How a conversion computes RGB from YUV.
enum class RgbFromYuv {
    Rounded,    // the 8-bit kernels
    Truncated,  // each component truncated toward zero, then clamped
    PairTerms,  // the colour differences truncated before luma is added, as deep 4:2:2 pairs are converted
};

// The primitive is used only for 8-bit samples with the rounded form. Eight bits with the
// truncated form also take the per-pixel way, with DeepYuv at depth 8, where the chroma offset is
// 128 and the maximum 255.
Band yuv444ToRgb(const Band& yuv, RgbFromYuv form, BandMemory& memory) {
    Band rgb = memory.takeBand(ColourModel::Rgb, yuv.depth, 3);
    if (yuv.depth == 8 && form == RgbFromYuv::Rounded) {
        const Planes<const std::uint8_t, 3> in = {readOnly<std::uint8_t>(yuv.planes[0]),
                                                  readOnly<std::uint8_t>(yuv.planes[1]),
                                                  readOnly<std::uint8_t>(yuv.planes[2])};
        checkConversion(prim::yuvToRgb(in, rgb.threePlanes<std::uint8_t>()), "yuvToRgb");
    } else {
        const DeepYuv model{yuv.depth};
        forEachPixel(yuv, rgb, [&](int y, int u, int v, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b) {
            if (form == RgbFromYuv::PairTerms) {
                model.toRgbAddingTerms(y, u, v, r, g, b);
            } else {
                model.toRgb(y, u, v, r, g, b);
            }
        });
    }
    return rgb;
}

// Joins two full chroma planes into the single one of 4:2:2. Luma is unchanged, so its plane is
// shared with the input.
Band subsample(const Band& yuv, BandMemory& memory) {
    Band result{ColourModel::Yuv422, yuv.depth, 2};
    result.planes[0] = yuv.planes[0];
    result.planes[1] = memory.takePlane(yuv.depth);
    withSampleType(yuv.depth, [&]<class Sample>(Sample) {
        checkConversion(prim::subsampleChroma<Sample>(readOnly<Sample>(yuv.planes[1]), readOnly<Sample>(yuv.planes[2]),
                                                      result.plane<Sample>(1), prim::Rounding::Down),
                        "subsampleChroma");
    });
    return result;
}

// The reverse of subsample: the joint chroma plane is spread over two planes of full width. Again
// luma is shared and not copied.
Band upsample(const Band& yuv, BandMemory& memory) {
    Band result{ColourModel::Yuv444, yuv.depth, 3};
    result.planes[0] = yuv.planes[0];
    result.planes[1] = memory.takePlane(yuv.depth);
    result.planes[2] = memory.takePlane(yuv.depth);
    withSampleType(yuv.depth, [&]<class Sample>(Sample) {
        checkConversion(prim::upsampleChroma<Sample>(readOnly<Sample>(yuv.planes[1]), result.plane<Sample>(1),
                                                     result.plane<Sample>(2), static_cast<Sample>(yuv.neutralChroma())),
                        "upsampleChroma");
    });
    return result;
}

// Goes to the target model in single steps, calling itself with the result of a step until the
// models match. RGB to 4:2:2 goes through 4:4:4 and is then subsampled; 4:2:2 to RGB is first
// upsampled. The depth stays the same throughout, and `form` matters only where RGB is computed
// from YUV.
Band toModel(const Band& band, ColourModel model, RgbFromYuv form, BandMemory& memory) {
    using enum ColourModel;
    if (band.model == model) {
        return band;
    }
    switch (band.model) {
        case Grey: {
            Band result{model, band.depth, modelComponents(model)};
            result.planes[0] = band.planes[0];
            for (int component = 1; component < result.components; ++component) {
                // For RGB the three components are one and the same plane, which is enough because
                // later steps only read it. For YUV the grey is the luma, with one neutral chroma
                // plane for 4:2:2 and two for 4:4:4.
                result.planes[component] = model == Rgb ? band.planes[0] : neutralPlane(band, memory);
            }
            return result;
        }
        case Rgb:
            if (model == Grey) {
                Band grey = memory.takeBand(Grey, band.depth, 1);
                withSampleType(band.depth, [&]<class Sample>(Sample) {
                    const Planes<const Sample, 3> in = {readOnly<Sample>(band.planes[0]),
                                                        readOnly<Sample>(band.planes[1]),
                                                        readOnly<Sample>(band.planes[2])};
                    checkConversion(prim::rgbToGrey<Sample>(in, grey.plane<Sample>(0)), "rgbToGrey");
                });
                return grey;
            }
            return toModel(rgbToYuv444(band, memory), model, form, memory);
        case Yuv422:
            if (model == Grey) {
                // Luma already is the grey value, so its plane is taken over and chroma is dropped
                // without any arithmetic.
                return {Grey, band.depth, 1, {band.planes[0]}};
            }
            return toModel(upsample(band, memory), model, form, memory);
        case Yuv444:
            switch (model) {
                case Grey:
                    return {Grey, band.depth, 1, {band.planes[0]}};
                case Yuv422:
                    return subsample(band, memory);
                // RGB ends up here. 4:4:4 itself has already returned at the top.
                default:
                    return yuv444ToRgb(band, form, memory);
            }
    }
    return band;
}

// Tells, in either direction, whether the colour matrix is needed. Grey counts as neither side, as
// it is converted without that matrix or by the grey primitive.
bool isRgbAndYuv(ColourModel a, ColourModel b) {
    const auto yuv = [](ColourModel model) { return model == ColourModel::Yuv422 || model == ColourModel::Yuv444; };
    return (a == ColourModel::Rgb && yuv(b)) || (b == ColourModel::Rgb && yuv(a));
}

// The depth at which the colour model changes.
int workingDepth(const FormatTraits& from, const FormatTraits& to) {
    // Chroma is averaged at the smaller depth, and grey of packed ten-bit colour is taken from its top eight bits.
    if (from.model == ColourModel::Yuv444 && to.model == ColourModel::Yuv422) {
        // For example, 10-bit 4:4:4 to 8-bit 4:2:2 is narrowed first and averaged at 8 bits.
        // Averaging first and narrowing afterwards could give other low bits.
        return std::min(from.depth, to.depth);
    }
    if (from.storage == SampleStorage::TenBitTriple && to.format == ibpfMono8) {
        return 8;
    }
    // Without a change between RGB and YUV the model changes at the source's depth, and any change
    // of depth follows: 12-bit RGB becomes 12-bit grey before it is narrowed to 8.
    if (!isRgbAndYuv(from.model, to.model)) {
        return from.depth;
    }
    // RGB becomes 4:2:2 by the 8-bit kernels at any depth.
    const bool eightBit = from.depth == 8 || to.depth == 8 || to.model == ColourModel::Yuv422;
    // 12-bit RGB to 10-bit 4:4:4 works at 10 bits. If either side has 8 bits, 8 is used, so 8-bit
    // 4:4:4 to 10-bit RGB is computed in bytes and widened at the end.
    return eightBit ? 8 : kDeepColourDepth;
}

// Picks the arithmetic so that each route keeps its own rounding. 10-bit 4:2:2 to 10-bit RGB uses
// the pair form, but to 8-bit RGB it works at 8 bits and uses the rounded kernels. 10-bit 4:4:4 to
// 8-bit RGB is truncated. The choice has no effect when the target is not RGB.
RgbFromYuv rgbFromYuv(const FormatTraits& from, const FormatTraits& to, int working) {
    if (from.model == ColourModel::Yuv422 && working > 8) {
        return RgbFromYuv::PairTerms;
    }
    // Deep 4:4:4 becomes 8-bit RGB by the per-pixel form after narrowing, and so does 4:4:4 that gets a fourth byte.
    const bool perPixel = from.model == ColourModel::Yuv444 && (from.depth > 8 || to.format == ibpfRGBx888Packed);
    return working > 8 || perPixel ? RgbFromYuv::Truncated : RgbFromYuv::Rounded;
}

// Compares the first three places only, so a pixel of four samples can be matched with one of
// three. Reversed, the order 2, 1, 0 matches 0, 1, 2.
bool sameOrder(const FormatTraits& from, const FormatTraits& to, bool reversed) {
    for (int place = 0; place < 3; ++place) {
        if (from.order[place] != to.order[reversed ? 2 - place : place]) {
            return false;
        }
    }
    return true;
}

// The common conversions between 8-bit colour pixels, in one pass over the whole image without bands. Each gives
// the bytes of the band-wise route.
bool convertWhole(const CImageLayout2D& source, const FormatTraits& from, CImageLayout2D& destination,
                  const FormatTraits& to) {
    using enum SampleStorage;
    // A result of false means that nothing has been written yet, so the caller can start the
    // band-wise route from the beginning. Beyond this check both sides are interleaved bytes and
    // the source is RGB.
    if (from.model != ColourModel::Rgb || from.depth != 8 || to.depth != 8 || from.storage != Interleaved ||
        to.storage != Interleaved) {
        return false;
    }
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const ImageView<const std::uint8_t> pixels = rowsOf<const std::uint8_t>(source, 0, 0, height, width);
    const ImageView<std::uint8_t> result = rowsOf<std::uint8_t>(destination, 0, 0, height, width);
    if (to.model == ColourModel::Rgb && from.components == 4 && to.components == 3) {
        // Both directions are tested because the primitive can drop the fourth sample and swap the
        // outer two in the same pass. Any other order is left to the bands.
        if (sameOrder(from, to, false) || sameOrder(from, to, true)) {
            const auto order = sameOrder(from, to, false) ? prim::ChannelOrder::Same : prim::ChannelOrder::Reversed;
            checkConversion(prim::dropFourth(pixels, result, order), "dropFourth");
            return true;
        }
    }
    // Two three-sample formats with the same order are not taken here; they go through the bands.
    if (to.model == ColourModel::Rgb && from.components == 3 && to.components == 3 && sameOrder(from, to, true)) {
        checkConversion(prim::swapChannels<std::uint8_t, 3>(pixels, result, {2, 1, 0}), "swapChannels");
        return true;
    }
    if (to.model == ColourModel::Grey && from.components == 4 && from.order[0] == 2 && from.order[2] == 0) {
        checkConversion(prim::bgrxToGrey(pixels, result), "bgrxToGrey");
        return true;
    }
    return false;
}

// Truncates toward zero before clamping, so with a maximum of 1023 the value 887.54 gives 887,
// -3.2 gives 0 and 1140 gives 1023. Clamping comes before the cast because a negative or too large
// double must not reach the 16-bit type.
std::uint16_t clampTo(double value, int maximum) {
    return static_cast<std::uint16_t>(std::clamp(std::trunc(value), 0.0, static_cast<double>(maximum)));
}

}  // namespace

// The colour differences use the untruncated luma; only the stored y is cut to an integer. At
// depth 10, pure red (1023, 0, 0) has a luma of 305.877, so y is 305. The u term of -150.49 is cut
// to -150 and gives 362. The v term of 628.9 gives 628 + 512 = 1140, which is clamped to 1023.
void DeepYuv::fromRgb(int r, int g, int b, std::uint16_t& y, std::uint16_t& u, std::uint16_t& v) const {
    const int offset = 1 << (depth - 1);
    const int maximum = (1 << depth) - 1;
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    u = clampTo(std::trunc(0.492 * (b - luma)) + offset, maximum);
    v = clampTo(std::trunc(0.877 * (r - luma)) + offset, maximum);
    y = clampTo(luma, maximum);
}

// The whole sum is computed as a double and truncated once at the end. At depth 10, (305, 362,
// 1023) gives 887.54, 67.21 and 0.2, hence 887, 67 and 0.
void DeepYuv::toRgb(int y, int u, int v, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b) const {
    const int offset = 1 << (depth - 1);
    const int maximum = (1 << depth) - 1;
    r = clampTo(y + 1.14 * (v - offset), maximum);
    g = clampTo(y - 0.394 * (u - offset) - 0.581 * (v - offset), maximum);
    b = clampTo(y + 2.032 * (u - offset), maximum);
}

// Here the chroma terms are truncated before the integer luma is added, which can differ by one
// from toRgb. The same input (305, 362, 1023) has the terms 582, 237 and -304, so it gives 887, 68
// and 1 instead of 887, 67 and 0. The two forms are therefore not interchangeable.
void DeepYuv::toRgbAddingTerms(int y, int u, int v, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b) const {
    const int offset = 1 << (depth - 1);
    const int maximum = (1 << depth) - 1;
    const int red = static_cast<int>(std::trunc(1.14 * (v - offset)));
    const int green = static_cast<int>(std::trunc(0.394 * (u - offset) + 0.581 * (v - offset)));
    const int blue = static_cast<int>(std::trunc(2.032 * (u - offset)));
    r = static_cast<std::uint16_t>(std::clamp(y + red, 0, maximum));
    g = static_cast<std::uint16_t>(std::clamp(y - green, 0, maximum));
    b = static_cast<std::uint16_t>(std::clamp(y + blue, 0, maximum));
}

// Gives the image another format without touching its pixels. The pitch of channel 0 is read
// before the format changes and put back afterwards, so the rows stay where they are in memory.
void relabelInPlace(CImageLayout2D& image, TImageBufferPixelFormat format) {
    const int pitch = image.GetLinePitch(0);
    image.SetPixelFormat(format);
    image.SetLinePitch(pitch, 0);
}

void convertImage(const CImageLayout2D& source, const FormatTraits& from, CImageLayout2D& destination,
                  const FormatTraits& to, BandMemory& memory) {
    const int width = source.GetWidth();
    const int height = std::min(source.GetHeight(), destination.GetHeight());
    // Nothing is scaled or cropped here, so both sizes must agree. After this check `height` is
    // the height of both images.
    if (destination.GetWidth() != width || destination.GetHeight() != source.GetHeight()) {
        ThrowInternalException("ox::CFltFormatConvert::convertImage", -1, "the destination's size differs");
    }
    // An empty image is done without an error, even if it has no memory, since the pointers are
    // checked later. The return also protects the division by the width and the clamp to [1,
    // height] below.
    if (width < 1 || height < 1) {
        return;
    }
    if (source.GetDataPtr() == nullptr || destination.GetDataPtr() == nullptr) {
        ThrowInternalException("ox::CFltFormatConvert::convertImage", -1, "an image without memory");
    }
    if (convertWhole(source, from, destination, to)) {
        return;
    }
    // Applies to interleaved 4:2:2 going to 4:4:4 and to no other route. It has to stand before
    // the loop so that the destination is still untouched when it throws.
    if (from.model == ColourModel::Yuv422 && from.storage == SampleStorage::Interleaved &&
        to.model == ColourModel::Yuv444 && width < 2) {
        ThrowInternalException("ox::CFltFormatConvert::YUV422PackedToYUV444Packed", kWidthTooSmall,
                               "This function needs an input width greater then one in order to work");
    }
    const int working = workingDepth(from, to);
    const RgbFromYuv form = rgbFromYuv(from, to, working);
    // At a width of 1920 a band has 16384 / 1920 = 8 rows. A row wider than 16384 pixels would
    // give 0, so at least one row is taken, and never more than the image has.
    const int bandRows = std::clamp(kBandPixels / width, 1, height);
    for (int first = 0; first < height; first += bandRows) {
        // The last band takes what is left: with 8 rows to a band and a height of 1084, it has 4.
        // Its planes are then smaller, but the memory of the earlier bands is large enough for
        // them.
        const Rows rows{first, std::min(bandRows, height - first), width};
        memory.beginBand(width, rows.count);
        Band band = readBand(source, from, rows, memory);
        // The model changes between two changes of depth, and rescale returns the band as it is
        // when there is nothing to do. 12-bit RGB to 8-bit 4:4:4 is narrowed here and not again
        // below; 8-bit grey to a deeper format is widened only at the end.
        band = rescale(band, working, memory);
        band = toModel(band, to.model, form, memory);
        // This has to follow toModel, which builds a new band for grey sources without a fourth
        // plane. It comes before the last rescale so that the fourth sample gets the target's
        // depth too.
        if (from.model == ColourModel::Grey && to.storage == SampleStorage::Interleaved) {
            band.planes[kFourth] = band.planes[0];  // a grey pixel of four bytes is grey throughout
        }
        // A target without a fourth sample must not be given one. With the plane cleared,
        // hasFourth is false, and the rescale below spends no time or memory on it.
        if (!to.hasFourth()) {
            band.planes[kFourth] = {};
        }
        band = rescale(band, to.depth, memory);
        writeBand(band, to, destination, rows);
    }
}

}  // namespace ox
