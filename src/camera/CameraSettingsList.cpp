// The "Camera" list of every setting: built once in the setting template, tailored later by the sensor, and kept
// consistent by a change handler that shows only the entries that matter for the trigger mode, the offset
// calibration and the automatic controls.
#include "cam_drv_ox/CameraEntries.h"
#include "cam_drv_ox/Sensor.h"
#include "cam_drv_ox/SensorModes.h"
#include "camera/Kestrel.h"
#include "camera/KestrelFunc.h"
#include "driverbase/Driver.h"
#include "foundation/Error.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

constexpr EntryIndex kCameraListIndex = 1;
constexpr std::uint32_t kBitSet = CompFlag::Normal | CompFlag::BitMask;
constexpr std::uint32_t kMultiValue = CompFlag::Normal | CompFlag::Array;

constexpr EntryIndex at(CameraEntry entry) {
    return static_cast<EntryIndex>(entry);
}

constexpr const char* kOffsetDoc =
    "A float property defining the analogue sensor offset in percent of the allowed range (sensor specific). This "
    "property influences the average grey level when no light reaches the sensor";
constexpr const char* kOffsetCorrectionDoc =
    "A float property defining an ADDITIONAL analogue sensor offset in percent of the allowed range (sensor specific) "
    "PER COLOR CHANNEL. Together with value of the property 'Offset_pc' this property influences the average grey "
    "level when no light reaches the sensor.\nThe value at index 0 applies to the green component of the red-green "
    "rows of the bayer pattern\nThe value at index 1 applies to the red component of the bayer pattern\nThe value at "
    "index 2 applies to the green component of the blue-green rows of the bayer pattern\nThe value at index 3 "
    "applies to the blue component of the bayer pattern";
constexpr const char* kAdvancedOptionsDoc =
    "LowLight: Put camera in low light mode. EmbeddedImageInfo: Embed sensor specific info into the image readout "
    "buffer. ImageAverage: Calculate the average intensity value of the image and return as part of the request.";

}  // namespace

void CKestrelFunc::CreateCameraSettings(CCompAccess parent, const std::string& name) {
    ListBuilder camera(CCompAccess::invalid());
    try {
        camera = ListBuilder(parent)
                     .addList(kCameraListIndex, name)
                     .doc("This list contains features to control the device");
        SetCameraList(camera);

        const CCompAccess aoiTemplate = GetDriver()->GetLists().aoiTemplate;
        const ListBuilder aoi(CComponentList::AddCopy(camera, aoiTemplate, "", at(CameraEntry::Aoi)));
        IntBuilder(aoi.child(AoiEntry::X)).value(0);
        IntBuilder(aoi.child(AoiEntry::Y)).value(0);
        IntBuilder(aoi.child(AoiEntry::W)).max(100000).min(0).value(640);
        IntBuilder(aoi.child(AoiEntry::H)).max(100000).min(0).value(480);

        CreateAutoControlParameters(at(CameraEntry::AutoControlParameters), at(CameraEntry::AutoControlMode),
                                    at(CameraEntry::AutoGainControl), at(CameraEntry::AutoExposeControl), aoi);

        camera.addDouble(at(CameraEntry::Gain_dB), "Gain_dB")
            .format("%.3f dB")
            .range(0.0, 20.0, 0.05)
            .value(0.0)
            .doc("A float property defining the gain in dB");
        camera.addInt(at(CameraEntry::OffsetAutoCalibration), "OffsetAutoCalibration")
            .dict(kOffOn)
            .value(1)
            .level(Level::Advanced);
        camera.addInt(at(CameraEntry::OffsetAutoBlackLevel), "OffsetAutoBlackLevel")
            .range(0, 64, 1)
            .value(0)
            .level(Level::Advanced);
        camera.addInt(at(CameraEntry::OffsetAutoBlackSpeed), "OffsetAutoBlackSpeed")
            .dict({{"Medium", 3}})
            .value(3)
            .level(Level::Advanced);
        camera.addDouble(at(CameraEntry::Offset_pc), "Offset_pc")
            .format("%.1f %%")
            .range(-100.0, 100.0, 10.0)
            .value(0.0)
            .level(Level::Advanced)
            .doc(kOffsetDoc);
        camera.addDouble(at(CameraEntry::OffsetCorrection_pc), "OffsetCorrection_pc", kMultiValue)
            .count(4)
            .format("%.2f %%")
            .range(0.0, 0.0, 0.01)
            .fill(0.0)
            .level(Level::Advanced)
            .doc(kOffsetCorrectionDoc);
        camera.addInt(at(CameraEntry::FlashMode), "FlashMode", kBitSet)
            .dict({{"Off", FlashMode::Off}, {"Digout0", FlashMode::Digout0}, {"Digout1", FlashMode::Digout1}})
            .value(0)
            .level(Level::Advanced);
        camera.addInt(at(CameraEntry::FlashType), "FlashType").level(Level::Advanced);
        camera.addInt(at(CameraEntry::TriggerMode), "TriggerMode").dict({{"Continuous", 0}}).value(0);
        camera.addInt(at(CameraEntry::TriggerSource), "TriggerSource")
            .dict({{"DigIn0", 0}, {"DigIn1", 1}, {"RTCtrl", 2}})
            .value(0);
        camera.addInt(at(CameraEntry::ExposeMode), "ExposeMode").dict({{"Standard", 0}}).value(0);
        camera.addInt(at(CameraEntry::ShutterMode), "ShutterMode");
        CreateImageRequestTimeoutProperty(camera, at(CameraEntry::ImageRequestTimeout_ms));
        CreatePixelFormatProperty(camera, at(CameraEntry::PixelFormat));
        camera.addInt(at(CameraEntry::PixelClock_KHz), "PixelClock_KHz").level(Level::Advanced);
        camera.addInt(at(CameraEntry::Expose_us), "Expose_us");
        camera.addInt(at(CameraEntry::BinningMode), "BinningMode").dict({{"Off", 0}}).value(0).level(Level::Advanced);
        camera.addInt(at(CameraEntry::FrameDelay_us), "FrameDelay_us")
            .range(0, 100000, 100)
            .value(0)
            .level(Level::Advanced);
        camera.addInt(at(CameraEntry::LineDelay_clk), "LineDelay_clk").range(0, 1000, 1).value(0).level(Level::Expert);
        camera.addDouble(at(CameraEntry::Framerate_Hz), "Framerate_Hz").range(1.0, 100000.0, 0.01).value(50.0);
        camera.addInt(at(CameraEntry::FlashToExposeDelay_us), "FlashToExposeDelay_us")
            .range(0, 10000, 50)
            .value(0)
            .level(Level::Expert);
        camera.addInt(at(CameraEntry::AdvancedOptions), "AdvancedOptions", kBitSet)
            .dict({{"Off", AdvancedOption::Off}, {"ImageAverage", AdvancedOption::ImageAverage}})
            .level(Level::Expert)
            .doc(kAdvancedOptionsDoc);
        camera.addInt(at(CameraEntry::ADCMode), "!ADCMode")
            .dict({{"Linear", 0}})
            .value(0)
            .level(Level::Expert)
            .doc("Analog to Digital converter mode");
        camera.addInt(at(CameraEntry::TestMode), "TestMode")
            .dict({{"Off", 0}, {"GreyRamp", 1}, {"MovingColor", 2}})
            .value(0);
        camera.addInt(at(CameraEntry::SensorTimingMode), "SensorTimingMode")
            .dict({{"Standard", 0}})
            .value(0)
            .level(Level::Expert);
        camera.addDouble(at(CameraEntry::DigitalGain), "!DigitalGain", kMultiValue)
            .count(5)
            .range(0.0, 16.0, 0.001)
            .fill(1.0)
            .level(Level::Expert);
        camera.addDouble(at(CameraEntry::AnalogRGGBGain), "!AnalogRGGBGain", kMultiValue)
            .count(4)
            .range(1.0, 4.0, 0.001)
            .fill(1.0)
            .level(Level::Expert);
        camera.addInt(at(CameraEntry::ExposeSweepStart_us), "ExposeSweepStart_us").value(100).level(Level::Expert);
        camera.addInt(at(CameraEntry::ExposeSweepStop_us), "ExposeSweepStop_us").value(100000).level(Level::Expert);
        camera.addInt(at(CameraEntry::ExposeSweepSteps), "ExposeSweepSteps").value(20).level(Level::Expert);
        camera.addInt(at(CameraEntry::ExposeSweepMode), "ExposeSweepMode")
            .dict({{"Off", 0}, {"Linear", 1}, {"Log", 2}})
            .value(0)
            .level(Level::Expert);
        camera.addInt(at(CameraEntry::ExposeSweepCurrentStep), "ExposeSweepCurrentStep").value(0).level(Level::Expert);
        camera.addInt(at(CameraEntry::ReprogDelay_ms), "!ReprogDelay_ms")
            .range(0, 10000, 10)
            .value(0)
            .level(Level::Expert);
        camera.addInt(at(CameraEntry::SensorUserPars), "!SensorUserPars")
            .dict({{"Off", 0}, {"UserParams", 1}})
            .value(0)
            .level(Level::Expert);
        for (const CameraEntry delay :
             {CameraEntry::SensorAdcDelay, CameraEntry::SensorSrDelay, CameraEntry::SensorSvDelay}) {
            camera.addInt(at(delay), entryName(delay)).range(0, 15, 1).value(0).level(Level::Expert);
        }
        for (const CameraEntry delay : {CameraEntry::SensorRgDelay, CameraEntry::SensorHxDelay}) {
            camera.addInt(at(delay), entryName(delay), kMultiValue)
                .count(2)
                .range(-1, 47, 1)
                .fill(0)
                .level(Level::Expert);
        }
        for (const CameraEntry drive : {CameraEntry::SensorHxDrv, CameraEntry::SensorRgDrv}) {
            camera.addInt(at(drive), entryName(drive)).range(0, 7, 1).value(0).level(Level::Expert);
        }
        camera.addInt(at(CameraEntry::SensorSpeedTiming), "!SensorSpeedTiming", kMultiValue)
            .count(16)
            .range(-10, 5000, 1)
            .value(0)
            .level(Level::Expert);

        m_caChangeHandler = ListBuilder(GetDriver()->GetCallbacksListHandle())
                                .addMethod(kAnyIndex, "KestrelCameraPropChangedStub@ii",
                                           handler<&CKestrelFunc::OnCameraPropChanged>(this));
        camera.child(at(CameraEntry::OffsetAutoCalibration)).compLink(m_caChangeHandler);
        LinkAutoControlHandler(m_caChangeHandler);
        for (const CameraEntry watched :
             {CameraEntry::TriggerMode, CameraEntry::ExposeMode, CameraEntry::AdvancedOptions}) {
            camera.child(at(watched)).compLink(m_caChangeHandler);
        }
    } catch (const Eox&) {
        if (camera.compIsValid() && camera.hObj() != 0) {
            camera.compDelete();
        }
        throw;
    }
}

int CKestrelFunc::OnCameraPropChanged(CCompAccess changed) {
    CCompAccess owner = changed.compGetParam3();
    // A selector inside "AutoControlParameters" speaks for the camera list that holds that list.
    if (owner.name() == "AutoControlParameters") {
        owner = owner.compGetParam3();
    }
    const auto entry = [&](CameraEntry index) { return owner.child(at(index)); };
    const int trigger = entry(CameraEntry::TriggerMode).propReadI();
    entry(CameraEntry::ExposeMode).setHidden(trigger != static_cast<int>(TriggerMode::Continuous));
    const bool framerateControlled = trigger == static_cast<int>(TriggerMode::FramerateControlled);
    const bool freeRunning =
        trigger == static_cast<int>(TriggerMode::Continuous) || trigger == static_cast<int>(TriggerMode::OnDemand);
    entry(CameraEntry::TriggerSource).setHidden(freeRunning || framerateControlled);
    entry(CameraEntry::Framerate_Hz).setHidden(!framerateControlled);
    entry(CameraEntry::FrameDelay_us).setHidden(framerateControlled);
    entry(CameraEntry::LineDelay_clk).setHidden(framerateControlled);

    const bool automaticOffset = entry(CameraEntry::OffsetAutoCalibration).propReadI() == 1;
    entry(CameraEntry::Offset_pc).setHidden(automaticOffset);
    const bool perChannel =
        (entry(CameraEntry::AdvancedOptions).propReadI() & AdvancedOption::EnablePerChannelOffsetCorrection) != 0;
    entry(CameraEntry::OffsetCorrection_pc).setHidden(perChannel ? automaticOffset : true);
    entry(CameraEntry::OffsetAutoBlackLevel).setHidden(!automaticOffset);
    entry(CameraEntry::OffsetAutoBlackSpeed).setHidden(!automaticOffset);

    bool gainHidden = false;
    bool exposeHidden = false;
    OnAutoControlParameterChanged(owner, entry(CameraEntry::Gain_dB), gainHidden, entry(CameraEntry::Expose_us),
                                  exposeHidden);
    if (trigger == static_cast<int>(TriggerMode::OnHighExpose) ||
        (trigger == static_cast<int>(TriggerMode::Continuous) &&
         entry(CameraEntry::ExposeMode).propReadI() == static_cast<int>(ExposeMode::NoShutter))) {
        exposeHidden = true;
    }
    entry(CameraEntry::Gain_dB).setHidden(gainHidden);
    entry(CameraEntry::Expose_us).setHidden(exposeHidden);
    return 0;
}

void CKestrelFunc::OnAutoControlModeChanged(CCompAccess cameraList, CCompAccess /*gainProperty*/, bool& gainAutomatic,
                                            CCompAccess /*exposeProperty*/, bool& exposeAutomatic) {
    // The sensor controls exposure and gain itself: its own parameters are shown as it can use them.
    const auto entry = [&](CameraEntry index) { return cameraList.child(at(index)); };
    gainAutomatic = entry(CameraEntry::AutoGainControl).propReadI() == 1;
    exposeAutomatic = entry(CameraEntry::AutoExposeControl).propReadI() == 1;
    const CCompAccess parameters = entry(CameraEntry::AutoControlParameters);
    parameters.setHidden(!gainAutomatic && !exposeAutomatic);
    parameters.child(AutoControlEntry::ControllerParameter).setHidden(true);
    const int caps = m_sensor != nullptr ? m_sensor->get_info(SensorInfo::Capabilities) : 0;
    const bool aoiCapable = (caps & SensorCaps::AutoControlAOI) != 0;
    parameters.child(AutoControlEntry::AoiMode).setHidden(!aoiCapable);
    parameters.child(AutoControlEntry::Aoi)
        .setHidden(!aoiCapable || parameters.child(AutoControlEntry::AoiMode).propReadI<AoiMode>() != AoiMode::User);
    parameters.child(AutoControlEntry::ControllerSpeed).setHidden((caps & SensorCaps::AutoControlSpeed) == 0);
    parameters.child(AutoControlEntry::ControllerDelay_Images).setHidden((caps & SensorCaps::AutoControlDelay) == 0);
}

}  // namespace ox
