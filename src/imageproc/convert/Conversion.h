// Converts the pixels of one image into another format, band by band: each band of rows is read into planes of
// its source's colour model, brought to the model and depth of the destination, and written out. Any thread may
// convert; a BandMemory serves one conversion at a time.
//
// The arithmetic: depths change by plain shifts, saturating where they narrow. Grey is the luma of RGB at the
// source's depth (packed ten-bit colour gives 8-bit grey from its top eight bits). RGB and YUV meet at 8 bits, rounded
// to nearest, when either side has 8 bits or RGB becomes 4:2:2, and otherwise at 10 bits, each result truncated toward
// zero and clamped; deep 4:2:2 truncates its colour differences before it adds luma. Deep 4:4:4 YUV becomes 8-bit RGB
// truncated as well, and so does any 4:4:4 YUV that becomes RGB with a fourth byte. Two pixels of a 4:2:2 pair share
// the average of their chroma, rounded down at the smaller of the two depths; grey takes neutral chroma. 4:2:2 pixels
// of an image one pixel wide do not become 4:4:4.
#pragma once

#include "driverbase/image/ImageLayout.h"
#include "imageproc/convert/Band.h"

namespace ox {

// `destination` has the source's width and height. It may be the source itself when convertsInPlace allows it.
// Throws EImageProcessing.
void convertImage(const CImageLayout2D& source, const FormatTraits& from, CImageLayout2D& destination,
                  const FormatTraits& to, BandMemory& memory);

// Gives an image that has been converted in its own buffer its new format. Its pixels keep their place, so its rows
// keep their pitch, also when they are padded.
void relabelInPlace(CImageLayout2D& image, TImageBufferPixelFormat format);

// The per-pixel forms of the colour model at a depth above 8 bits.
struct DeepYuv {
    int depth;
    void fromRgb(int r, int g, int b, std::uint16_t& y, std::uint16_t& u, std::uint16_t& v) const;
    void toRgb(int y, int u, int v, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b) const;
    // Truncates the colour differences before it adds luma, as deep 4:2:2 pairs are converted.
    void toRgbAddingTerms(int y, int u, int v, std::uint16_t& r, std::uint16_t& g, std::uint16_t& b) const;
};

}  // namespace ox
