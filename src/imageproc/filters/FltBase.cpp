/*
 * Runs an image filter behind a guard and keeps what filters share: accepted formats, the output
 * layout and the order of preferred inputs. Execute checks the image, calls the derived DoExecute
 * and, on an EFilter, hands the input back unprocessed. InstallOutput notes the output of the run
 * in progress, so that Execute can release it after such a failure. Registered formats go into a
 * set for lookups and into lists by class, from which GetPreferredInputFormats builds and caches
 * its answer.
 */
#include "imageproc/filters/FltBase.h"

#include <cstdlib>
#include <utility>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/Error.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

constexpr const char* kExecute = "ox::CFltBase::Execute";

// Drops the line when there is no driver or log writer, so that Execute can report errors without
// checking either.
template <class... Args>
void logError(CDriver* driver, const char* format, Args... arguments) {
    if (driver != nullptr && driver->GetLogWriter() != nullptr) {
        driver->GetLogWriter()->writeError(format, arguments...);
    }
}

}  // namespace

void CheckPrimitive(prim::Status status, const char* where, const char* primitive) {
    if (status != prim::Status::Ok) {
        ThrowInternalException(where, prim::code(status), std::string("(") + primitive + ")");
    }
}

CFltBase::CFltBase(std::string name, bool enabled) : m_name(std::move(name)), m_enabled(enabled) {}

CImageLayout2D* CFltBase::Execute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    // A filter that is off passes on even a null image, without an error line.
    if (!m_enabled) {
        return image;
    }
    if (image == nullptr) {
        logError(driver, "%s of %s: ERROR! Invalid image layout pointer.\n", kExecute, m_name.c_str());
        return image;
    }
    if (!IsLayoutSupported(image)) {
        logError(driver, "%s of %s: ERROR! Wrong image format. %s is not supported by this filter.\n", kExecute,
                 m_name.c_str(), GetPixelFormatName(*image));
        return image;
    }
    // Forgets an output left by a run that ended in another kind of exception, which the catch
    // below does not handle. Otherwise a later failure could unlock that old image.
    m_installedOutput = nullptr;
    try {
        CImageLayout2D* result = DoExecute(driver, request, image);
        m_installedOutput = nullptr;
        return result;
    } catch (const EFilter& e) {
        logError(driver,
                 "%s of %s: ERROR! An exception was raised during filter execution(%s/%d). Returning unprocessed "
                 "image.\n",
                 kExecute, m_name.c_str(), e.getErrorString().c_str(), e.getErrorCode());
        // The image goes on unprocessed, so an output begun for it must not stay locked.
        releaseOutput(*image);
        return image;
    }
}

bool CFltBase::SetEnabled(bool enabled) {
    m_enabled = enabled;
    return HasWork();
}

void CFltBase::SetOutputFormat(TImageBufferPixelFormat format) {
    m_outputFormat = format;
    // A choice of format describes no image; the layout keeps its last description until a format is chosen.
    if (format != ibpfRaw && format != ibpfAuto) {
        m_outputLayout.Allocate(format, 0, 0);
    }
    m_pCurrentOutput = &m_outputLayout;
}

bool CFltBase::IsLayoutSupported(const CImageLayout2D* image) const {
    // No registration means no restriction, here even for null. ValidateInputLayout, by contrast,
    // rejects every image of such a filter.
    if (m_supportedFormats.empty()) {
        return true;
    }
    return image != nullptr && IsFormatSupported(image->GetPixelFormat());
}

// Register each format once and before the first GetPreferredInputFormats: the set ignores a
// duplicate but the class list keeps it, and registering does not discard a cached preference
// list.
void CFltBase::RegisterInputFormat(TImageBufferPixelFormat format) {
    m_supportedFormats.insert(format);
    m_formatsByClass[classOf(format)].push_back(format);
}

void CFltBase::RegisterInputFormats(std::span<const TImageBufferPixelFormat> formats) {
    for (const TImageBufferPixelFormat format : formats) {
        RegisterInputFormat(format);
    }
}

void CFltBase::ValidateInputLayout(CImageLayout2D* image) const {
    if (image == nullptr) {
        throw EInvalidInputFormat(m_name);
    }
    if (!IsFormatSupported(image->GetPixelFormat())) {
        image->UnlockBuffer();
        throw EInvalidInputFormat(m_name);
    }
}

// The one-channel test comes first, so Planar means several channels, at any depth. Up to 8 bits
// count as low, more as high.
CFltBase::FormatClass CFltBase::classOf(TImageBufferPixelFormat format) {
    const bool deep = CImageLayout2D::GetChannelBitDepth(format) > 8;
    if (CImageLayout2D::GetChannelCount(format) == 1) {
        return deep ? MonoHigh : MonoLow;
    }
    if (CImageLayout2D::IsPlanarFormat(format)) {
        return Planar;
    }
    return deep ? MultiHigh : MultiLow;
}

std::size_t CFltBase::FindClosestBitDepthFormat(const FormatList& formats, TImageBufferPixelFormat wanted) {
    // The first entry of the wanted depth, else the first of the nearest depth.
    const int depth = CImageLayout2D::GetChannelBitDepth(wanted);
    std::size_t closest = 0;
    for (std::size_t i = 1; i < formats.size(); ++i) {
        // The strict comparison keeps the earlier entry on a tie: with 12 bits wanted and depths 8
        // and 16 listed, both are 4 away and 8 stays. An empty list also gives 0, so the caller
        // must rule it out.
        if (std::abs(CImageLayout2D::GetChannelBitDepth(formats[i]) - depth) <
            std::abs(CImageLayout2D::GetChannelBitDepth(formats[closest]) - depth)) {
            closest = i;
        }
    }
    return closest;
}

// Joins the class lists in an order chosen by the class of `wanted`, then brings single entries
// forward by swapping. The list is rebuilt only for another key; an empty one counts as not built,
// which covers the first call with the key's initial value.
const CFltBase::FormatList& CFltBase::GetPreferredInputFormats(TImageBufferPixelFormat wanted) {
    if (!m_preferredFormats.empty() && wanted == m_preferredFormatsKey) {
        return m_preferredFormats;
    }
    struct Order {
        std::array<FormatClass, FormatClassCount> sections;
        int closestDepthSection;  // whose entry of the wanted depth moves to its front; -1 for none
    };
    static constexpr Order kMonoLow{{MonoLow, MonoHigh, Planar, MultiLow, MultiHigh}, -1};
    static constexpr Order kMonoHigh{{MonoHigh, MonoLow, Planar, MultiHigh, MultiLow}, 3};
    static constexpr Order kPlanar{{Planar, MultiLow, MultiHigh, MonoLow, MonoHigh}, -1};
    static constexpr Order kMultiLow{{MultiLow, MultiHigh, Planar, MonoLow, MonoHigh}, -1};
    static constexpr Order kMultiHigh{{MultiHigh, MultiLow, Planar, MonoHigh, MonoLow}, 3};

    const bool choice = wanted == ibpfRaw || wanted == ibpfAuto;
    const Order* order = &kMonoLow;
    if (!choice) {
        switch (classOf(wanted)) {
            case MonoLow:
                order = &kMonoLow;
                break;
            case MonoHigh:
                order = &kMonoHigh;
                break;
            case Planar:
                order = &kPlanar;
                break;
            case MultiLow:
                order = &kMultiLow;
                break;
            default:
                order = &kMultiHigh;
                break;
        }
    }
    m_preferredFormats.clear();
    for (int section = 0; section < FormatClassCount; ++section) {
        const FormatList& formats = m_formatsByClass[order->sections[section]];
        const std::size_t start = m_preferredFormats.size();
        m_preferredFormats.insert(m_preferredFormats.end(), formats.begin(), formats.end());
        // Section 3 holds the deep formats of the other channel kind, so a wish for 12-bit mono
        // puts a 12-bit colour format ahead of the other deep colour ones.
        if (section == order->closestDepthSection && !formats.empty()) {
            std::swap(m_preferredFormats[start],
                      m_preferredFormats[start + FindClosestBitDepthFormat(formats, wanted)]);
        }
    }
    // The wanted format, if accepted, goes first and the entry it displaces takes its place: 10,
    // 12, 14, 16 with 16 wanted becomes 16, 12, 14, 10.
    if (!choice) {
        for (TImageBufferPixelFormat& format : m_preferredFormats) {
            if (format == wanted) {
                std::swap(format, m_preferredFormats.front());
                break;
            }
        }
    }
    m_preferredFormatsKey = wanted;
    return m_preferredFormats;
}

CImageLayout2D& CFltBase::InstallOutput(CDriver* driver, CProcHead* request, const CImageLayout2D& input,
                                        TImageBufferPixelFormat format, int width, int height) {
    if (m_pCurrentOutput == nullptr) {
        m_pCurrentOutput = &m_outputLayout;
    }
    driver->InstallBuffer(request, m_pCurrentOutput, format, width, height);
    // Noted only once InstallBuffer has returned: if that throws, this run has no output to
    // release.
    m_installedOutput = m_pCurrentOutput;
    m_pCurrentOutput->CopyAttributes(input);
    return *m_pCurrentOutput;
}

void CFltBase::releaseOutput(const CImageLayout2D& input) {
    // An output that is the input itself is not unlocked here, since Execute returns that image to
    // its caller.
    if (m_installedOutput != nullptr && m_installedOutput != &input) {
        m_installedOutput->UnlockBuffer();
    }
    m_installedOutput = nullptr;
}

}  // namespace ox
