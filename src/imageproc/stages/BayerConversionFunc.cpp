/*
 * A stage of the image-processing chain that converts Bayer mosaics to colour, mono or four planes
 * and can sharpen the result. The constructor builds the user's properties; Prepare reads them for
 * a request, settles the output format and loads the request's own filters; Execute runs those
 * filters and writes a finished white-balance calibration back to the user profile. Each request
 * has its own CData, but the work buffers, the converter and the calibration flag belong to the
 * stage, so Execute serialises its filter runs with a lock. PropertyChanged hides properties that
 * have no effect.
 */
#include "imageproc/stages/BayerConversionFunc.h"

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

constexpr std::uint32_t kHiddenProperty = CompFlag::Normal | CompFlag::Hidden;
constexpr std::uint32_t kHiddenList = CompFlag::ReadWrite | CompFlag::Hidden;

constexpr DictEntry kColorProcessing[] = {{"Auto", ColorProcessing::Auto},
                                          {"Raw", ColorProcessing::Raw},
                                          {"ColorBayer", ColorProcessing::ColorBayer},
                                          {"ColorBayerToMono", ColorProcessing::ColorBayerToMono},
                                          {"RawToPlanes", ColorProcessing::RawToPlanes}};
constexpr DictEntry kConversionModes[] = {{"Auto", BayerConversionMode::Auto},
                                          {"LinearInterpolation", BayerConversionMode::LinearInterpolation},
                                          {"AdaptiveEdgeSensing", BayerConversionMode::AdaptiveEdgeSensing},
                                          {"PackedInterpolation", BayerConversionMode::PackedInterpolation},
                                          {"LinearPacked", BayerConversionMode::LinearPacked}};
constexpr DictEntry kWhiteBalance[] = {{"TungstenLamp", WhiteBalance::TungstenLamp},
                                       {"HalogenLamp", WhiteBalance::HalogenLamp},
                                       {"FluorescentLamp", WhiteBalance::FluorescentLamp},
                                       {"DayLight", WhiteBalance::DayLight},
                                       {"PhotoFlash", WhiteBalance::PhotoFlash},
                                       {"BlueSky", WhiteBalance::BlueSky},
                                       {"User1", WhiteBalance::User1},
                                       {"User2", WhiteBalance::User2},
                                       {"User3", WhiteBalance::User3},
                                       {"User4", WhiteBalance::User4}};
constexpr DictEntry kCalibration[] = {{"Off", wbcOff},
                                      {"Calibrate Next Frame", wbcCalibrateNextFrame},
                                      {"!Calibrate Continuous", wbcCalibrateContinuous}};
constexpr DictEntry kFilter[] = {
    {"Off", BayerSharpen::Off}, {"Sharpen", BayerSharpen::Sharpen}, {"!Sharpen Y", BayerSharpen::SharpenY}};
constexpr DictEntry kAoiModes[] = {{"Centered", WhiteBalanceAoiMode::Centered},
                                   {"Full", WhiteBalanceAoiMode::Full},
                                   {"UseAoi", WhiteBalanceAoiMode::UseAoi}};
constexpr DictEntry kResults[] = {{"Unknown", WhiteBalanceResult::Unknown},
                                  {"OK", WhiteBalanceResult::OK},
                                  {"Unknown error", WhiteBalanceResult::UnknownError},
                                  {"Image too dark", WhiteBalanceResult::ImageTooDark},
                                  {"Image too bright", WhiteBalanceResult::ImageTooBright}};

constexpr const char* kDeprecated = "(This feature has been declared deprecated. Use 'ColorTwist' filter instead)";

// Shifts a user profile's number into the range of list entries: if User3 lies 2 above User1, it
// gives WhiteBalanceSettings1 + 2. This holds only while both enumerations number their profiles
// consecutively and in the same order.
EntryIndex profileEntry(int whiteBalance) {
    return static_cast<std::uint16_t>(static_cast<int>(BayerEntry::WhiteBalanceSettings1) + whiteBalance -
                                      static_cast<int>(WhiteBalance::User1));
}

}  // namespace

// The filters get pointers to buffers that belong to the stage, so a CData must not outlive its
// stage, and the filters of two requests must not run at the same time; Execute's lock sees to the
// latter.
CBayerConversionFunc::CData::CData(CBayerConversionFunc& stage)
    : m_bayer(&stage.m_converter, &stage.m_unpackedImage), m_sharpen(&stage.m_sharpenPlanes, &stage.m_sharpenRGB) {}

CBayerConversionFunc::CData::~CData() = default;

CBayerConversionFunc::CBayerConversionFunc(CDriver* driver, ColorProcessing defaultColorProcessing)
    : CImageProcFunc(driver) {
    createProperties(defaultColorProcessing);
}

CBayerConversionFunc::~CBayerConversionFunc() = default;

void CBayerConversionFunc::createProperties(ColorProcessing defaultColorProcessing) {
    const ListBuilder list = GetImageProcessingList();
    const IntBuilder colorProcessing =
        list.addInt(BayerEntry::ColorProcessing, "ColorProcessing")
            .dict(kColorProcessing)
            .value(defaultColorProcessing)
            .doc(
                "Defines the Bayer data processing mode of the driver. Whenever the driver encounters a Bayer data "
                "image it can be converted by this filter if this is desired.\nAuto: A driver specific default "
                "mode\nRaw: The Bayer data will NOT be converted\nColorBayer: The Bayer data will be converted into "
                "a color image\nColorBayerToMono: The Bayer data will be converted into a 'real' mono "
                "image\nRawToPlanes: The Bayer data will be converted into an image containing the 4 Bayer "
                "components as individual planes");
    list.addInt(BayerEntry::BayerConversionMode, "BayerConversionMode")
        .dict(kConversionModes)
        .value(BayerConversionMode::Auto)
        .doc("Defines the algorithm to use to convert Bayer data into a color image");
    const IntBuilder whiteBalance = list.addInt(BayerEntry::WhiteBalance, "WhiteBalance")
                                        .dict(kWhiteBalance)
                                        .value(WhiteBalance::User1)
                                        .doc(
                                            "Defines the gain factors to apply to the image during the Bayer to "
                                            "color conversion")
                                        .level(Level::Advanced);
    const IntBuilder calibration = list.addInt(BayerEntry::WhiteBalanceCalibration, "WhiteBalanceCalibration")
                                       .dict(kCalibration)
                                       .value(wbcOff)
                                       .doc("Defines the automatic white balance mode")
                                       .level(Level::Advanced);
    list.addInt(BayerEntry::Filter, "Filter")
        .dict(kFilter)
        .value(BayerSharpen::Off)
        .doc("Defines additional filters that can be applied to the image during color conversion")
        .level(Level::Advanced);

    const ListBuilder saturation =
        list.addList(BayerEntry::Saturation, "Saturation", kHiddenList)
            .doc(
                "Saturation property can be used only with PixelFormat YUV422Packed during Bayer conversion(These "
                "features have been declared deprecated. Use 'ColorTwist' filter instead)");
    saturation.addInt(0, "Mode", kHiddenProperty)
        .dict(kOffOn)
        .value(0)
        .doc(std::string("Enables the filter") + kDeprecated);
    saturation.addInt(1, "Saturation_pc", kHiddenProperty)
        .range(0, 400, 1)
        .value(100)
        .doc(std::string("Defines the saturation in percent") + kDeprecated);
    saturation.addDouble(2, "UVWeighting", kHiddenProperty)
        .format("%.3f")
        .range(0.0, 2.0, 0.025)
        .value(1.4)
        .doc(std::string("Weighting factor between the color differences U and V") + kDeprecated);
    saturation.levelForAll(Level::Advanced);

    // One template carries the layout of a profile; the copies differ in name and entry only. Copy
    // i = 0 is named WhiteBalanceSettings-1 and sits at the entry that profileEntry gives for
    // User1, which is where ApplyWhiteBalanceSettings and PropertyChanged look it up.
    m_caWhiteBalanceParameter = createProfileTemplate();
    std::array<CCompAccess, kUserProfileCount> profiles;
    for (int i = 0; i < kUserProfileCount; ++i) {
        profiles[static_cast<std::size_t>(i)] =
            CComponentList::AddCopy(list, m_caWhiteBalanceParameter, "WhiteBalanceSettings-" + std::to_string(i + 1),
                                    profileEntry(static_cast<int>(WhiteBalance::User1) + i));
    }

    // The stage's own address goes along as the handler's user value and comes back to
    // PropChangedStub as userValues[0], so the stage has to live as long as these links can fire.
    const CCompAccess changed = RegisterHandler("BayerConversionPropChangedStub@ii", Handler{&PropChangedStub, this});
    // BayerConversionMode and Filter need no link, because PropertyChanged reads neither of their
    // values.
    colorProcessing.compLink(changed);
    whiteBalance.compLink(changed);
    calibration.compLink(changed);
    for (const CCompAccess& profile : profiles) {
        profile.compLink(changed);
    }
}

// Puts the new list into the list reached through the driver's AOI template, and copies that
// template into it for the measuring area. The result is a pattern only; requests read the copies
// that createProperties makes of it.
CCompAccess CBayerConversionFunc::createProfileTemplate() const {
    const CCompAccess aoiTemplate = GetDriver()->GetLists().aoiTemplate;
    const ListBuilder templates(aoiTemplate.compGetParam3());
    const ListBuilder profile =
        templates.addList(kAnyIndex, "WhiteBalanceParameter")
            .doc("A list containing features to manually control automatic white balance correction of Bayer data")
            .level(Level::Advanced);
    // Must stay the first entry of the profile: PropertyChanged takes the profile's first child
    // and reads it as the AOI mode.
    profile.addInt(WhiteBalanceEntry::WBAoiMode, "WBAoiMode")
        .dict(kAoiModes)
        .value(WhiteBalanceAoiMode::Centered)
        .doc("Defines the AOI mode to use for white balancing the Bayer to color image conversion")
        .level(Level::Expert);
    const ListBuilder aoi(CComponentList::AddCopy(profile, aoiTemplate, "WBAoi", WhiteBalanceEntry::WBAoi));
    // Hidden to match the default mode Centered; PropertyChanged shows the AOI once the mode is
    // UseAoi.
    aoi.hidden();
    IntBuilder(aoi.child(AoiEntry::X)).min(0).value(295).doc("The X-offset of the AOI used for white balancing");
    IntBuilder(aoi.child(AoiEntry::Y)).min(0).value(215).doc("The Y-offset of the AOI used for white balancing");
    IntBuilder(aoi.child(AoiEntry::W)).range(0, 100000).value(50).doc("The width of the AOI used for white balancing");
    IntBuilder(aoi.child(AoiEntry::H)).range(0, 100000).value(50).doc("The height of the AOI used for white balancing");
    aoi.levelForAll(Level::Expert);
    profile.addDouble(WhiteBalanceEntry::TotalGain, "TotalGain")
        .format("%.3f")
        .range(0.1, 4.0, 0.005)
        .value(1.0)
        .doc("The overall gain to apply during Bayer to color conversion")
        .level(Level::Advanced);
    profile.addDouble(WhiteBalanceEntry::Offset, "Offset", kHiddenProperty)
        .format("%.1f")
        .range(-100.0, 100.0, 0.1)
        .value(0.0)
        .doc("The overall offset to apply during Bayer to color conversion")
        .level(Level::Advanced);
    struct Gain {
        WhiteBalanceEntry entry;
        const char* name;
        const char* colour;
    };
    constexpr Gain kGains[] = {{WhiteBalanceEntry::RedGain, "RedGain", "red"},
                               {WhiteBalanceEntry::GreenGain, "GreenGain", "green"},
                               {WhiteBalanceEntry::BlueGain, "BlueGain", "blue"}};
    for (const Gain& gain : kGains) {
        profile.addDouble(gain.entry, gain.name)
            .format("%.3f")
            .range(0.1, 10.0, 0.005)
            .value(1.0)
            .doc(std::string("The ") + gain.colour + " gain to apply during Bayer to color conversion")
            .level(Level::Advanced);
    }
    profile.addInt(WhiteBalanceEntry::WBResult, "WBResult", CompFlag::ReadOnly)
        .dict(kResults)
        .doc("The result of the last white balance calibration")
        .level(Level::Advanced);
    return profile;
}

std::unique_ptr<CFuncObj::CFuncObjData> CBayerConversionFunc::CreateData() {
    return std::make_unique<CData>(*this);
}

bool CBayerConversionFunc::IsBayerSetting(CCompAccess settingEntry) const {
    // The device's answer for a setting whose images are colour mosaics.
    constexpr int kBayerMosaic = 2;
    return GetDriver()->QueryDeviceFuncObject(settingEntry) == kBayerMosaic;
}

// Runs in two halves around PreparePredecessor: before it the stage decides whether it converts
// and narrows the formats, after it the arriving pixel format is known and the output can be
// fixed. A predecessor's error is passed on unchanged; an Eox is logged and becomes InvalidState,
// other exceptions reach the caller.
int CBayerConversionFunc::Prepare(CProcHead* request) {
    try {
        CData& data = GetData<CData>(request);
        // Whether the destination may leave this stage, read before the stage narrows the formats itself.
        const bool destinationMayLeave = !request->m_prepareMsg.m_boImageUsedBehind &&
                                         IsFormatSupported(*request, request->m_prepareMsg.m_destinationFormat);
        const CCompAccess first = request->GetImageProcessingFirstEntry();
        auto colorProcessing = first[BayerEntry::ColorProcessing].propReadI<ColorProcessing>();
        bool convert = false;
        // Auto converts only when the device reports a mosaic for this setting, and then acts as
        // ColorBayer; otherwise it stays Auto and convert remains false. The explicit modes
        // convert without asking the device, and Raw does not convert.
        if (colorProcessing == ColorProcessing::Auto && IsBayerSetting(request->GetSettingHandle())) {
            convert = true;
            colorProcessing = ColorProcessing::ColorBayer;
        } else if (colorProcessing != ColorProcessing::Auto && colorProcessing != ColorProcessing::Raw) {
            convert = true;
        }
        auto mode = first[BayerEntry::BayerConversionMode].propReadI<BayerConversionMode>();
        bool sharpen = false;
        if (convert) {
            // Mono and planes follow from the property alone. For a colour image the destination
            // format and the mode decide, and where no kind suits them the conversion is given up.
            if (colorProcessing == ColorProcessing::ColorBayerToMono) {
                data.m_conversionKind = ConversionKind::Mono;
            } else if (colorProcessing == ColorProcessing::RawToPlanes) {
                data.m_conversionKind = ConversionKind::Planes;
            } else if (const auto kind = conversionKindFor(request->m_prepareMsg.m_destinationFormat, mode)) {
                data.m_conversionKind = *kind;
            } else {
                convert = false;
            }
            const auto filter = first[BayerEntry::Filter].propReadI<BayerSharpen>();
            if (filter == BayerSharpen::Sharpen || filter == BayerSharpen::SharpenY) {
                sharpen = true;
                data.m_sharpen.SetYMethod(filter == BayerSharpen::SharpenY);
            }
            if (convert) {
                // Has to come before PreparePredecessor, so that the narrowing is in place when
                // the earlier stages prepare; a stage that will not convert leaves the formats
                // alone.
                NarrowFormats(request, data.m_bayer);
            }
        }
        // Both filters are set explicitly, to off as well as on, because the request's data lives
        // on between calls and could still hold the state of an earlier Prepare.
        SwitchFilter(request, data.m_bayer, convert);
        SwitchFilter(request, data.m_sharpen, sharpen);

        const int result = PreparePredecessor(request);
        if (result != Result::Ok) {
            return result;
        }
        // Read only now, because the value describes this stage's input once PreparePredecessor
        // has returned Ok, not before.
        const TImageBufferPixelFormat arriving = request->m_prepareMsg.m_pixelFormat;
        if (!convert) {
            // Raw names no layout, and the filter's output is not used while it is off.
            if (arriving != ibpfRaw && arriving != ibpfAuto) {
                data.m_bayer.SetOutputFormat(arriving);
            }
            return Result::Ok;
        }
        ApplyWhiteBalanceSettings(data, request);
        data.m_bayer.SetRawToPlanes(data.m_conversionKind == ConversionKind::Planes);
        // Auto becomes linear interpolation only here: conversionKindFor above was given the mode
        // as the user set it.
        if (mode == BayerConversionMode::Auto) {
            mode = BayerConversionMode::LinearInterpolation;
        }
        data.m_bayer.SetBayerConversionMode(mode);
        const TImageBufferPixelFormat destination = request->m_prepareMsg.m_destinationFormat;
        TImageBufferPixelFormat output = bayerOutputFormat(data.m_conversionKind, arriving, destination);
        // The sharpening takes no other colour format, and the fixed-point kernels write no other.
        if (destinationMayLeave && !sharpen && !m_converter.hasSimdPath()) {
            output = directOutputFormat(output, destination, mode);
        }
        data.m_bayer.SetOutputFormat(output);
        request->m_prepareMsg.m_pixelFormat = output;
        return Result::Ok;
    } catch (const Eox& error) {
        GetLogWriter()->writeError("%s: ERROR!!! %s(%d)\n", "ox::CBayerConversionFunc::Prepare",
                                   error.getErrorString().c_str(), error.getErrorCode());
        return Result::InvalidState;
    }
}

// Each data object reads the white balance of its request's setting whenever that list has changed since it last
// looked, so that requests with different settings keep their own parameters.
void CBayerConversionFunc::ApplyWhiteBalanceSettings(CData& data, const CProcHead* request) {
    const CCompAccess first = request->GetImageProcessingFirstEntry();
    const std::uint32_t count = first.compGetParam3().compGetInfo15();
    if (count == data.m_lastChangeCount) {
        return;
    }
    data.m_lastChangeCount = count;
    const int whiteBalance = first[BayerEntry::WhiteBalance].propReadI();
    auto calibration = first[BayerEntry::WhiteBalanceCalibration].propReadI<std::uint32_t>();
    // A request that only works out layouts converts no image, so it must not take a calibration on.
    const bool mayCalibrate = request->GetRequestNr() != CProcHead::invalidID;
    if (!mayCalibrate && calibration == wbcCalibrateNextFrame) {
        calibration = wbcOff;
    }

    if (const auto gains = presetGains(whiteBalance)) {
        // Choosing a preset also ends the stage's wait for a calibration, so that a later return
        // to a user profile reads the profile's gains again.
        m_boCalibrationInProgress = false;
        data.m_bayer.SetGainOffsetParameters(calibration, (*gains)[0], (*gains)[1], (*gains)[2], 0.0, 1.0);
        return;
    }
    if (whiteBalance < static_cast<int>(WhiteBalance::User1) || whiteBalance > static_cast<int>(WhiteBalance::User4)) {
        return;
    }
    CCompAccess calibrationComponent = first[BayerEntry::WhiteBalanceCalibration];
    // For a calibration of the next frame, the component from compGetParam23 takes the place of
    // the one read. The profile is then looked up from it too, so switching the calibration off
    // and storing the measured gains both happen there.
    if (calibration == wbcCalibrateNextFrame) {
        calibrationComponent = calibrationComponent.compGetParam23();
    }
    const CCompAccess profile = calibrationComponent[profileEntry(whiteBalance)].compFirstChild();
    // Kept for WriteBackCalibrationResult, which runs later in Execute and stores the measured
    // gains in this profile.
    data.m_caWhiteBalanceSettings = profile;
    // While a calibration is in progress the profile's gains are not loaded, for this or any other
    // request of the stage; WriteBackCalibrationResult or a preset clears the flag.
    if (!m_boCalibrationInProgress) {
        const double totalGain = profile[WhiteBalanceEntry::TotalGain].propReadF();
        const double red = profile[WhiteBalanceEntry::RedGain].propReadF();
        const double green = profile[WhiteBalanceEntry::GreenGain].propReadF();
        const double blue = profile[WhiteBalanceEntry::BlueGain].propReadF();
        const double offset = profile[WhiteBalanceEntry::Offset].propReadF();
        if (calibration == wbcCalibrateNextFrame) {
            // Off is written before the flag is set: later requests then read Off and do not start
            // a second calibration, and if the write throws, the flag stays clear and profiles can
            // still be loaded. The local variable keeps the original choice, which the filter
            // receives below.
            calibrationComponent.propWriteI(wbcOff);
            m_boCalibrationInProgress = true;
        }
        data.m_bayer.SetGainOffsetParameters(calibration, red, green, blue, offset, totalGain);
        const CCompAccess aoi = profile[WhiteBalanceEntry::WBAoi].compFirstChild();
        data.m_bayer.SetWhiteBalanceAoi(
            aoi[AoiEntry::X].propReadI<std::uint32_t>(), aoi[AoiEntry::Y].propReadI<std::uint32_t>(),
            aoi[AoiEntry::W].propReadI<std::uint32_t>(), aoi[AoiEntry::H].propReadI<std::uint32_t>());
    }
    data.m_bayer.SetWhiteBalanceAoiMode(profile[WhiteBalanceEntry::WBAoiMode].propReadI<WhiteBalanceAoiMode>());
}

// An Eox during processing is logged and the request still goes on to the next stage; other
// exceptions leave the function after the received image has been unlocked. Sharpening runs only
// along with the Bayer filter, and after it, because it works on the converted image.
int CBayerConversionFunc::Execute(CProcHead* request) {
    CData& data = GetData<CData>(request);
    if (data.m_bayer.IsEnabled() && request->m_pImageLayout != nullptr) {
        // Kept because the request may point to another image after a filter run, while the
        // catch-all handler has to unlock the one that arrived.
        CImageLayout2D* received = request->m_pImageLayout;
        // Guards the work buffers that the filters of all requests share, and the calibration
        // write-back. It ends with this block, so the next stage runs without it.
        const std::lock_guard lock(m_executeLock);
        try {
            RunFilter(request, data.m_bayer);
            if (data.m_bayer.IsEnabled()) {
                WriteBackCalibrationResult(data);
            }
            RunFilter(request, data.m_sharpen);
        } catch (const Eox& error) {
            GetLogWriter()->writeError("%s: Processing aborted, %s(%d)\n", "ox::CBayerConversionFunc::Execute",
                                       error.getErrorString().c_str(), error.getErrorCode());
        } catch (...) {
            received->UnlockBuffer();
            throw;
        }
    }
    return ExecuteSuccessor(request);
}

// Does nothing until the filter reports a finished calibration. The gains are then exchanged as a
// group: the old ones are read before the first write, so that a failed write of blue, say, can
// still put red and green back.
void CBayerConversionFunc::WriteBackCalibrationResult(CData& data) {
    if (!data.m_bayer.TakeCalibrationDone()) {
        return;
    }
    // A measurement under a preset has no profile to go to until a user profile has been chosen.
    const CCompAccess profile = data.m_caWhiteBalanceSettings;
    if (!profile.compIsValid()) {
        m_boCalibrationInProgress = false;
        return;
    }
    constexpr WhiteBalanceEntry kGains[] = {WhiteBalanceEntry::RedGain, WhiteBalanceEntry::GreenGain,
                                            WhiteBalanceEntry::BlueGain};
    std::array<double, 3> previous{};
    std::array<double, 3> measured{};
    data.m_bayer.GetGains(measured[0], measured[1], measured[2]);
    try {
        for (std::size_t i = 0; i < previous.size(); ++i) {
            previous[i] = profile[kGains[i]].propReadF();
        }
        for (std::size_t i = 0; i < measured.size(); ++i) {
            profile[kGains[i]].propWriteF(measured[i]);
        }
        profile[WhiteBalanceEntry::WBResult].propWriteI(WhiteBalanceResult::OK);
        m_boCalibrationInProgress = false;
    } catch (...) {
        // Left set, it would keep every later request from reading the profile again.
        m_boCalibrationInProgress = false;
        try {
            // A profile keeps all of its old gains rather than a mix of old and new.
            for (std::size_t i = 0; i < previous.size(); ++i) {
                profile[kGains[i]].propWriteF(previous[i]);
            }
            profile[WhiteBalanceEntry::WBResult].propWriteI(WhiteBalanceResult::UnknownError);
        } catch (const Eox&) {
            // The profile cannot take the result either; the error passed on says why.
        }
        // Passes on the original error, which Execute logs if it is an Eox; the sharpening of this
        // image is then left out.
        throw;
    }
}

// Works out the layout without converting: the output format held by the filter is combined with
// the width and height of the incoming layout, so Prepare has to come first. With the filter off,
// the layout goes on as it arrived.
int CBayerConversionFunc::PrepareSettingLayout(CProcHead* request) {
    CData& data = GetData<CData>(request);
    if (data.m_bayer.IsEnabled() && request->m_pImageLayout != nullptr) {
        DescribeOutput(request, data.m_bayer.GetOutputFormat(), request->m_pImageLayout->GetWidth(),
                       request->m_pImageLayout->GetHeight());
    }
    return CImageProcFunc::PrepareSettingLayout(request);
}

// Takes no lock, so no Execute may be using the sharpening buffers at this time.
void CBayerConversionFunc::ReleaseResources() {
    m_sharpenPlanes.UnlockBuffer();
    m_sharpenRGB.UnlockBuffer();
}

std::intptr_t CBayerConversionFunc::PropChangedStub(CompHandle /*self*/, CompHandle /*subject*/,
                                                    const TaggedValue* userValues, std::size_t userCount,
                                                    TaggedValue* parameters, std::size_t parameterCount) {
    // The first user value is the stage address given to RegisterHandler, and the first parameter
    // is the changed component. Missing values, or a user value that is no pointer or a null one,
    // are refused before the stage is used.
    if (parameterCount == 0 || userCount == 0 || userValues[0].tag != ValueType::Pointer ||
        userValues[0].value.pointer == nullptr) {
        return Result::InvalidInput;
    }
    const auto& stage = *static_cast<const CBayerConversionFunc*>(userValues[0].value.pointer);
    try {
        stage.PropertyChanged(CCompAccess(parameters[0].handle()));
    } catch (...) {
        // An exception must not unwind through the property library.
        ObjectHandlerBase::logCurrentException(stage.GetLogWriter());
        return Result::InternalError;
    }
    return Result::Ok;
}

// Hides what has no effect in the current mode. Reads and hides in the list of the changed component.
void CBayerConversionFunc::PropertyChanged(CCompAccess changed) const {
    const auto colorProcessing = changed[BayerEntry::ColorProcessing].propReadI<ColorProcessing>();
    bool noColour = false;
    if (colorProcessing == ColorProcessing::Auto) {
        // Auto asks the device, just as Prepare does, so that what is shown agrees with what will
        // be converted.
        noColour = !IsBayerSetting(changed.compGetParam3());
    } else if (colorProcessing == ColorProcessing::Raw) {
        noColour = true;
    }
    const int whiteBalance = changed[BayerEntry::WhiteBalance].propReadI();
    // Relies on the presets being numbered below User1 and the user profiles running up to User4.
    const bool presetWB = whiteBalance < static_cast<int>(WhiteBalance::User1);
    const bool hideCalibration = noColour || presetWB;

    changed[BayerEntry::WhiteBalance].setHidden(noColour);
    // Hiding every profile first and showing the chosen one afterwards leaves at most one visible:
    // a change from User1 to User3 needs no memory of the old choice.
    for (int i = 0; i < kUserProfileCount; ++i) {
        changed[profileEntry(static_cast<int>(WhiteBalance::User1) + i)].setHidden(true);
    }
    if (!hideCalibration && whiteBalance <= static_cast<int>(WhiteBalance::User4)) {
        const CCompAccess profile = changed[profileEntry(whiteBalance)];
        profile.setHidden(false);
        // The profile's first child is the AOI mode itself; it serves both as a value and as the
        // way to its neighbour WBAoi.
        const CCompAccess aoiMode = profile.compFirstChild();
        aoiMode[WhiteBalanceEntry::WBAoi].setHidden(aoiMode.propReadI<WhiteBalanceAoiMode>() !=
                                                    WhiteBalanceAoiMode::UseAoi);
    }
    // Shown for ColorBayer and for Auto on a mosaic setting; ColorBayerToMono and RawToPlanes get
    // their conversion kind in Prepare without the mode.
    changed[BayerEntry::BayerConversionMode].setHidden(
        noColour || (colorProcessing != ColorProcessing::Auto && colorProcessing != ColorProcessing::ColorBayer));
    changed[BayerEntry::WhiteBalanceCalibration].setHidden(hideCalibration);
    changed[BayerEntry::Filter].setHidden(noColour);
}

}  // namespace ox
