/*
 * Keeps one correction image for the whole stage and lets the filter of each request apply it or
 * build it up. Prepare picks the filter's mode for the coming image, asking NextCalibrationStep
 * while a calibration runs, and marks the request that carries the last image. Execute runs the
 * filter and, for a marked request, has the finished correction stored. ReloadData goes the other
 * way: it checks the stored bytes, empties the correction and refills it from a record with a head
 * or from bare samples. One lock guards the countdown, another inside m_correction guards the
 * image.
 */
#include "imageproc/stages/PixelCorrectionFunc.h"

#include <cstring>
#include <type_traits>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/ParameterAccessFilter.h"
#include "imageproc/filters/StoredBytes.h"

namespace ox {

namespace {

// TransmitCorrectionData has to stay last: the constructor leaves it out by passing only the first
// three of these four entries.
constexpr DictEntry kModes[] = {{"Off", PixelCorrectionMode::Off},
                                {"On", PixelCorrectionMode::On},
                                {"Calibrate", PixelCorrectionMode::Calibrate},
                                {"TransmitCorrectionData", PixelCorrectionMode::TransmitCorrectionData}};

// The stored record's head: width, height, pixel format, attribute count, then the attribute slots.
enum StoredField : std::size_t { Width = 0, Height = 4, Format = 8, AttributeCount = 12, Attributes = 16 };
// No sensor of this family comes near it; a larger record is damaged.
constexpr std::uint32_t kMaxStoredSide = 1U << 15;

// The stage's name in its log lines, with the invalid characters of a log replaced.
template <class Filter>
const char* stageName();
// The primary template has no body, so a stage over a further filter links only once it has its
// own specialization here.
template <>
const char* stageName<CFltDarkCurrent>() {
    return "ox::CPixelCorrectionFunc<class ox::CFltDarkCurrent,short,int>";
}
template <>
const char* stageName<CFltFlatField>() {
    return "ox::CPixelCorrectionFunc<class ox::CFltFlatField,unsigned short,unsigned int>";
}
// Returns a temporary string, so its c_str() may be used only within the log call that asks for
// it.
template <class Filter>
std::string logOrigin(const char* method) {
    return LogMsgWriter::replaceInvalidLogChars(std::string(stageName<Filter>()) + "::" + method, '#');
}

}  // namespace

template <class Filter, class StoredSample, class Value>
CPixelCorrectionFunc<Filter, StoredSample, Value>::CPixelCorrectionFunc(CDriver* driver, const char* listName,
                                                                        DeviceSpecificDataEntry dataEntry,
                                                                        ImageProcessingEntry listEntry,
                                                                        bool withTransmit)
    : CImageProcFunc(driver), m_dataEntry(dataEntry), m_listEntry(listEntry) {
    const ListBuilder list =
        GetImageProcessingList()
            .addList(listEntry, listName)
            .doc(
                "Features of this filter will allow to compensate various image sensor related errors. Supported "
                "pixel input formats: Mono8, Mono10, Mono12, Mono14 and Mono16(Bayer and Mono)");
    const std::span<const DictEntry> modes(kModes, withTransmit ? std::size(kModes) : std::size(kModes) - 1);
    list.addInt(PixelCorrectionEntry::Mode, "Mode")
        .dict(modes)
        .value(PixelCorrectionMode::Off)
        .doc("Controls the operation mode this filter is currently operating in");
    list.addInt(PixelCorrectionEntry::CalibrationImageCount, "CalibrationImageCount")
        .range(1, kMaxCalibrationImageCount)
        .value(kDefaultCalibrationImageCount)
        .doc("The number of consecutive images to use for the calculation of the correction data");
    list.levelForAll(Level::Advanced);
}

template <class Filter, class StoredSample, class Value>
CPixelCorrectionFunc<Filter, StoredSample, Value>::~CPixelCorrectionFunc() = default;

template <class Filter, class StoredSample, class Value>
std::unique_ptr<CFuncObj::CFuncObjData> CPixelCorrectionFunc<Filter, StoredSample, Value>::CreateData() {
    // Each request's filter gets a pointer to the same m_correction, so images calibrated through
    // different requests add to one correction. The stage therefore has to outlive the data it
    // creates.
    return std::make_unique<CData>(&m_correction);
}

template <class Filter, class StoredSample, class Value>
int CPixelCorrectionFunc<Filter, StoredSample, Value>::Prepare(CProcHead* request) {
    CData& data = GetData<CData>(request);
    const CCompAccess settings = GetSettings(request, m_listEntry);
    const auto mode = settings[PixelCorrectionEntry::Mode].propReadI<PixelCorrectionMode>();
    // Calibration counts as enabled too, because the filter has to see the images in order to sum
    // them.
    EnableFilter(request, data.filter, mode != PixelCorrectionMode::Off);
    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    // Read only after the predecessors have been prepared, since they may change the pixel format
    // in the message.
    const TImageBufferPixelFormat arriving = request->m_prepareMsg.m_pixelFormat;
    // Modes other than Calibrate go to the filter under their own number, so the values of
    // PixelCorrectionMode must agree with the filter's modes.
    int filterMode = static_cast<int>(mode);
    // Clears a mark left by an earlier preparation of the same request data; otherwise Execute
    // could store a correction for an ordinary image.
    data.finishesCalibration = false;
    if (mode == PixelCorrectionMode::Calibrate) {
        // Tested before NextCalibrationStep, so that a refused image does not use up a step of the
        // countdown.
        if (!data.filter.IsFormatSupported(arriving)) {
            LogMsgWriter* log = GetLogWriter();
            log->writeError("%s: Format %s is not supported by filter %s.\n", logOrigin<Filter>("Prepare").c_str(),
                            CImageLayout2D::GetPixelFormatAsString(arriving),
                            LogMsgWriter::replaceInvalidLogChars(data.filter.GetName(), '#').c_str());
            return Result::InvalidInput;
        }
        if (request->GetRequestNr() == CProcHead::invalidID) {
            // A request that only works out layouts captures no image: it takes no step of the calibration.
            filterMode = CFltPixelCorrectionBase::Off;
        } else {
            std::tie(filterMode, data.finishesCalibration) = NextCalibrationStep(settings);
        }
    }
    // Raw and auto are choices still to be resolved, not real formats. Any other format is passed
    // on unchanged as the filter's output.
    if (arriving != ibpfRaw && arriving != ibpfAuto) {
        data.filter.SetOutputFormat(arriving);
    }
    data.filter.SetMode(filterMode);
    return Result::Ok;
}

// Counts one image per call. With a count of 5, the first call sets the countdown to 4 and answers
// ResetAndAddFrame, the next three answer AddFrame while it falls to 1, and the fifth answers
// AddLastFrame and sets it back to -1.
template <class Filter, class StoredSample, class Value>
std::pair<int, bool> CPixelCorrectionFunc<Filter, StoredSample, Value>::NextCalibrationStep(CCompAccess settings) {
    const std::lock_guard lock(m_calibrationLock);
    int filterMode = CFltPixelCorrectionBase::AddFrame;
    bool last = false;
    // -1 means that no calibration is running. The count is read only at this point, so changing
    // the setting midway takes effect with the next calibration.
    if (m_calibrationCountdown == -1) {
        const int count = settings[PixelCorrectionEntry::CalibrationImageCount].propReadI();
        m_calibrationImageCount = count;
        m_calibrationCountdown = count - 1;
        filterMode = CFltPixelCorrectionBase::ResetAndAddFrame;
        // A calibration over one image ends with its first.
        last = m_calibrationCountdown <= 0;
    } else if (m_calibrationCountdown == 1) {
        filterMode = CFltPixelCorrectionBase::AddLastFrame;
        last = true;
    } else {
        --m_calibrationCountdown;
    }
    if (last) {
        m_calibrationCountdown = -1;
        // Switching the mode off ends the calibration in the settings; if it stayed at Calibrate,
        // the next image prepared with them would start a new one.
        settings[PixelCorrectionEntry::Mode].propWriteI(PixelCorrectionMode::Off);
    }
    return {filterMode, last};
}

template <class Filter, class StoredSample, class Value>
int CPixelCorrectionFunc<Filter, StoredSample, Value>::Execute(CProcHead* request) {
    CData& data = GetData<CData>(request);
    RunFilter(request, data.filter);
    // Stored only after RunFilter, when the last image has passed through the filter. The mark is
    // cleared first, so one calibration is stored at most once, even if storing fails.
    if (data.finishesCalibration && data.filter.IsEnabled()) {
        data.finishesCalibration = false;
        if (request->m_pImageLayout != nullptr) {
            // A failure to store is only logged: the image itself is unaffected and still goes on
            // to the successor.
            try {
                data.filter.RestoreCorrectionImage(GetDriver(), request->m_pImageLayout,
                                                   static_cast<std::uint32_t>(m_calibrationImageCount));
            } catch (const Eox& error) {
                GetLogWriter()->writeError("%s: Failed to store the correction data: %s(%d)\n",
                                           data.filter.GetName().c_str(), error.getErrorString().c_str(),
                                           error.getErrorCode());
            }
        }
    }
    return ExecuteSuccessor(request);
}

template <class Filter, class StoredSample, class Value>
void CPixelCorrectionFunc<Filter, StoredSample, Value>::ReleaseResources() {
    // Taken because the filters of all requests point to this same image, and none may be working
    // in the buffer while it is detached.
    const std::lock_guard lock(m_correction.lock);
    m_correction.layout.UnlockBuffer();
    m_correction.layout.DetachBuffer();
}

// With nothing stored, the correction ends up empty. A record with the known magic must pass
// CheckStoredImage, and data with another magic are taken as bare samples. Damaged data return
// early, before the current correction is touched.
template <class Filter, class StoredSample, class Value>
void CPixelCorrectionFunc<Filter, StoredSample, Value>::ReloadData() {
    // Read before the lock is taken: the property library may call back into the stage.
    ParameterAccessFilter access(GetDriver());
    std::uint64_t size = 0;
    std::uint32_t magic = 0;
    const std::uint8_t* payload = access.Read(m_dataEntry, size, magic);
    // Checked whole before anything is released: damaged data must not cost the correction in use.
    const bool unknownHeader = payload == nullptr && size > 0;
    std::optional<StoredImageHead> head;
    if (payload != nullptr && magic == ParameterAccessFilter::kMagicDAED) {
        head = CheckStoredImage(payload, size);
    }
    if (unknownHeader || (magic == ParameterAccessFilter::kMagicDAED && !head)) {
        GetLogWriter()->writeError(
            "%s: The stored correction data are damaged (%d bytes) and are not used. The correction in use is "
            "kept.\n",
            logOrigin<Filter>("LoadCorrectionData").c_str(), static_cast<int>(size));
        return;
    }

    const std::lock_guard lock(m_correction.lock);
    CImageLayout2D& correction = m_correction.layout;
    // The sum so far belongs to the image being dropped, so its frame count has to go with it.
    m_correction.summedFrames = 0;
    correction.UnlockBuffer();
    correction.DetachBuffer();
    correction.Allocate(ibpfMono32, 0, 0);
    removeAllAttributes(correction);
    if (payload == nullptr) {
        return;
    }
    if (head) {
        LoadStoredImage(payload, *head);
    } else {
        LoadHeaderlessSamples(payload, size);
    }
}

template <class Filter, class StoredSample, class Value>
std::optional<typename CPixelCorrectionFunc<Filter, StoredSample, Value>::StoredImageHead>
CPixelCorrectionFunc<Filter, StoredSample, Value>::CheckStoredImage(const std::uint8_t* payload, std::uint64_t size) {
    const StoredBytesReader record({payload, static_cast<std::size_t>(size)});
    const auto width = record.u32(Width);
    const auto height = record.u32(Height);
    const auto format = record.u32(Format);
    const auto attributeCount = record.u32(AttributeCount);
    // The order matters: each optional is tested before it is dereferenced, and the size is
    // checked here so that the subtraction below cannot wrap around.
    const bool headValid = size >= CFltPixelCorrectionBase::kStoredHeadSize && width && height && format &&
                           attributeCount && *format == ibpfMono32 &&
                           *attributeCount <= CFltPixelCorrectionBase::kStoredAttributeSlots &&
                           *width <= kMaxStoredSide && *height <= kMaxStoredSide;
    // Multiplied in 64 bits. A 640 x 480 record has 307200 samples and so needs 614400 bytes after
    // the head, at 2 bytes each; a longer record is accepted as well.
    const std::uint64_t samples = headValid ? std::uint64_t{*width} * *height : 0;
    if (!headValid || samples * sizeof(StoredSample) > size - CFltPixelCorrectionBase::kStoredHeadSize) {
        return std::nullopt;
    }
    return StoredImageHead{*width, *height, *attributeCount};
}

template <class Filter, class StoredSample, class Value>
void CPixelCorrectionFunc<Filter, StoredSample, Value>::LoadStoredImage(const std::uint8_t* payload,
                                                                        const StoredImageHead& head) {
    const StoredBytesReader record({payload, CFltPixelCorrectionBase::kStoredHeadSize});
    CImageLayout2D& correction = m_correction.layout;
    GetDriver()->InstallBuffer(&correction, ibpfMono32, static_cast<int>(head.width), static_cast<int>(head.height),
                               SharedCorrectionImage::kBufferOptions);
    for (std::uint32_t i = 0; i < head.attributeCount; ++i) {
        // Each slot takes 8 bytes, the attribute's number and then its value: slot 2 starts at 16
        // + 16 = 32 and has its value at 36.
        const std::size_t slot = Attributes + 8 * std::size_t{i};
        // Dereferenced without a test, which relies on CheckStoredImage having limited the
        // attribute count to the slots within the head.
        correction.SetAttribute(static_cast<CImageLayout2D::TBufferAttribute>(*record.u32(slot)),
                                static_cast<int>(*record.u32(slot + 4)));
    }
    // The samples start after the full head, however few of its attribute slots are in use.
    CopySamples(payload + CFltPixelCorrectionBase::kStoredHeadSize, std::uint64_t{head.width} * head.height);
}

template <class Filter, class StoredSample, class Value>
void CPixelCorrectionFunc<Filter, StoredSample, Value>::LoadHeaderlessSamples(const std::uint8_t* payload,
                                                                              std::uint64_t size) {
    // No geometry: the filter takes that of the first image whose size matches.
    const std::uint64_t samples = size / sizeof(StoredSample);
    GetDriver()->InstallBuffer(&m_correction.layout, samples * sizeof(Value), SharedCorrectionImage::kBufferOptions);
    CopySamples(payload, samples);
}

// Widens each 2-byte sample to a 4-byte value. The caller must have installed a buffer for count
// values and hold the correction's lock.
template <class Filter, class StoredSample, class Value>
void CPixelCorrectionFunc<Filter, StoredSample, Value>::CopySamples(const std::uint8_t* samples, std::uint64_t count) {
    CImageLayout2D& correction = m_correction.layout;
    const int width = correction.GetWidth();
    for (std::uint64_t i = 0; i < count; ++i) {
        // Copied bytewise, since the payload need not be aligned for the sample type.
        StoredSample stored{};
        std::memcpy(&stored, samples + i * sizeof(StoredSample), sizeof(stored));
        // Sign-extended for offsets, zero-extended for gains.
        const auto value = static_cast<Value>(stored);
        std::uint8_t* target = correction.GetDataPtr() + i * sizeof(Value);
        if (width > 0) {
            const auto x = static_cast<std::int64_t>(i % static_cast<std::uint64_t>(width));
            const auto y = static_cast<std::int64_t>(i / static_cast<std::uint64_t>(width));
            target = correction.GetDataPtr() + y * correction.GetLinePitch(0) + x * std::int64_t{sizeof(Value)};
        }
        std::memcpy(target, &value, sizeof(value));
    }
}

// The member definitions are in this source file alone, so other files can link only the
// combinations instantiated here.
template class CPixelCorrectionFunc<CFltDarkCurrent, std::int16_t, std::int32_t>;
template class CPixelCorrectionFunc<CFltFlatField, std::uint16_t, std::uint32_t>;

}  // namespace ox
