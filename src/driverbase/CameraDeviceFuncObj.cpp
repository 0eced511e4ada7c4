/*
 * Controls exposure and gain by the brightness of captured images, and builds the property lists
 * for this control and for HDR. CreateAutoControlParameters has to run first, since it stores the
 * indices by which the other methods find their entries; InitAutoControlDefaults then fills in the
 * limits. ReadAutoControlSettings copies settings into a request's data, and ApplyAutoControl
 * later measures that request's image and spends the resulting correction factor on exposure, gain
 * or both. The chosen values live in m_expose_us and m_gain_dB under m_controlLock and return to
 * the properties when a control is switched off.
 */
#include "driverbase/CameraDeviceFuncObj.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/Clamp.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/PropertyErrors.h"

namespace ox {

namespace {

constexpr int kOn = 1;
// The list starts out hidden; updateAutoControlVisibility shows it once gain or exposure control
// is on.
constexpr std::uint32_t kHiddenList = CompFlag::ReadWrite | CompFlag::Hidden;
constexpr std::uint32_t kTunable = CompFlag::Normal | CompFlag::Tunable;
// Below this step width the exposure is set in microseconds; above it the sensor works in lines, and
// very short exposures are not worth controlling.
constexpr int kCoarseExposeStep_us = 25;
constexpr int kCoarseExposeMinimum_us = 750;

constexpr DictEntry kAoiModes[] = {{"Centered", AoiMode::Centered}, {"Full", AoiMode::Full}, {"User", AoiMode::User}};
constexpr DictEntry kControllerSpeeds[] = {{"Slow", ControllerSpeed::Slow},
                                           {"Medium", ControllerSpeed::Medium},
                                           {"Fast", ControllerSpeed::Fast},
                                           {"User", ControllerSpeed::User}};

struct PresetSpeed {
    ControllerSpeed speed;
    PidParameters parameters;
};
// The numbers are controller gain, integral time and derivative time in milliseconds. A higher
// gain and a shorter integral time make the controller react more strongly. User has no row here,
// because its parameters come from the ControllerParameter list.
constexpr PresetSpeed kPresetSpeeds[] = {
    {ControllerSpeed::Slow, {0.05, 6000.0, 0.0}},
    {ControllerSpeed::Medium, {0.5, 3200.0, 0.0}},
    {ControllerSpeed::Fast, {1.0, 850.0, 0.0}},
};

bool hasLimit(CCompAccess property, int index) {
    return property.propHasValue(index);
}

// The limits of a double property, or what stands for none, are written to another.
void copyLimitsF(CCompAccess source, CCompAccess target) {
    // A missing step is written as 1.0 and a missing bound as the largest finite double of its
    // sign, so the target ends up with all three limits in any case.
    const double step = hasLimit(source, ValueIndex::Step) ? source.propReadF(ValueIndex::Step) : 1.0;
    const double low =
        hasLimit(source, ValueIndex::Min) ? source.propReadF(ValueIndex::Min) : -std::numeric_limits<double>::max();
    const double high =
        hasLimit(source, ValueIndex::Max) ? source.propReadF(ValueIndex::Max) : std::numeric_limits<double>::max();
    target.propWriteF(high, ValueIndex::Max).propWriteF(low, ValueIndex::Min).propWriteF(step, ValueIndex::Step);
}

// A property without a step counts as having step 1, which also puts it on the fine side of
// kCoarseExposeStep_us.
int stepOf(CCompAccess property) {
    return hasLimit(property, ValueIndex::Step) ? property.propReadI(ValueIndex::Step) : 1;
}

void copyLimitsI(CCompAccess source, CCompAccess target) {
    target.propWriteI(source.propMaxI(), ValueIndex::Max)
        .propWriteI(source.propMinI(), ValueIndex::Min)
        .propWriteI(stepOf(source), ValueIndex::Step);
}

// Compares the numbers and not the names, so an entry with another text but the same value counts
// as present.
bool dictionaryHasValue(CCompAccess property, int value) {
    TranslationDict dictionary;
    property.propGetTranslationDict(dictionary);
    return std::any_of(dictionary.begin(), dictionary.end(), [&](const auto& entry) { return entry.second == value; });
}

}  // namespace

CCameraDeviceFuncObj::CCameraDeviceFuncObj(CDriver* driver)
    : CDeviceFuncObj(driver), m_autoControl(std::make_unique<CAutoGain>()) {}

CCameraDeviceFuncObj::~CCameraDeviceFuncObj() = default;

// Builds the parameter list and the three selectors with their starting values. The four gain and
// exposure limits get no range here, since that depends on the sensor's properties, which
// InitAutoControlDefaults is given.
void CCameraDeviceFuncObj::CreateAutoControlParameters(EntryIndex listIndex, EntryIndex modeIndex, EntryIndex gainIndex,
                                                       EntryIndex exposeIndex, CCompAccess aoiTemplate) {
    const ListBuilder camera(m_caCameraList);
    const ListBuilder parameters = camera.addList(listIndex, "AutoControlParameters", kHiddenList);
    m_caAoiMode = parameters.addInt(AutoControlEntry::AoiMode, "AoiMode").dict(kAoiModes).value(AoiMode::Centered);
    // The area has the same entries as the template and stays hidden until AoiMode is User.
    CComponentList::AddCopy(parameters, aoiTemplate, "Aoi", AutoControlEntry::Aoi).setHidden(true);
    // Given on an 8-bit scale for all formats; ReadAutoControlSettings shifts it up to the bit
    // depth of the transfer format.
    parameters.addInt(AutoControlEntry::DesiredAverageGreyValue, "DesiredAverageGreyValue")
        .max(255)
        .min(0)
        .step(1)
        .value(128)
        .doc("For multi-byte pixel formats, this will refer to the 8 MSBs");
    m_caControllerSpeed = parameters.addInt(AutoControlEntry::ControllerSpeed, "ControllerSpeed", kTunable)
                              .dict(kControllerSpeeds)
                              .value(ControllerSpeed::Fast)
                              .defaultValue(ControllerSpeed::Fast);
    // Added to the number of captures in flight to give the distance between two corrections, so a
    // larger value makes the control act less often.
    parameters.addInt(AutoControlEntry::ControllerDelay_Images, "ControllerDelay_Images")
        .max(10000000)
        .min(0)
        .step(1)
        .value(1);
    const ListBuilder controller = parameters.addList(AutoControlEntry::ControllerParameter, "ControllerParameter");
    controller.addDouble(ControllerParameterEntry::ControllerGain, "ControllerGain")
        .max(100.0)
        .min(0.0)
        .step(0.001)
        .value(0.5);
    controller.addDouble(ControllerParameterEntry::IntegralTime_ms, "IntegralTime_ms")
        .max(1000000.0)
        .min(0.0001)
        .step(0.0001)
        .value(850.0);
    controller.addDouble(ControllerParameterEntry::DerivativeTime_ms, "DerivativeTime_ms")
        .max(10000.0)
        .min(0.0)
        .step(0.0001)
        .value(0.0);
    parameters.addDouble(AutoControlEntry::GainUpperLimit_dB, "GainUpperLimit_dB");
    parameters.addDouble(AutoControlEntry::GainLowerLimit_dB, "GainLowerLimit_dB");
    parameters.addInt(AutoControlEntry::ExposeUpperLimit_us, "ExposeUpperLimit_us");
    parameters.addInt(AutoControlEntry::ExposeLowerLimit_us, "ExposeLowerLimit_us");

    m_caAutoControlMode =
        camera.addInt(modeIndex, "AutoControlMode").dict({{"Standard", AutoControlMode::Standard}}).value(0);
    m_caAutoGainControl = camera.addInt(gainIndex, "AutoGainControl").dict(kOffOn).value(0);
    m_caAutoExposeControl = camera.addInt(exposeIndex, "AutoExposeControl").dict(kOffOn).value(0);

    // Indices are kept beside the handles because a request carries its own setting: the same
    // index finds the matching entry in the camera list of any of them.
    m_autoControlListIndex = listIndex.value;
    m_autoControlModeIndex = modeIndex.value;
    m_autoGainControlIndex = gainIndex.value;
    m_autoExposeControlIndex = exposeIndex.value;
    OnAutoControlPropertiesCreated(m_caAutoControlMode, m_caAutoGainControl, m_caAutoExposeControl);
}

// Takes the ranges of the limits from the sensor's gain and exposure properties and gives the
// limits their starting values. It finds the list through m_autoControlListIndex, so
// CreateAutoControlParameters must have run.
void CCameraDeviceFuncObj::InitAutoControlDefaults(CCompAccess gainProperty, CCompAccess exposeProperty) {
    const CCompAccess parameters = m_caCameraList.child(m_autoControlListIndex);
    const auto entry = [&](AutoControlEntry index) { return parameters.child(index); };

    const double gainLow = hasLimit(gainProperty, ValueIndex::Min) ? gainProperty.propReadF(ValueIndex::Min)
                                                                   : -std::numeric_limits<double>::max();
    const double gainHigh = hasLimit(gainProperty, ValueIndex::Max) ? gainProperty.propReadF(ValueIndex::Max)
                                                                    : std::numeric_limits<double>::max();
    const CCompAccess gainLowerLimit = entry(AutoControlEntry::GainLowerLimit_dB);
    copyLimitsF(gainProperty, gainLowerLimit);
    gainLowerLimit.propWriteF(gainLow);
    // 0 dB where the sensor allows it; the limits would refuse it otherwise.
    gainLowerLimit.propWriteF(clamp(0.0, gainLow, gainHigh));
    const CCompAccess gainUpperLimit = entry(AutoControlEntry::GainUpperLimit_dB);
    copyLimitsF(gainProperty, gainUpperLimit);
    gainUpperLimit.propWriteF(gainHigh);

    const CCompAccess exposeLowerLimit = entry(AutoControlEntry::ExposeLowerLimit_us);
    const int exposeStep = stepOf(exposeProperty);
    const int exposeMin = exposeProperty.propMinI();
    // With a coarse step the lower limit may not go below 750 us: a sensor minimum of 30 starts it
    // at 750, one of 1000 at 1000.
    if (exposeStep >= kCoarseExposeStep_us) {
        exposeLowerLimit.propWriteI(exposeProperty.propMaxI(), ValueIndex::Max)
            .propWriteI(kCoarseExposeMinimum_us, ValueIndex::Min)
            .propWriteI(exposeStep, ValueIndex::Step)
            .propWriteI(exposeMin > kCoarseExposeMinimum_us ? exposeMin : kCoarseExposeMinimum_us);
    } else {
        copyLimitsI(exposeProperty, exposeLowerLimit);
        // Starts at 1 or more, because AdjustExpose multiplies the exposure by a factor, and an
        // exposure of 0 would stay 0 whatever the factor.
        exposeLowerLimit.propWriteI(exposeMin >= 1 ? exposeMin : 1);
    }
    const CCompAccess exposeUpperLimit = entry(AutoControlEntry::ExposeUpperLimit_us);
    copyLimitsI(exposeProperty, exposeUpperLimit);
    // Starts at the exposure that is set now and not at the sensor's maximum, so the control does
    // not expose for longer than that until someone raises the limit.
    exposeUpperLimit.propWriteI(exposeProperty.propReadI());
}

void CCameraDeviceFuncObj::LinkAutoControlHandler(CCompAccess method) {
    // These are the entries that switch a control or decide which others are visible, so a change
    // of one has to run the handler.
    for (CCompAccess selector :
         {m_caAutoControlMode, m_caAutoGainControl, m_caAutoExposeControl, m_caAoiMode, m_caControllerSpeed}) {
        selector.compLink(method);
    }
}

// Hands values over between properties and control when a control is switched on or off, reports
// through the two flags which of them are automatic, and refreshes the visibility. In a mode other
// than Standard all of this is left to OnAutoControlModeChanged.
void CCameraDeviceFuncObj::OnAutoControlParameterChanged(CCompAccess cameraList, CCompAccess gainProperty,
                                                         bool& gainAutomatic, CCompAccess exposeProperty,
                                                         bool& exposeAutomatic) {
    if (cameraList.child(m_autoControlModeIndex).propReadI<AutoControlMode>() != AutoControlMode::Standard) {
        OnAutoControlModeChanged(cameraList, gainProperty, gainAutomatic, exposeProperty, exposeAutomatic);
        return;
    }
    const CCompAccess parameters = cameraList.child(m_autoControlListIndex);
    const CCompAccess speed = parameters.child(AutoControlEntry::ControllerSpeed);
    // Checked first, so that repeated calls do not add the entry twice.
    if (!dictionaryHasValue(speed, static_cast<int>(ControllerSpeed::User))) {
        speed.propAddTranslationEntry("User", ControllerSpeed::User);
    }

    const int gainControl = cameraList.child(m_autoGainControlIndex).propReadI();
    const int exposeControl = cameraList.child(m_autoExposeControlIndex).propReadI();
    {
        const std::lock_guard guard(m_controlLock);
        // Switched off, the property keeps what the control chose last; switched on, the control starts
        // from the property.
        if (gainControl != m_lastGainControl) {
            const double current = gainProperty.propReadF();
            if (m_lastGainControl == kOn) {
                if (m_gain_dB != current) {
                    gainProperty.propWriteF(m_gain_dB);
                }
            } else {
                m_gain_dB = current;
            }
            m_lastGainControl = gainControl;
        }
        if (exposeControl != m_lastExposeControl) {
            const int current = exposeProperty.propReadI();
            // Works like the gain above: the last state On means that the control is being left,
            // and any other that it is being entered.
            if (m_lastExposeControl == kOn) {
                if (m_expose_us != current) {
                    exposeProperty.propWriteI(m_expose_us);
                }
            } else {
                m_expose_us = current;
            }
            m_lastExposeControl = exposeControl;
        }
    }
    gainAutomatic = gainControl == kOn;
    exposeAutomatic = exposeControl == kOn;
    updateAutoControlVisibility(cameraList, gainAutomatic, exposeAutomatic);
}

void CCameraDeviceFuncObj::updateAutoControlVisibility(CCompAccess cameraList, bool gainOn, bool exposeOn) const {
    const CCompAccess parameters = cameraList.child(m_autoControlListIndex);
    const auto entry = [&](AutoControlEntry index) { return parameters.child(index); };
    // Hides the list as a whole while both controls are off; the entries inside keep their own
    // flags.
    parameters.setHidden(!gainOn && !exposeOn);
    for (AutoControlEntry shown :
         {AutoControlEntry::ControllerSpeed, AutoControlEntry::ControllerDelay_Images,
          AutoControlEntry::GainLowerLimit_dB, AutoControlEntry::GainUpperLimit_dB,
          AutoControlEntry::ExposeLowerLimit_us, AutoControlEntry::ExposeUpperLimit_us, AutoControlEntry::AoiMode}) {
        entry(shown).setHidden(false);
    }
    // The controller's parameters and the area matter just for the User choice of their selector,
    // since the presets and the other area modes bring their own numbers.
    entry(AutoControlEntry::ControllerParameter)
        .setHidden(entry(AutoControlEntry::ControllerSpeed).propReadI<ControllerSpeed>() != ControllerSpeed::User);
    entry(AutoControlEntry::Aoi).setHidden(entry(AutoControlEntry::AoiMode).propReadI<AoiMode>() != AoiMode::User);
}

// Leads to the camera list in the request's own setting, which may differ from the one that
// m_caCameraList refers to.
CCompAccess CCameraDeviceFuncObj::cameraListOf(const CProcHead* request) const {
    return request->GetSettingHandle()[m_caCameraList.compIndex()];
}

// Copies the control's settings from the request's setting into its data, where
// GetAutoControllerValue finds the grey value, the controller parameters and the area. The gain
// and exposure limits are not copied; AdjustExpose and AdjustGain read them from the list.
int CCameraDeviceFuncObj::ReadAutoControlSettings(CProcHead* request, TImageBufferPixelFormat transferFormat) {
    CCameraDeviceData& data = GetData<CCameraDeviceData>(request);
    const CCompAccess camera = cameraListOf(request);
    data.m_autoControlMode = camera.child(m_autoControlModeIndex).propReadI();
    data.m_autoGainControl = camera.child(m_autoGainControlIndex).propReadI();
    data.m_autoExposeControl = camera.child(m_autoExposeControlIndex).propReadI();

    const CCompAccess parameters = camera.child(m_autoControlListIndex);
    const auto entry = [&](AutoControlEntry index) { return parameters.child(index); };
    AutoControlData& control = data.m_autoControl;
    // Bits above 8: a 12-bit format gives 4, so a grey value of 128 becomes 2048. The lower bound
    // of 0 prevents a shift by a negative count for depths below 8.
    const int shift = std::max(0, CImageLayout2D::GetChannelBitDepth(transferFormat) - 8);
    control.desiredGreyValue =
        static_cast<double>(entry(AutoControlEntry::DesiredAverageGreyValue).propReadI<std::int64_t>() << shift);
    const CCompAccess controller = entry(AutoControlEntry::ControllerParameter);
    control.controller = {controller.child(ControllerParameterEntry::ControllerGain).propReadF(),
                          controller.child(ControllerParameterEntry::IntegralTime_ms).propReadF(),
                          controller.child(ControllerParameterEntry::DerivativeTime_ms).propReadF()};
    control.aoiMode = entry(AutoControlEntry::AoiMode).propReadI<std::uint32_t>();
    control.controllerDelay_Images = entry(AutoControlEntry::ControllerDelay_Images).propReadI<std::uint32_t>();
    control.controllerSpeed = entry(AutoControlEntry::ControllerSpeed).propReadI();
    const CCompAccess aoi = entry(AutoControlEntry::Aoi);
    control.userAoi = {
        aoi.child(AoiEntry::X).propReadI<std::uint32_t>(), aoi.child(AoiEntry::Y).propReadI<std::uint32_t>(),
        aoi.child(AoiEntry::W).propReadI<std::uint32_t>(), aoi.child(AoiEntry::H).propReadI<std::uint32_t>()};
    return 0;
}

// Answers null when the data at this number is of another type, which ApplyAutoControl takes as
// nothing to control by.
CCameraDeviceFuncObj::CCameraDeviceData* CCameraDeviceFuncObj::GetCameraData(int requestNr) {
    return dynamic_cast<CCameraDeviceData*>(GetDataAt(requestNr));
}

// Locks because AdjustGain may be changing the value at the same moment.
double CCameraDeviceFuncObj::GetGain_dB() const {
    const std::lock_guard guard(m_controlLock);
    return m_gain_dB;
}

int CCameraDeviceFuncObj::GetExpose_us() const {
    const std::lock_guard guard(m_controlLock);
    return m_expose_us;
}

void CCameraDeviceFuncObj::ApplyAutoControl(CProcHead* request, std::uint32_t capturesInFlight) {
    try {
        ApplyAutoControl({cameraListOf(request), GetCameraData(request->GetRequestNr()), request->m_pImageLayout},
                         capturesInFlight);
    } catch (const EInvalidListID&) {
        // A settings load has deleted the setting that this request was prepared from, to make it anew. The
        // image is good; there is just nothing to control by, and the next request brings the new setting.
    }
}

// Decides whether this image is used for a correction and how the factor is shared between
// exposure and gain. Other modes than Standard are left alone and do not advance the call counter.
void CCameraDeviceFuncObj::ApplyAutoControl(const AutoControlInput& input, std::uint32_t capturesInFlight) {
    const CCompAccess camera = input.cameraList;
    if (camera.child(m_autoControlModeIndex).propReadI<AutoControlMode>() != AutoControlMode::Standard) {
        return;
    }
    // Stays held while GetAutoControllerValue, AdjustExpose and AdjustGain lock the same mutex
    // again, so it has to be a recursive one.
    const std::lock_guard guard(m_controlLock);
    // Counted before the data is checked, so an image without data still takes its place in the
    // period.
    const std::uint32_t call = m_autoControl->NextCall();
    if (input.data == nullptr) {
        return;
    }
    // Captures already in flight do not show a new correction yet, and acting on them would
    // correct the same error twice. With 3 in flight and a delay of 1, calls 0, 4, 8 and so on are
    // used. A period of 0 would divide by zero below and means no control.
    const std::uint32_t period = capturesInFlight + input.data->m_autoControl.controllerDelay_Images;
    if (period == 0 || call % period != 0) {
        return;
    }
    const bool gain = camera.child(m_autoGainControlIndex).propReadI() == kOn;
    const bool expose = camera.child(m_autoExposeControlIndex).propReadI() == kOn;
    if (gain || expose) {
        m_correctionFactor = GetAutoControllerValue(input);
    }
    if (gain && expose) {
        // The exposure is spent first; the gain only moves while the exposure stands at its limit.
        const CCompAccess parameters = camera.child(m_autoControlListIndex);
        const int upper = parameters.child(AutoControlEntry::ExposeUpperLimit_us).propReadI();
        const double gainLow = parameters.child(AutoControlEntry::GainLowerLimit_dB).propReadF();
        // While the exposure is below its limit, the gain stays put even if part of the factor is
        // left over; the next correction starts from a new measurement.
        if (std::min(m_expose_us, upper) < upper) {
            AdjustExpose(input);
        } else if (m_gain_dB == gainLow) {
            AdjustExpose(input);
            AdjustGain(input);
        } else {
            AdjustGain(input);
        }
    } else if (gain) {
        AdjustGain(input);
    } else if (expose) {
        AdjustExpose(input);
    }
}

// Sets up the controller and the area for this image and answers the factor from Calculate.
// Without data or an image the factor is 1, which changes nothing.
double CCameraDeviceFuncObj::GetAutoControllerValue(const AutoControlInput& input) {
    const std::lock_guard guard(m_controlLock);
    CImageLayout2D* image = input.image;
    if (input.data == nullptr || image == nullptr) {
        return 1.0;
    }
    const AutoControlData& control = input.data->m_autoControl;
    const auto speed = input.cameraList.child(m_autoControlListIndex)
                           .child(AutoControlEntry::ControllerSpeed)
                           .propReadI<ControllerSpeed>();
    // Starts with the user's parameters or null, and a matching preset replaces it. A speed that
    // is neither User nor a preset leaves null, and the controller then keeps the parameters it
    // had.
    const PidParameters* parameters = speed == ControllerSpeed::User ? &control.controller : nullptr;
    for (const PresetSpeed& preset : kPresetSpeeds) {
        if (preset.speed == speed) {
            parameters = &preset.parameters;
        }
    }
    // An unchanged parameter leaves the controller's state alone.
    if (parameters != nullptr) {
        m_autoControl->SetGain(parameters->controllerGain);
        m_autoControl->SetIntegralTime(parameters->integralTime_ms);
        m_autoControl->SetDerivativeTime(parameters->derivativeTime_ms);
    }
    m_autoControl->SetSetpoint(control.desiredGreyValue);

    const auto width = static_cast<std::uint32_t>(image->GetWidth());
    const auto height = static_cast<std::uint32_t>(image->GetHeight());
    switch (static_cast<AoiMode>(control.aoiMode)) {
        case AoiMode::Centered:
            // A quarter of each dimension around the middle: a width of 640 gives an area 160 wide
            // that starts at 320 - 80 = 240.
            m_autoControl->SetAOI(width / 2 - (width / 4) / 2, height / 2 - (height / 4) / 2, width / 4, height / 4);
            break;
        case AoiMode::Full:
            m_autoControl->SetAOI(0, 0, width, height);
            break;
        case AoiMode::User:
            // Passed on as the user entered it; Calculate moves or shrinks it to fit the image.
            m_autoControl->SetAOI(control.userAoi.x, control.userAoi.y, control.userAoi.width, control.userAoi.height);
            break;
    }
    try {
        return m_autoControl->Calculate(image);
    } catch (const Eox& e) {
        GetLogWriter()->writeError("%s: Failed to calculate AGC/AEC parameters: %s(%d)\n",
                                   "ox::CCameraDeviceFuncObj::GetAutoControllerValue", e.getErrorString().c_str(),
                                   e.getErrorCode());
        return 0.0;
    }
}

// Multiplies the exposure by the correction factor within its limits and takes the part it has
// used out of the factor, so that AdjustGain can apply the rest. The result goes to m_expose_us
// and not to the property.
void CCameraDeviceFuncObj::AdjustExpose(const AutoControlInput& input) {
    const CCompAccess camera = input.cameraList;
    if (camera.child(m_autoExposeControlIndex).propReadI() != kOn || input.image == nullptr) {
        return;
    }
    const CCompAccess parameters = camera.child(m_autoControlListIndex);
    const int lower = parameters.child(AutoControlEntry::ExposeLowerLimit_us).propReadI();
    const int upper = parameters.child(AutoControlEntry::ExposeUpperLimit_us).propReadI();

    const std::lock_guard guard(m_controlLock);
    const int before = m_expose_us;
    // Clamped before it becomes an integer: a dark image asks for a factor that no int can hold.
    const double wanted = static_cast<double>(before) * m_correctionFactor;
    // NaN passes through no comparison and has no int value, so it is replaced by the lower limit.
    // It can arise from a setpoint of 0 together with a controller output of 0.
    const int exposure = std::isnan(wanted) ? lower : static_cast<int>(clamp<double>(wanted, lower, upper));
    if (before != 0 && exposure != 0) {
        // Going from 4000 to an upper limit of 5000 with a factor of 2 uses 1.25 of it and leaves
        // 1.6. The check above avoids a division by zero on either side.
        m_correctionFactor /= static_cast<double>(exposure) / before;
    }
    m_expose_us = exposure;
    GetLogWriter()->writeDebug("%s: cur_Exp %d newExpose %d acv %6.3f\n", "ox::CCameraDeviceFuncObj::AdjustExpose",
                               before, exposure, m_correctionFactor);
}

// Applies what is left of the correction factor to the gain, so in a combined step it must follow
// AdjustExpose.
void CCameraDeviceFuncObj::AdjustGain(const AutoControlInput& input) {
    const CCompAccess camera = input.cameraList;
    if (camera.child(m_autoGainControlIndex).propReadI() != kOn || input.image == nullptr) {
        return;
    }
    const CCompAccess parameters = camera.child(m_autoControlListIndex);
    const double low = parameters.child(AutoControlEntry::GainLowerLimit_dB).propReadF();
    const double high = parameters.child(AutoControlEntry::GainUpperLimit_dB).propReadF();

    const std::lock_guard guard(m_controlLock);
    // Decibels are turned into a linear factor, multiplied and turned back: 6 dB is about 2, and
    // with a factor of 2 the result is about 12 dB.
    const double x = std::pow(10.0, m_gain_dB / 20.0) * m_correctionFactor;
    // Zero and negative numbers have no logarithm; they give 0 dB, which the limits below may
    // still move.
    const double gain = x > 0.0 ? 20.0 * std::log10(x) : 0.0;
    m_gain_dB = clamp(gain, low, high);
    GetLogWriter()->writeDebug("%s: newGain %6.3f.\n", "ox::CCameraDeviceFuncObj::AdjustGain", gain);
}

// Builds the HDR list for a sensor with the given number of knee points and fixed modes, then
// links its selectors to OnHDRPropertyChanged. The user mode is offered if its bit is set in the
// options.
void CCameraDeviceFuncObj::RegisterHDRFeatures(EntryIndex index, int kneePointCount, int fixedModeCount, int options) {
    const ListBuilder hdr = ListBuilder(m_caCameraList).addList(index, "HDRControl");
    hdr.addInt(HDRControlEntry::HDREnable, "HDREnable").dict(kOffOn).value(0);
    const IntBuilder mode = hdr.addInt(HDRControlEntry::HDRMode, "HDRMode");
    // The number in the name is also the value, so 3 fixed modes give Fixed0 to Fixed2 with the
    // values 0 to 2.
    for (int i = 0; i < fixedModeCount; ++i) {
        mode.propAddTranslationEntry("Fixed" + std::to_string(i), i);
    }
    if ((options & kHDROptionUserMode) != 0) {
        mode.propAddTranslationEntry("User", kHDRModeUser);
    }
    mode.value(0);
    const bool withKneePoints = kneePointCount > 0;
    const IntBuilder count = hdr.addInt(HDRControlEntry::HDRKneePointCount, "HDRKneePointCount",
                                        withKneePoints ? CompFlag::Normal : CompFlag::ReadOnly);
    count.max(kneePointCount);
    // Without knee points the count is read-only and stays at 0, and no HDRKneePoints list is
    // made, which is why OnHDRPropertyChanged tests whether that list is valid.
    if (!withKneePoints) {
        count.min(0).value(0);
    } else {
        count.min(1).value(1);
        const ListBuilder kneePoints = hdr.addList(HDRControlEntry::HDRKneePoints, "HDRKneePoints");
        for (int i = 0; i < kneePointCount; ++i) {
            // OnHDRPropertyChanged reaches these lists by their position, starting at 0, so they
            // have to be added in this order.
            const ListBuilder kneePoint = kneePoints.addList(kAnyIndex, "HDRKneePoint-" + std::to_string(i));
            kneePoint.addInt(HDRKneePointEntry::HDRExposure_ppm, "HDRExposure_ppm");
            kneePoint.addInt(HDRKneePointEntry::HDRControlVoltage_mV, "HDRControlVoltage_mV");
        }
    }
    hdr.levelForAll(Level::Expert);
    OnHDRPropertiesCreated(hdr);

    const MethodBuilder changed = ListBuilder(GetDriver()->GetCallbacksListHandle())
                                      .addMethod(kAnyIndex, "CameraDeviceHDRPropChangedStub@ii",
                                                 handler<&CCameraDeviceFuncObj::OnHDRPropertyChanged>(this));
    // Just the entries on which the visibility depends are linked; the exposures and voltages of
    // the knee points affect no other entry.
    for (HDRControlEntry selector :
         {HDRControlEntry::HDREnable, HDRControlEntry::HDRMode, HDRControlEntry::HDRKneePointCount}) {
        hdr.child(selector).compLink(changed);
    }
}

// Shows the HDR entries that apply to the current choice. The mode needs HDR to be on; the count
// and the knee points need the user mode as well.
int CCameraDeviceFuncObj::OnHDRPropertyChanged(CCompAccess feature) {
    const auto sibling = [&](HDRControlEntry index) { return feature[index]; };
    const bool enabled = sibling(HDRControlEntry::HDREnable).propReadI() == kOn;
    const int mode = sibling(HDRControlEntry::HDRMode).propReadI();
    const CCompAccess count = sibling(HDRControlEntry::HDRKneePointCount);
    const int kneePointCount = count.propReadI();
    const bool withKneePoints = kneePointCount >= 1;
    const CCompAccess kneePoints = sibling(HDRControlEntry::HDRKneePoints);
    const bool userMode = enabled && mode == kHDRModeUser;

    sibling(HDRControlEntry::HDRMode).setHidden(!enabled);
    count.setHidden(!userMode);
    if (withKneePoints && kneePoints.compIsValid()) {
        kneePoints.setHidden(!userMode);
    }
    if (!withKneePoints || !kneePoints.compIsValid()) {
        return 0;
    }
    // Runs up to the largest possible count and not the current one, so that points dropped by a
    // lower count are hidden again. With a count of 2 out of 4 in user mode, points 0 and 1 are
    // shown, 2 and 3 hidden.
    for (int i = 0, last = count.propMaxI(); i < last; ++i) {
        const CCompAccess kneePoint = kneePoints.child(i);
        // Fewer lists than the maximum are accepted; the first missing one ends the walk.
        if (!kneePoint.compIsValid()) {
            break;
        }
        const bool hidden = !userMode || i + 1 > kneePointCount;
        kneePoint.setHidden(hidden);
        kneePoint.child(HDRKneePointEntry::HDRExposure_ppm).setHidden(hidden);
        kneePoint.child(HDRKneePointEntry::HDRControlVoltage_mV).setHidden(hidden);
    }
    return 0;
}

}  // namespace ox
