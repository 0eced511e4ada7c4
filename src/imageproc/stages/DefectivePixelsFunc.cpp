/*
 * Publishes the settings of the defective-pixel filter, turns them into a filter configuration for
 * each request and shows the length of the defect list as a property. The stage owns one list, and
 * the filter in each request's data works on it by address, so what one request calibrates serves
 * the others. A calibration mode lasts for one request: Prepare hands it to the filter and sets
 * the setting back to Off. A reset does not wait for an image, as the change handler empties the
 * list itself.
 */
#include "imageproc/stages/DefectivePixelsFunc.h"

#include <limits>
#include <string>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/Format.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/ParameterAccessFilter.h"

namespace ox {

namespace {

// Prepare narrows this limit and the cold deviation to eight bits, so neither range may grow past
// 255: a value of 256 would reach the filter as 0.
constexpr int kMaxLeakyLimit = 255;
constexpr int kDefaultLeakyLimit = 50;
constexpr int kMaxColdDeviation = 100;

constexpr DictEntry kModes[] = {{"Off", CFltDefectivePixel::Off},
                                {"Replace 3x1 average", CFltDefectivePixel::Replace3x1Average},
                                {"Replace 3x3 median", CFltDefectivePixel::Replace3x3Median},
                                {"Reset Calibration Data", CFltDefectivePixel::ResetCalibrationData},
                                {"Calibrate leaky pixel", CFltDefectivePixel::CalibrateLeakyPixel},
                                {"Calibrate cold pixel", CFltDefectivePixel::CalibrateColdPixel}};

}  // namespace

CDefectivePixelsFunc::CDefectivePixelsFunc(CDriver* driver) : CImageProcFunc(driver) {
    const ListBuilder list =
        GetImageProcessingList()
            .addList(ImageProcessingEntry::DefectivePixelsFilter, "DefectivePixelsFilter")
            .doc(
                "Features of this filter will allow to compensate defective pixels on the image sensor. Supported "
                "pixel input formats: Mono8, Mono10, Mono12, Mono14 and Mono16(Bayer and Mono)");
    m_caList = list;
    const IntBuilder mode = list.addInt(DefectivePixelsEntry::Mode, "Mode")
                                .dict(kModes)
                                .value(CFltDefectivePixel::Off)
                                .doc("Controls the operation mode this filter is currently operating in");
    list.addInt(DefectivePixelsEntry::LeakyPixelDeviation_ADCLimit, "LeakyPixelDeviation_ADCLimit")
        .range(0, kMaxLeakyLimit)
        .value(kDefaultLeakyLimit);
    list.addInt(DefectivePixelsEntry::ColdPixelDeviation_pc, "ColdPixelDeviation_pc")
        .format("%d %%")
        .range(0, kMaxColdDeviation)
        .value(CFltDefectivePixel::kDefaultColdDeviation);
    // The text is put together at run time so that the number it names follows kMaxDefects.
    std::string foundDoc;
    sprintf(foundDoc,
            "The amount of defective pixels that have been detected during the last calibration run(this filter "
            "supports the detection of up to %d pixels)",
            static_cast<int>(CFltDefectivePixel::kMaxDefects));
    // The handle is kept because PublishDefectCount and ResetCalibrationData write the count
    // through it.
    m_caFound = list.addInt(DefectivePixelsEntry::DefectivePixelsFound, "DefectivePixelsFound", CompFlag::ReadOnly)
                    .format("%d")
                    .range(0, std::numeric_limits<int>::max())
                    .value(0)
                    .doc(foundDoc);
    list.levelForAll(Level::Advanced);
    // The stage's address travels as the user value, and the static handler casts it back to this
    // very class; both ends must agree on the type.
    const CCompAccess handler =
        RegisterHandler("DefectivePixelsPropHandler@ii", Handler{&DefectivePixelsPropHandler, this});
    // Only Mode is linked. The two limits need no handler, since Prepare reads them afresh for
    // each request.
    mode.compLink(handler);
}

CDefectivePixelsFunc::~CDefectivePixelsFunc() = default;

// Every request gets a filter of its own, but all of them point to the one list of the stage,
// which therefore has to outlive them and be locked.
std::unique_ptr<CFuncObj::CFuncObjData> CDefectivePixelsFunc::CreateData() {
    return std::make_unique<CData>(&m_defects);
}

int CDefectivePixelsFunc::Prepare(CProcHead* request) {
    CFltDefectivePixel& filter = GetData<CData>(request).filter;
    const CCompAccess settings = GetSettings(request, ImageProcessingEntry::DefectivePixelsFilter);
    const int mode = settings[DefectivePixelsEntry::Mode].propReadI();
    // This comes before PreparePredecessor because it narrows the formats from which the links in
    // front choose; afterwards their choice would already be made.
    EnableFilter(request, filter, mode != CFltDefectivePixel::Off);
    const int result = PreparePredecessor(request);
    if (result != Result::Ok) {
        return result;
    }
    if (mode == CFltDefectivePixel::Off) {
        return Result::Ok;
    }
    // The arriving format is known only now that the links in front are prepared. It is also the
    // output format, as replacing pixels does not convert the image.
    filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
    // Kept apart from mode, so that the last step can tell a real calibration from a request that
    // only works out layouts: after the replacement below the two differ, and the setting keeps
    // its calibration mode for the next real request.
    int filterMode = mode;
    const bool calibrates =
        mode == CFltDefectivePixel::CalibrateLeakyPixel || mode == CFltDefectivePixel::CalibrateColdPixel;
    // A request that only works out layouts captures no image, so it must not use up the calibration.
    if (calibrates && request->GetRequestNr() == CProcHead::invalidID) {
        filterMode = CFltDefectivePixel::ResetCalibrationData;
    }
    filter.SetMode(filterMode);
    // Both reach the filter as their low eight bits.
    filter.SetLeakyLimit(
        static_cast<std::uint8_t>(settings[DefectivePixelsEntry::LeakyPixelDeviation_ADCLimit].propReadI()));
    filter.SetColdDeviation(
        static_cast<std::uint8_t>(settings[DefectivePixelsEntry::ColdPixelDeviation_pc].propReadI()));
    // With "Calibrate leaky pixel" set, the first real request passes that mode to its filter and
    // writes Off here; the next Prepare with the same setting reads Off and switches its filter
    // off.
    if (calibrates && filterMode == mode) {
        // Exactly one image is calibrated.
        settings[DefectivePixelsEntry::Mode].propWriteI(CFltDefectivePixel::Off);
    }
    return Result::Ok;
}

// The timer restarted here is read by CImageFormatConvertFunc::Execute, so it has to start before
// the filter runs. The count is published after each image, whatever the mode, because the mode in
// the setting may already be back to Off when a calibration runs.
int CDefectivePixelsFunc::Execute(CProcHead* request) {
    CData& data = GetData<CData>(request);
    request->m_imageProcTimer.restart();
    RunFilter(request, data.filter);
    PublishDefectCount();
    return ExecuteSuccessor(request);
}

// Only the size is taken under the lock. The property is written after its release, so that the
// property library is not entered with the list locked.
void CDefectivePixelsFunc::PublishDefectCount() {
    std::size_t count = 0;
    {
        const std::lock_guard lock(m_defects.lock);
        count = m_defects.positions.size();
    }
    m_caFound.propWriteI(static_cast<int>(count));
}

void CDefectivePixelsFunc::ReloadData() {
    ParameterAccessFilter access(GetDriver());
    std::uint64_t size = 0;
    std::uint32_t magic = 0;
    const std::uint8_t* payload = access.Read(DeviceSpecificDataEntry::DefectiveFilterParameter, size, magic);
    // The temporary filter serves only to decode the data: it fills the stage's list through the
    // pointer, and the entries remain when it is gone at the end of the statement.
    CFltDefectivePixel(&m_defects).LoadDefectList(payload, static_cast<std::size_t>(size), GetLogWriter());
    PublishDefectCount();
}

// Runs after each change of Mode and acts on one value only. The list belongs to the stage and not
// to a setting, so a reset in one setting empties it for all requests.
void CDefectivePixelsFunc::ResetCalibrationData(CCompAccess changed) {
    const CCompAccess mode = changed[DefectivePixelsEntry::Mode];
    if (mode.propReadI() != CFltDefectivePixel::ResetCalibrationData) {
        return;
    }
    {
        const std::lock_guard lock(m_defects.lock);
        m_defects.positions.clear();
    }
    // If this write brings in the handler again, the nested call finds Off and returns at the
    // check above, so it cannot recurse further. The lock is already released by then.
    mode.propWriteI(CFltDefectivePixel::Off);
    m_caFound.propWriteI(0);
}

std::intptr_t CDefectivePixelsFunc::DefectivePixelsPropHandler(CompHandle /*self*/, CompHandle /*subject*/,
                                                               const TaggedValue* userValues, std::size_t userCount,
                                                               TaggedValue* parameters, std::size_t parameterCount) {
    // The checks run from left to right, so the first user value is looked at only once it is
    // known to exist. Without a stage there is no log writer either, hence the plain refusal.
    if (parameterCount == 0 || userCount == 0 || userValues[0].tag != ValueType::Pointer ||
        userValues[0].value.pointer == nullptr) {
        return kHandlerRefused;
    }
    auto& stage = *static_cast<CDefectivePixelsFunc*>(userValues[0].value.pointer);
    const CompHandle changed = parameters[0].handle();
    try {
        stage.ResetCalibrationData(CCompAccess(changed));
    } catch (...) {
        // An exception must not unwind through the property library.
        ObjectHandlerBase::logCurrentException(stage.GetLogWriter());
        return Result::InternalError;
    }
    return static_cast<std::intptr_t>(changed);
}

}  // namespace ox
