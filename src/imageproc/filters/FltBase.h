// The base of every image filter. A filter belongs to one request number: its stage configures it on the
// application's thread while the request is prepared, and runs it later on the thread that delivers the image.
#pragma once

#include <array>
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "driverbase/image/ImageLayout.h"
#include "platform/primitives/Status.h"

namespace ox {

class CDriver;
class CProcHead;

// The one-channel layout that holds a sample of `channelBitDepth` bits, as a filter's plane of one channel.
inline constexpr TImageBufferPixelFormat monoFormatOfDepth(int channelBitDepth) {
    switch (channelBitDepth) {
        case 10:
            return ibpfMono10;
        case 12:
            return ibpfMono12;
        case 14:
            return ibpfMono14;
        case 16:
            return ibpfMono16;
        default:
            return ibpfMono8;
    }
}

// Every layout whose pixels lie whole in their bytes, in the order of preference of a filter that moves or paints
// pixels without reading their values (mirror, watermark). Packed mono layouts share bytes between pixels.
inline constexpr TImageBufferPixelFormat kWholePixelFormats[] = {
    ibpfMono8,
    ibpfMono10,
    ibpfMono12,
    ibpfMono14,
    ibpfMono16,
    ibpfBGR888Packed,
    ibpfRGB888Packed,
    ibpfRGB101010Packed,
    ibpfRGB121212Packed,
    ibpfRGB141414Packed,
    ibpfRGB161616Packed,
    ibpfRGBx888Packed,
    ibpfRGBx888Planar,
    ibpfYUV422Packed,
    ibpfYUV422_10Packed,
    ibpfYUV422_UYVYPacked,
    ibpfYUV422_UYVY_10Packed,
    ibpfYUV444_UYVPacked,
    ibpfYUV444_UYV_10Packed,
    ibpfYUV444Packed,
    ibpfYUV444_10Packed,
    ibpfYUV422Planar,
};

// Throws EImageProcessing unless the primitive has succeeded. `where` is the qualified name of its caller.
void CheckPrimitive(prim::Status status, const char* where, const char* primitive);

class CFltBase {
public:
    using FormatList = std::vector<TImageBufferPixelFormat>;

    // Per-channel settings: grey, red or Y; green or U; blue or V; the green of a mosaic's blue lines.
    static constexpr int CHANNEL_COUNT = 4;

    virtual ~CFltBase() = default;

    // Answers the processed image. It answers `image` itself when the filter is off, and also, after an error
    // line, when there is no image, its format is not accepted or the filter throws an EFilter.
    CImageLayout2D* Execute(CDriver* driver, CProcHead* request, CImageLayout2D* image);

    // Whether a run, as configured now, delivers a new image rather than changing its input.
    virtual bool HasWork() const = 0;

    const std::string& GetName() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    // Answers HasWork.
    bool SetEnabled(bool enabled);

    TImageBufferPixelFormat GetOutputFormat() const { return m_outputFormat; }
    void SetOutputFormat(TImageBufferPixelFormat format);

    const std::set<TImageBufferPixelFormat>& GetInputFormats() const { return m_supportedFormats; }
    bool IsFormatSupported(TImageBufferPixelFormat format) const { return m_supportedFormats.contains(format); }
    // Unlike IsFormatSupported, a filter that has registered no format accepts every image.
    virtual bool IsLayoutSupported(const CImageLayout2D* image) const;
    // The accepted formats, those closest to `wanted` first. Valid until the next call.
    const FormatList& GetPreferredInputFormats(TImageBufferPixelFormat wanted);

protected:
    CFltBase(std::string name, bool enabled);

    // Gets an image of an accepted format. Answers it, changed in place, or the image of InstallOutput.
    virtual CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) = 0;

    // Within a class of formats, those registered first are preferred.
    void RegisterInputFormat(TImageBufferPixelFormat format);
    void RegisterInputFormats(std::span<const TImageBufferPixelFormat> formats);
    void RegisterInputFormats(std::initializer_list<TImageBufferPixelFormat> formats) {
        RegisterInputFormats(std::span(formats.begin(), formats.size()));
    }

    // Throws EInvalidInputFormat for no image and, after releasing its buffer, for one that is not accepted.
    void ValidateInputLayout(CImageLayout2D* image) const;

    // Makes m_pCurrentOutput a new image with the attributes of `input`, in the application's buffer if it is the
    // request's last one. Execute releases it if an EFilter follows; after success the filter unlocks `input`.
    CImageLayout2D& InstallOutput(CDriver* driver, CProcHead* request, const CImageLayout2D& input,
                                  TImageBufferPixelFormat format, int width, int height);

    CImageLayout2D m_outputLayout{ibpfMono8};
    CImageLayout2D* m_pCurrentOutput = nullptr;  // m_outputLayout, the application's buffer or an input

private:
    enum FormatClass { MonoLow, MonoHigh, MultiLow, MultiHigh, Planar, FormatClassCount };

    static FormatClass classOf(TImageBufferPixelFormat format);
    static std::size_t FindClosestBitDepthFormat(const FormatList& formats, TImageBufferPixelFormat wanted);
    void releaseOutput(const CImageLayout2D& input);

    std::string m_name;
    bool m_enabled;
    TImageBufferPixelFormat m_outputFormat = ibpfRaw;
    CImageLayout2D* m_installedOutput = nullptr;  // by the run in progress

    std::set<TImageBufferPixelFormat> m_supportedFormats;
    std::array<FormatList, FormatClassCount> m_formatsByClass;
    FormatList m_preferredFormats;
    TImageBufferPixelFormat m_preferredFormatsKey = ibpfRaw;
};

}  // namespace ox
