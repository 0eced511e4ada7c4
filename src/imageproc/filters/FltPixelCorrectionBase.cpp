/*
 * Sums calibration images into a shared correction image of 32-bit values and turns the sums into
 * correction data. While frames arrive, DoExecute adds them or, in another mode, copies the
 * correction values into the image. RestoreCorrectionImage ends the calibration: it averages the
 * sums, has the correction values computed from them and stores these as a byte record. A
 * calibration must begin with ResetAndAddFrame, which sets the size, the offsets and the frame
 * count. DoExecute and RestoreCorrectionImage take the same lock for their work on the shared
 * image.
 */
#include "imageproc/filters/FltPixelCorrectionBase.h"

#include <cstring>

#include "driverbase/Driver.h"
#include "foundation/Error.h"
#include "foundation/Format.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/ParameterAccessFilter.h"
#include "imageproc/filters/StoredBytes.h"

namespace ox {

namespace {

template <class Sample>
const Sample* sampleRow(const CImageLayout2D* image, int y) {
    return reinterpret_cast<const Sample*>(image->GetDataPtr() + std::ptrdiff_t{y} * image->GetLinePitch(0));
}

// Samples of more than one byte are read as 16 bits, which suits the registered formats: one
// channel of 8 to 16 bits.
std::uint32_t sampleAt(const CImageLayout2D* image, int x, int y) {
    if (image->GetBytesPerPixel() == 1) {
        return sampleRow<std::uint8_t>(image, y)[x];
    }
    return sampleRow<std::uint16_t>(image, y)[x];
}

}  // namespace

CFltPixelCorrectionBase::CFltPixelCorrectionBase(SharedCorrectionImage* correction, std::string name)
    : CFltBase(std::move(name), false), m_pCorrection(correction) {
    RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16});
}

CImageLayout2D* CFltPixelCorrectionBase::DoExecute(CDriver* driver, CProcHead* /*request*/, CImageLayout2D* image) {
    m_pCurrentOutput = image;
    // Held for the whole run, so that RestoreCorrectionImage cannot divide or store sums to which
    // a frame is only half added.
    const std::lock_guard lock(CorrectionLock());
    switch (m_mode) {
        case AddFrame:
        case AddLastFrame:
            // The last frame is added like the others; the averaging waits for
            // RestoreCorrectionImage.
            SumCorrectionData(image, driver, false);
            break;
        case ResetAndAddFrame:
            SumCorrectionData(image, driver, true);
            break;
        case TransmitCorrectionData:
            CopyCorrectionImage(image);
            break;
        default:
            break;
    }
    return image;
}

void CFltPixelCorrectionBase::PrepareCorrectionLayout(const CImageLayout2D* image, CDriver* driver) {
    CImageLayout2D& correction = Correction();
    correction.UnlockBuffer();
    // The sums have 32 bits whatever the depth of the image. Full 16-bit samples of 65535 fit
    // 65537 times before a sum overflows.
    driver->InstallBuffer(&correction, ibpfMono32, image->GetWidth(), image->GetHeight(),
                          SharedCorrectionImage::kBufferOptions);
}

void CFltPixelCorrectionBase::SumCorrectionData(CImageLayout2D* image, CDriver* driver, bool reset) {
    CImageLayout2D& correction = Correction();
    if (reset) {
        PrepareCorrectionLayout(image, driver);
        // The loop below only adds, so the buffer must start at zero.
        std::memset(correction.GetDataPtr(), 0, correction.GetSize());
        // The calibrated area is that of the first image; a correction image of another calibration has gone.
        removeAllAttributes(correction);
        correction.SetAttribute(CImageLayout2D::baOffsetX, image->GetAttributeOr(CImageLayout2D::baOffsetX, 0));
        correction.SetAttribute(CImageLayout2D::baOffsetY, image->GetAttributeOr(CImageLayout2D::baOffsetY, 0));
        // The count goes up only at the end of this method, once the frame is in the sums.
        m_pCorrection->summedFrames = 0;
    } else if (m_pCorrection->summedFrames == 0) {
        // RestoreCorrectionImage sets the count back to zero, so a frame that comes after it is
        // refused until the next reset.
        throw EImageProcessing(GetName() + ": No calibration has been started, the image is not added");
    } else if (image->GetWidth() != correction.GetWidth() || image->GetHeight() != correction.GetHeight() ||
               image->GetAttributeOr(CImageLayout2D::baOffsetX, 0) !=
                   correction.GetAttributeOr(CImageLayout2D::baOffsetX, 0) ||
               image->GetAttributeOr(CImageLayout2D::baOffsetY, 0) !=
                   correction.GetAttributeOr(CImageLayout2D::baOffsetY, 0)) {
        // Its pixels would land on other pixels' sums.
        throw EImageProcessing(GetName() + ": The image does not cover the area of the running calibration");
    }
    // The two images have the same size here: a reset took it from this image, and otherwise a
    // difference has been refused above. Their line pitches may still differ, so rows are
    // addressed separately.
    for (int y = 0; y < correction.GetHeight(); ++y) {
        auto* sums =
            reinterpret_cast<std::uint32_t*>(correction.GetDataPtr() + std::ptrdiff_t{y} * correction.GetLinePitch(0));
        for (int x = 0; x < correction.GetWidth(); ++x) {
            sums[x] += sampleAt(image, x, y);
        }
    }
    ++m_pCorrection->summedFrames;
}

void CFltPixelCorrectionBase::AverageCorrectionLayout(LogMsgWriter* log, std::uint32_t count) {
    // A count of zero would divide by zero, so the sums are left as they are.
    if (count == 0) {
        if (log != nullptr) {
            log->writeError("%s: Invalid parameter: Calibration end count %d.\n",
                            "ox::CFltPixelCorrectionBase::AverageCorrectionLayout", static_cast<int>(count));
        }
        return;
    }
    // Integer division drops the remainder: a sum of 1003 over 4 frames gives 250.
    ForEachCorrectionValue([count](std::uint32_t& value, int, int) { value /= count; });
}

void CFltPixelCorrectionBase::RestoreCorrectionImage(CDriver* driver, const CImageLayout2D* image,
                                                     std::uint32_t count) {
    LogMsgWriter* log = driver->GetLogWriter();
    std::vector<std::uint8_t> record;
    {
        const std::lock_guard lock(CorrectionLock());
        const std::uint32_t summed = m_pCorrection->summedFrames;
        // Cleared before the checks, so the calibration has ended even when nothing can be
        // computed.
        m_pCorrection->summedFrames = 0;
        if (summed == 0 || Correction().GetDataPtr() == nullptr) {
            if (log != nullptr) {
                log->writeError("%s: No calibration image has been summed up, no correction data computed.\n",
                                GetName().c_str());
            }
            return;
        }
        // Images refused on the way are not in the sums.
        AverageCorrectionLayout(log, summed != count ? summed : count);
        // One more than the largest sample value, for example 4096 for 12 bits.
        const auto scale = static_cast<std::uint32_t>(1U << image->GetChannelBitDepth());
        const int parity = image->GetAttributeOr(CImageLayout2D::baBayerMosaicParity, bmpUndefined);
        // An image without the attribute, or with a parity that is not one of a mosaic, is treated
        // as grey.
        if (isBayerParity(parity)) {
            CalculateCorrectionImageBayer(log, static_cast<std::uint32_t>(parity), scale);
        } else {
            CalculateCorrectionImageGrey(log, scale);
        }
        CImageLayout2D& correction = Correction();
        // CheckROI and CorrectionStart measure later images against these offsets.
        correction.SetAttribute(CImageLayout2D::baOffsetX, image->GetAttributeOr(CImageLayout2D::baOffsetX, 0));
        correction.SetAttribute(CImageLayout2D::baOffsetY, image->GetAttributeOr(CImageLayout2D::baOffsetY, 0));
        // The record is a copy of its own, which lets the storing below run without the lock.
        record = BuildStoredRecord();
    }
    // Outside the lock: the property library may call back into the stage.
    ParameterAccessFilter access(driver);
    StoreCorrectionData(access, record.data(), record.size());
}

// The record starts with width, height, format and attribute count, 16 bytes in all, followed by 8
// bytes for each attribute that is set. Zeros fill the head up to its fixed size, and the values
// follow with 2 bytes each. An image of 640 x 480 thus takes the head and 614400 bytes.
std::vector<std::uint8_t> CFltPixelCorrectionBase::BuildStoredRecord() const {
    const CImageLayout2D& correction = Correction();
    std::vector<std::uint8_t> record;
    record.reserve(kStoredHeadSize + 2 * static_cast<std::size_t>(correction.GetWidth()) * correction.GetHeight());
    appendU32(record, static_cast<std::uint32_t>(correction.GetWidth()));
    appendU32(record, static_cast<std::uint32_t>(correction.GetHeight()));
    appendU32(record, static_cast<std::uint32_t>(correction.GetPixelFormat()));
    // The pairs are gathered apart because their number stands before them and is known only after
    // the loop.
    std::vector<std::uint8_t> slots;
    std::uint32_t attributeCount = 0;
    for (int key = CImageLayout2D::baBayerMosaicParity; key <= CImageLayout2D::baSingleLineCorrection; ++key) {
        int value = 0;
        if (correction.GetAttribute(static_cast<CImageLayout2D::TBufferAttribute>(key), value)) {
            appendU32(slots, static_cast<std::uint32_t>(key));
            appendU32(slots, static_cast<std::uint32_t>(value));
            ++attributeCount;
        }
    }
    appendU32(record, attributeCount);
    record.insert(record.end(), slots.begin(), slots.end());
    // The values must begin at a fixed place. The head size has to hold 16 bytes plus 8 for each
    // attribute, since resize would cut off what goes beyond it.
    record.resize(kStoredHeadSize, 0);
    ForEachCorrectionValue([&](std::uint32_t value, int, int) { appendU16(record, ToStoredSample(value)); });
    return record;
}

// Throws unless the correction image covers the whole input image. It can also change the
// correction image, by giving geometry to data that have none, and therefore belongs under the
// lock when other threads use that image.
void CFltPixelCorrectionBase::CheckROI(const CImageLayout2D* image) {
    CImageLayout2D& correction = Correction();
    const int srcOffsetX = image->GetAttributeOr(CImageLayout2D::baOffsetX, 0);
    const int srcOffsetY = image->GetAttributeOr(CImageLayout2D::baOffsetY, 0);
    const int corrOffsetX = correction.GetAttributeOr(CImageLayout2D::baOffsetX, 0);
    const int corrOffsetY = correction.GetAttributeOr(CImageLayout2D::baOffsetY, 0);
    // 64 bits keep the size products below from overflowing.
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(correction.GetBytesPerPixel());
    // Data loaded without a header have no geometry: they take that of the first image.
    if (correction.GetWidth() == 0 && correction.GetHeight() == 0 && correction.GetSize() != 0 &&
        correction.GetSize() == pixelBytes * static_cast<std::uint64_t>(image->GetWidth()) *
                                    static_cast<std::uint64_t>(image->GetHeight())) {
        correction.Allocate(correction.GetPixelFormat(), image->GetWidth(), image->GetHeight());
    }
    // For an image at 100 with 200 columns and a correction image at 50 with 300, 200 + 100 - 50 =
    // 250 fits; with 260 columns it would be 310 and fail. The sum is made in 64 bits, so large
    // offsets cannot overflow it.
    const auto inside = [](int source, int corrected, int sourceSize, int correctedSize) {
        return source >= corrected && std::int64_t{sourceSize} + source - corrected <= std::int64_t{correctedSize};
    };
    // Without memory for all of its values the correction image covers nothing.
    const bool hasValues = correction.GetDataPtr() != nullptr &&
                           correction.GetSize() >= pixelBytes * static_cast<std::uint64_t>(correction.GetWidth()) *
                                                       static_cast<std::uint64_t>(correction.GetHeight());
    // Both directions must fit completely; a partial overlap is refused.
    if (hasValues && inside(srcOffsetX, corrOffsetX, image->GetWidth(), correction.GetWidth()) &&
        inside(srcOffsetY, corrOffsetY, image->GetHeight(), correction.GetHeight())) {
        return;
    }
    std::string text;
    sprintf(text,
            "%s: Cannot process data. The ROI of the input image(%d, %d(%dx%d)) does not intersect with the ROI of "
            "the correction image(%d, %d(%dx%d))",
            GetName().c_str(), srcOffsetX, srcOffsetY, image->GetWidth(), image->GetHeight(), corrOffsetX, corrOffsetY,
            correction.GetWidth(), correction.GetHeight());
    throw EImageProcessing(text);
}

void CFltPixelCorrectionBase::CheckApplicable(const CImageLayout2D* image) {
    // Comes first, as it may still have to give the correction image its geometry.
    CheckROI(image);
    if (GetScanMode(&Correction()) != GetScanMode(image)) {
        throw EInvalidInputFormat(GetName());
    }
}

// Address of the correction value for the image's first pixel. CheckROI must have passed before,
// or the differences may be negative and lead out of the buffer. With offsets 16 and 8 from the
// correction image, a line pitch of 2560 and 4 bytes per value, the distance is 8 * 2560 + 16 * 4
// = 20544 bytes.
std::uint8_t* CFltPixelCorrectionBase::CorrectionStart(const CImageLayout2D* image) const {
    const CImageLayout2D& correction = Correction();
    const int x0 =
        image->GetAttributeOr(CImageLayout2D::baOffsetX, 0) - correction.GetAttributeOr(CImageLayout2D::baOffsetX, 0);
    const int y0 =
        image->GetAttributeOr(CImageLayout2D::baOffsetY, 0) - correction.GetAttributeOr(CImageLayout2D::baOffsetY, 0);
    return correction.GetDataPtr() + std::ptrdiff_t{y0} * correction.GetLinePitch(0) +
           std::ptrdiff_t{x0} * correction.GetPixelPitch(0);
}

void CFltPixelCorrectionBase::CopyCorrectionImage(CImageLayout2D* image) {
    CheckROI(image);
    const std::uint8_t* start = CorrectionStart(image);
    // The step between rows is that of the correction image, which may be wider than the input
    // image.
    const int pitch = Correction().GetLinePitch(0);
    for (int y = 0; y < image->GetHeight(); ++y) {
        const auto* values = reinterpret_cast<const std::uint32_t*>(start + std::ptrdiff_t{y} * pitch);
        std::uint8_t* row = image->GetDataPtr() + std::ptrdiff_t{y} * image->GetLinePitch(0);
        for (int x = 0; x < image->GetWidth(); ++x) {
            // The 32-bit values are narrowed to the sample size of the image.
            if (image->GetBytesPerPixel() == 1) {
                row[x] = static_cast<std::uint8_t>(values[x]);
            } else {
                reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(values[x]);
            }
        }
    }
}

}  // namespace ox
