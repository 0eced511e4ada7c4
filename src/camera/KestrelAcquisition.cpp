// The road of one image: the setting into the request's data (application thread), the transfer started or the
// sensor re-programming scheduled (worker thread), the transfer collected and its footer checked (acquisition
// thread), and the request handed on (result thread).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "cam_drv_ox/Sensor.h"
#include "camera/Kestrel.h"
#include "camera/KestrelFunc.h"
#include "camera/ProcHeadKestrel.h"
#include "device/DeviceKestrel.h"
#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/Error.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/Result.h"
#include "foundation/Time.h"
#include "usb/OxUsb.h"
#include "usb/OxUsbSnapRequest.h"

namespace ox {

namespace {

constexpr const char* kGeneratorOrigin = "ox::CKestrelFunc::ThreadImageGenerator";
constexpr const char* kExecuteOrigin = "ox::CKestrelFunc::Execute";
constexpr const char* kPrepareOrigin = "ox::CKestrelFunc::Prepare";
constexpr std::uint32_t kNoTimeout = 0xFFFFFFFF;
// Limits how long an idle acquisition thread stays in the pop, so it looks at its run flag and at
// a pending abort about five times a second.
constexpr std::uint32_t kPopTimeout_ms = 200;
// The pause between two looks for a free transfer in Execute.
constexpr std::uint32_t kWaitForSnap_ms = 1000;

// What the FIFO reset request asks for after an image.
struct FifoReset {
    // The values are bits and can be combined. An error with no transfer left in flight gives 2 |
    // 1 = 3, which resetFifos treats as Ccd.
    enum : int { None = 0, Image = 1, Ccd = 2 };
};

// A transfer waited for with this time-out waits until it is filled, ended or aborted.
constexpr bool waitsForEver(int timeout_ms) {
    // Zero counts as endless, as negative values do. Execute counts such captures up and
    // captureImage counts them down by this same test; if the two differed, the counter would
    // drift.
    return timeout_ms <= 0;
}

// The capture queue's payload words.
enum CaptureWord : std::size_t { Request = 0, Snap = 1, Timeout = 2, RequestNr = 3, Reprogram = 4 };

enum class ExposeSweepMode : int { Off = 0, Linear = 1, Log = 2 };

// The result of a transfer by its error flags.
RequestResult resultOfFlags(std::uint32_t flags) {
    // The order decides when several flags are set: a transfer both timed out and aborted reports
    // Timeout. A flag not tested here, such as FOOTER_ERROR, ends as Error.
    if ((flags & COxUsbSnapRequest::CAPTURE_TIMEOUT) != 0) {
        return RequestResult::Timeout;
    }
    if ((flags & COxUsbSnapRequest::REQUEST_ABORTED) != 0) {
        return RequestResult::RequestAborted;
    }
    if ((flags & COxUsbSnapRequest::DEVICE_GONE) != 0) {
        return RequestResult::DeviceAccessLost;
    }
    return RequestResult::Error;
}

}  // namespace

// ---- Prepare

int CKestrelFunc::Prepare(CProcHead* request) {
    // Brings the request's data up to date before it is queued. The setting is read again only if
    // it has changed; the pixel format, the hardware table flag and the calibration values are set
    // on every call.
    CData& data = GetData<CData>(request);
    request->m_requestTimer.restart();
    int result = 0;
    if (request->HasSettingChanged()) {
        // Must come first: it clears the whole parameter block and chooses the transfer format
        // that the next call takes.
        readSetting(data, request);
        result = ReadAutoControlSettings(request, data.transferFormat);
        const CCompAccess camera = request->GetSettingHandle()[GetCameraList().compIndex()];
        const auto entry = [&](CameraEntry index) { return camera.child(static_cast<EntryIndex>(index)); };
        const bool softwareControl = data.m_autoControlMode == static_cast<int>(AutoControlMode::Standard);
        // Under software control the controller's present gain counts, not the one in the setting.
        // Execute fetches it again, because images finished in the meantime can have moved it.
        data.gain_dB =
            data.m_autoGainControl == 1 && softwareControl ? GetGain_dB() : entry(CameraEntry::Gain_dB).propReadF();
        // Replaces the exposure that readSetting has just taken from the setting.
        if (data.m_autoExposeControl == 1 && softwareControl) {
            data.block.expose_us = GetExpose_us();
        }
        auto* kestrelRequest = dynamic_cast<ProcHeadKestrel*>(request);
        if (kestrelRequest == nullptr) {
            throw EInternalError("Internal error detected! This pointer MUST always be valid!");
        }
        // Remembered for CheckImageFooter, which then reports the sensor's own gain and exposure
        // for the image.
        kestrelRequest->m_deviceControlsExposeAndGain = data.m_autoControlMode == 1;

        // The device auto-control record follows the values that ReadAutoControlSettings has read.
        SensorAutoControl& control = data.block.autoControl;
        const CCompAccess parameters = entry(CameraEntry::AutoControlParameters);
        const auto parameter = [&](AutoControlEntry index) { return parameters.child(index); };
        // Each part needs its own switch and the device mode. For a part that is off, the limits
        // keep the defaults that readSetting gave the block.
        control.exposeEnabled = data.m_autoExposeControl == 1 && data.m_autoControlMode == 1;
        control.gainEnabled = data.m_autoGainControl == 1 && data.m_autoControlMode == 1;
        if (control.exposeEnabled) {
            control.exposeUpperLimit_us = parameter(AutoControlEntry::ExposeUpperLimit_us).propReadI();
            control.exposeLowerLimit_us = parameter(AutoControlEntry::ExposeLowerLimit_us).propReadI();
            // Out-of-range values are pulled to the nearest limit, not refused: a speed of 7
            // becomes 3, and a delay of 20 images becomes 15.
            control.exposeSpeed = std::clamp(parameter(AutoControlEntry::ControllerSpeed).propReadI(), 0, 3);
            control.exposeDelay_images =
                std::clamp(parameter(AutoControlEntry::ControllerDelay_Images).propReadI(), 0, 15);
        }
        if (control.gainEnabled) {
            control.gainUpperLimit_dB = parameter(AutoControlEntry::GainUpperLimit_dB).propReadF();
            control.gainSpeed = std::clamp(parameter(AutoControlEntry::ControllerSpeed).propReadI(), 0, 3);
            control.gainDelay_images =
                std::clamp(parameter(AutoControlEntry::ControllerDelay_Images).propReadI(), 0, 15);
        }
        if (control.exposeEnabled || control.gainEnabled) {
            const CCompAccess grey = parameter(AutoControlEntry::DesiredAverageGreyValue);
            // Index -1 reads the entry's maximum. It is raised to at least 1 because the next line
            // divides by it.
            const int maximum = std::max(grey.propReadI(-1), 1);
            // The grey value as a percentage of its maximum, held between 10 and 100. With a
            // maximum of 255, a value of 128 gives 12800 / 255 = 50, while 10 gives 3 and is
            // raised to 10.
            control.desiredGrey_pc = std::clamp(100 * grey.propReadI() / maximum, 10, 100);
            switch (parameter(AutoControlEntry::AoiMode).propReadI<AoiMode>()) {
                case AoiMode::Centered:
                    control.area = SensorAutoControl::Area::Centered;
                    break;
                case AoiMode::Full:
                    control.area = SensorAutoControl::Area::Full;
                    break;
                case AoiMode::User: {
                    // Only this mode reads the window entries; in the others the user window keeps
                    // its defaults.
                    control.area = SensorAutoControl::Area::User;
                    const CCompAccess aoi = parameter(AutoControlEntry::Aoi);
                    control.userLeft = aoi.child(AoiEntry::X).propReadI();
                    control.userTop = aoi.child(AoiEntry::Y).propReadI();
                    control.userWidth = aoi.child(AoiEntry::W).propReadI();
                    control.userHeight = aoi.child(AoiEntry::H).propReadI();
                    break;
                }
            }
        }
        // A finite time-out grows by the exposure, so a long exposure does not use it up: 2000 ms
        // with 500000 us becomes 2500 ms. Zero or less means waiting without end and must stay as
        // it is.
        if (data.block.requestTimeout_ms > 0) {
            data.block.requestTimeout_ms += data.block.expose_us / 1000;
        }
    }
    request->m_prepareMsg.m_pixelFormat = data.transferFormat;
    // The camera applies the table only if it is enabled and implementation 0 is chosen.
    data.block.hardwareLut = request->m_prepareMsg.m_LUTEnable && request->m_prepareMsg.m_LUTImplementation == 0;

    // The calibration values of the pixel clock in use.
    data.block.calibration = {};
    // The values depend on the pixel clock, which readSetting has put into the block. They were
    // reset just before, so a shorter list leaves zeros behind it.
    if (DeviceKestrel* device = m_kestrel->GetKestrelDevice()) {
        std::vector<int> values;
        device->GetSensorCalibrationData(data.block.pixelClock_kHz, values);
        // The block holds a fixed number of values, and the copy below does not check the length:
        // a longer list would write past the end of the array.
        if (values.size() > SensorParameterBlock::kCalibrationParameters) {
            // Stored data that the sensor cannot take: this request fails, the process goes on.
            if (LogMsgWriter* log = GetLogWriter()) {
                log->writeFatalError(
                    "%s: FATAL ERROR!!! Too many calibration parameters(%d)! CSensor::MAX_CALIBRATION_PARAM_COUNT(%d) "
                    "too small? Terminating.\n",
                    kPrepareOrigin, static_cast<int>(values.size()),
                    static_cast<int>(SensorParameterBlock::kCalibrationParameters));
            }
            request->InvalidateSetting();
            return Result::InternalError;
        }
        std::copy(values.begin(), values.end(), data.block.calibration.begin());
    } else if (LogMsgWriter* log = GetLogWriter()) {
        log->writeError("%s: ERROR!!! Invalid device pointer.\n", kPrepareOrigin);
    }
    return result;
}

// Translates the camera list of the request's setting into the sensor's parameter block and
// chooses the transfer format. Starting from an empty block keeps values of an earlier setting
// from surviving where an entry is skipped. It also writes to the setting: an exposure sweep moves
// on by one step with each call.
void CKestrelFunc::readSetting(CData& data, CProcHead* request) {
    data.block = {};
    SensorParameterBlock& block = data.block;
    const CCompAccess camera = request->GetSettingHandle()[GetCameraList().compIndex()];
    const auto entry = [&](CameraEntry index) { return camera.child(static_cast<EntryIndex>(index)); };
    const auto readInt = [&](CameraEntry index) { return entry(index).propReadI(); };

    // The window, held inside the sensor's width and height.
    const CCompAccess aoi = entry(CameraEntry::Aoi);
    const auto aoiEntry = [&](AoiEntry index) { return aoi.child(index); };
    SensorWindow area{aoiEntry(AoiEntry::X).propReadI(), aoiEntry(AoiEntry::Y).propReadI(),
                      aoiEntry(AoiEntry::W).propReadI(), aoiEntry(AoiEntry::H).propReadI()};
    // Index -1 reads the maximum of the entry. With a maximum width of 1280 and a left edge of
    // 1000, a requested width of 640 is cut to 1280 - 1000 = 280.
    const int maxWidth = aoiEntry(AoiEntry::W).propReadI(-1);
    const int maxHeight = aoiEntry(AoiEntry::H).propReadI(-1);
    area.width = std::min(area.width, maxWidth - area.left);
    area.height = std::min(area.height, maxHeight - area.top);

    // The transfer format.
    auto format = entry(CameraEntry::PixelFormat).propReadI<TImageBufferPixelFormat>();
    // Automatic choice, made from what the sensor supports and the layout asked for. A single
    // supported format wins if a layout was chosen. Ten bits are taken only if the destination has
    // more than eight bits, Mono10 leads the candidates and the sensor supports it. Otherwise the
    // transfer uses Mono8.
    if (format == ibpfAuto) {
        CPrepareMsg& message = request->m_prepareMsg;
        const std::set<TImageBufferPixelFormat> supported = GetSupportedFormats();
        BuildSupportedFormatList(*request, supported);
        const TImageBufferPixelFormat destination = message.m_destinationFormat;
        const auto& candidates = message.m_acceptableFormats;
        // The range tests rely on the order of the format enumeration; a format inserted between
        // these limits would count as one with high bits.
        const bool wantsHighBits = destination == ibpfMono16 ||
                                   (destination >= ibpfMono10 && destination <= ibpfMono14) ||
                                   (destination >= ibpfRGB101010Packed && destination <= ibpfRGB161616Packed);
        // With no layout of its own asked for, the transfer stays at eight bits.
        const bool destinationChosen = destination != ibpfAuto && destination != ibpfRaw;
        if (destinationChosen && supported.size() == 1) {
            format = *supported.begin();
        } else if (destinationChosen && !candidates.empty() && candidates.front() == ibpfMono10 && wantsHighBits &&
                   supported.contains(ibpfMono10)) {
            format = ibpfMono10;
        } else {
            format = ibpfMono8;
        }
    }
    data.transferFormat = format;
    // Mono10 is the only format sent with ten bits; every other one counts as eight.
    block.bitsPerPixel = format == ibpfMono10 ? 10 : 8;

    // The exposure, or the next step of a sweep unless the software control chooses it.
    const bool softwareExposure = readInt(CameraEntry::AutoExposeControl) == 1 &&
                                  readInt(CameraEntry::AutoControlMode) == static_cast<int>(AutoControlMode::Standard);
    const auto sweep = readInt(CameraEntry::ExposeSweepMode);
    if (!softwareExposure && sweep != static_cast<int>(ExposeSweepMode::Off)) {
        const int start = readInt(CameraEntry::ExposeSweepStart_us);
        const int stop = readInt(CameraEntry::ExposeSweepStop_us);
        const int steps = readInt(CameraEntry::ExposeSweepSteps);
        const int current = readInt(CameraEntry::ExposeSweepCurrentStep);
        // Runs from 0 to steps inclusive and then starts over, so a sweep of 4 steps has 5
        // exposures. From 1000 to 5000 us, the linear sweep gives 1000, 2000, 3000, 4000, 5000 and
        // then 1000 again.
        const int step = current < steps ? current + 1 : 0;
        // The start value stands when there are no steps, or when a logarithmic sweep has a limit
        // of zero or less, for which no ratio can be formed. A logarithmic sweep from 100 to 10000
        // us in 2 steps gives 100, 100 * 100^0.5 = 1000 and 10000.
        int expose = start;
        if (steps > 0 && sweep == static_cast<int>(ExposeSweepMode::Linear)) {
            // The product is formed in 64 bits, since step times range can exceed an int with long
            // exposures. Multiplying before dividing keeps the steps even and makes the last one
            // hit the stop value exactly.
            expose = static_cast<int>(static_cast<std::int64_t>(step) * (stop - start) / steps + start);
        } else if (steps > 0 && sweep == static_cast<int>(ExposeSweepMode::Log) && start > 0 && stop > 0) {
            // Geometric steps: every step multiplies the exposure by the same factor.
            expose = static_cast<int>(
                std::lround(start * std::pow(static_cast<double>(stop) / start, static_cast<double>(step) / steps)));
        }
        // Storing the step in the setting is what moves the sweep on; the next call reads it as
        // the current step. The exposure is stored too and read back below, so swept and fixed
        // exposures reach the block the same way.
        entry(CameraEntry::ExposeSweepCurrentStep).propWriteI(step);
        entry(CameraEntry::Expose_us).propWriteI(expose);
    }
    block.expose_us = readInt(CameraEntry::Expose_us);

    // The fraction is cut off towards zero: 2.7 becomes 2 and -2.7 becomes -2.
    block.offset_pc = static_cast<int>(entry(CameraEntry::Offset_pc).propReadF());
    block.offsetAutoCalibration = readInt(CameraEntry::OffsetAutoCalibration);
    block.offsetAutoBlackLevel = readInt(CameraEntry::OffsetAutoBlackLevel);
    // A speed without a code in the table falls back to the default code, so the sensor is never
    // handed the raw property value.
    const auto speed = m_blackLevelSpeedCodes.find(readInt(CameraEntry::OffsetAutoBlackSpeed));
    block.blackLevelSpeed = speed != m_blackLevelSpeedCodes.end() ? speed->second : m_defaultBlackLevelSpeed;
    block.flashMode = readInt(CameraEntry::FlashMode);
    block.flashType = readInt(CameraEntry::FlashType);
    block.triggerMode = readInt(CameraEntry::TriggerMode);
    block.triggerSource = readInt(CameraEntry::TriggerSource);
    block.pixelClock_kHz = readInt(CameraEntry::PixelClock_KHz);
    block.exposeMode = readInt(CameraEntry::ExposeMode);
    block.binningMode = readInt(CameraEntry::BinningMode);
    block.shutterMode = readInt(CameraEntry::ShutterMode);
    block.frameDelay_us = readInt(CameraEntry::FrameDelay_us);
    block.flashToExposeDelay_us = readInt(CameraEntry::FlashToExposeDelay_us);
    block.advancedOptions = readInt(CameraEntry::AdvancedOptions);
    block.lineDelay_clk = readInt(CameraEntry::LineDelay_clk);
    block.frameRate_Hz = entry(CameraEntry::Framerate_Hz).propReadF();
    block.testMode = readInt(CameraEntry::TestMode);
    block.requestTimeout_ms = readInt(CameraEntry::ImageRequestTimeout_ms);
    // Without the option the corrections keep the block's defaults, whatever the setting holds.
    // With it, fractions are cut off, so 1.9 counts as 1.
    if ((block.advancedOptions & AdvancedOption::EnablePerChannelOffsetCorrection) != 0) {
        for (std::size_t i = 0; i < block.offsetCorrections_pc.size(); ++i) {
            block.offsetCorrections_pc[i] =
                std::trunc(entry(CameraEntry::OffsetCorrection_pc).propReadF(static_cast<int>(i)));
        }
    }
    block.adcMode = readInt(CameraEntry::ADCMode);

    const CCompAccess hdr = entry(CameraEntry::HDRControl);
    // A camera without the HDR list keeps the default HDR record.
    if (hdr.compIsValid()) {
        const auto hdrEntry = [&](HDRControlEntry index) { return hdr.child(static_cast<EntryIndex>(index)); };
        block.hdr.enable = hdrEntry(HDRControlEntry::HDREnable).propReadI() != 0;
        block.hdr.mode = hdrEntry(HDRControlEntry::HDRMode).propReadI<std::uint32_t>();
        // Limited to the capacity of the arrays that the loop below fills; further knee points are
        // ignored.
        block.hdr.kneePointCount = std::min(hdrEntry(HDRControlEntry::HDRKneePointCount).propReadI<std::uint32_t>(),
                                            HDRParameters::kMaxKneePoints);
        const CCompAccess kneePoints = hdrEntry(HDRControlEntry::HDRKneePoints);
        for (std::uint32_t i = 0; i < block.hdr.kneePointCount; ++i) {
            const CCompAccess point = kneePoints.child(static_cast<EntryIndex>(i));
            block.hdr.exposure_ppm[i] = point.child(HDRKneePointEntry::HDRExposure_ppm).propReadI<std::uint32_t>();
            block.hdr.controlVoltage_mV[i] =
                point.child(HDRKneePointEntry::HDRControlVoltage_mV).propReadI<std::uint32_t>();
        }
    }

    for (std::size_t i = 0; i < block.analogGains.size(); ++i) {
        block.analogGains[i] = entry(CameraEntry::AnalogRGGBGain).propReadF(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < block.digitalGains.size(); ++i) {
        block.digitalGains[i] = entry(CameraEntry::DigitalGain).propReadF(static_cast<int>(i));
    }

    // The factors are shift counts: when there is no sensor object, a width of 1280 with x = 1
    // becomes 1280 >> 1 = 640. The record, with its Bayer flag, must be complete before the window
    // is fitted below.
    block.binning = binningOf(static_cast<BinningMode>(block.binningMode));
    if (IsColorSensor()) {
        block.binning.flags |= Binning::Bayer;
    }
    // The window as the sensor will take it: buffer, layout and transfer are all made for this one.
    block.aoi = m_sensor != nullptr
                    ? m_sensor->delivered_window(area, block.binning)
                    : SensorWindow{area.left, area.top, area.width >> block.binning.x, area.height >> block.binning.y};

    // The position in this array is the meaning of a value: ReprogramSensor hands the leading ones
    // to the sensor as a plain span, so slots must not change places.
    std::array<int, SensorParameterBlock::kUserParameters>& user = block.userParameters;
    user[0] = readInt(CameraEntry::SensorUserPars);
    user[1] = readInt(CameraEntry::SensorAdcDelay);
    user[2] = readInt(CameraEntry::SensorSrDelay);
    user[3] = readInt(CameraEntry::SensorSvDelay);
    user[4] = entry(CameraEntry::SensorRgDelay).propReadI(0);
    user[5] = entry(CameraEntry::SensorRgDelay).propReadI(1);
    user[6] = entry(CameraEntry::SensorHxDelay).propReadI(0);
    user[7] = entry(CameraEntry::SensorHxDelay).propReadI(1);
    user[8] = readInt(CameraEntry::SensorHxDrv);
    user[9] = readInt(CameraEntry::SensorRgDrv);
    const CCompAccess speedTiming = entry(CameraEntry::SensorSpeedTiming);
    const int timingCount = speedTiming.valCount();
    // Short timing lists fill the slots from 10 on and stop at the end of the array; 3 values go
    // into slots 10 to 12. A list of 17 or more values is not copied at all.
    if (timingCount < 17) {
        for (int i = 0; i < timingCount && 10 + i < static_cast<int>(user.size()); ++i) {
            user[10 + static_cast<std::size_t>(i)] = speedTiming.propReadI(i);
        }
    }
    block.timingMode = readInt(CameraEntry::SensorTimingMode);
    block.reprogDelay_ms = readInt(CameraEntry::ReprogDelay_ms);
}

// ---- Layouts

SensorColorMode CKestrelFunc::colorModeFor(TestMode testMode) const {
    // The moving colour test picture has a Bayer pattern even on a grey sensor, so it is treated
    // like a colour image.
    return IsColorSensor() || testMode == TestMode::MovingColor ? SensorColorMode::BayerMosaic : SensorColorMode::Grey;
}

// Gives the request the buffer that the transfer will fill, sized for the window delivered by the
// sensor plus transfer header and footer. StartSnap and the footer check reach this layout through
// the request's pointer, so this must run before the transfer is set up.
void CKestrelFunc::SetupRequestLayout(CProcHead* request, CData& data) {
    CImageLayout2D* layout = &data.m_captureLayout;
    GetDriver()->InstallBuffer(
        request, layout, data.transferFormat, data.block.aoi.width, data.block.aoi.height,
        BufferOptions{.headerSize = m_usb.getTransferHeaderSize(), .footerSize = m_footerLength, .keepForOwner = true});
    // The layout stays with the request's data from image to image. A parity left from an earlier
    // colour setting has to be removed, or a grey image would pass for a mosaic.
    if (colorModeOf(data) == SensorColorMode::BayerMosaic) {
        layout->SetAttribute(CImageLayout2D::baBayerMosaicParity, 0);
    } else {
        layout->RemoveAttribute(CImageLayout2D::baBayerMosaicParity);
    }
    // The offsets come from the fitted window, which can differ from the one asked for in the
    // setting.
    layout->SetAttribute(CImageLayout2D::baOffsetX, data.block.aoi.left);
    layout->SetAttribute(CImageLayout2D::baOffsetY, data.block.aoi.top);
    request->m_pImageLayout = layout;
}

// Shows the stages further down the chain what an image of this setting looks like, without
// capturing one. It uses a layout of its own, with the same format, size, header and footer as the
// capture layout, so a request's image is left alone.
int CKestrelFunc::PrepareSettingLayout(CProcHead* request) {
    CData& data = GetData<CData>(request);
    CImageLayout2D& layout = data.m_settingLayout;
    // The buffer is attached on the first call only, and later calls reuse it. Without an
    // alignment entry in the info list, an alignment of 0 is passed.
    if (layout.GetBuffer() == nullptr) {
        const CCompAccess alignment =
            GetDriver()->GetInfoListHandle().child(static_cast<EntryIndex>(InfoEntry::CaptureBufferAlignment));
        layout.AttachBuffer(std::make_unique<CVirtualBuffer>(alignment.compIsValid() ? alignment.propReadI() : 0));
    }
    GetDriver()->InstallBuffer(&layout, data.transferFormat, data.block.aoi.width, data.block.aoi.height,
                               BufferOptions{.autoDelete = false,
                                             .headerSize = m_usb.getTransferHeaderSize(),
                                             .footerSize = m_footerLength,
                                             .lock = false});
    if (GetSensorColorMode(request->GetSettingHandle()) == static_cast<int>(SensorColorMode::BayerMosaic)) {
        layout.SetAttribute(CImageLayout2D::baBayerMosaicParity, 0);
    } else {
        layout.RemoveAttribute(CImageLayout2D::baBayerMosaicParity);
    }
    request->m_pImageLayout = &layout;
    // Past the device's own refusal: on down the chain.
    return CFuncObj::PrepareSettingLayout(request);  // NOLINT(bugprone-parent-virtual-call)
}

// Passes a request with a prepared layout down the chain without starting a transfer. The info
// values are written as for a good image before the next stage runs; with no next stage, only the
// layout is made.
int CKestrelFunc::ExecuteWithoutCapture(CProcHead* request) {
    SetupRequestLayout(request, GetData<CData>(request));
    if (GetNext() != nullptr) {
        request->writeCachedInfoValue(RequestResult::OK);
        GetNext()->Execute(request);
    }
    return 0;
}

// ---- Execute

TLutParams CKestrelFunc::lutParamsOf(const CData& data, const CProcHead* request) {
    // The result only points into the tables of the request's message. It must be used while the
    // request is alive and its tables are unchanged.
    const CPrepareMsg& message = request->m_prepareMsg;
    TLutParams lut;
    lut.enable = data.block.hardwareLut;
    lut.colorMode = colorModeOf(data) == SensorColorMode::Grey ? TLutParams::ColorMode::OneTable
                                                               : TLutParams::ColorMode::ThreeTables;
    lut.aspectRatio = 0;
    // The first table's size is taken for all of them, so the tables in use have to be of equal
    // length.
    lut.lutSize = static_cast<std::uint32_t>(message.m_LUTValues[0].size());
    for (std::size_t i = 0; i < lut.tables.size(); ++i) {
        const std::vector<int>& table = message.m_LUTValues[i];
        lut.tables[i] = table.empty() ? nullptr : reinterpret_cast<const std::uint32_t*>(table.data());
    }
    return lut;
}

// Decides how the worker starts an image: 0 starts the transfer at once, 1 sends only the new gain
// before it, and -1 has the acquisition thread program the sensor first.
int CKestrelFunc::CheckSettingChange(const CData& data, const CProcHead* request) {
    // In this combination every image is programmed anew, even if nothing has changed.
    if (data.block.triggerMode == static_cast<int>(TriggerMode::OnDemand) &&
        (data.block.advancedOptions & AdvancedOption::OnDemandTriggerPreShot) != 0) {
        return -1;
    }
    // The programmed block is meaningful only after a programming that ran to its end;
    // ReprogramSensor clears the valid flag while it works.
    if (!m_programmedBlockValid || !(data.block == m_programmedBlock) || m_forceReprogram) {
        return -1;
    }
    // Not just a test: the call hands the table to the sensor. A result other than 0 means that
    // the table needs a full programming.
    if (m_sensor != nullptr && m_sensor->set_lut_params(lutParamsOf(data, request)) != 0) {
        return -1;
    }
    // The gain is kept outside the block and so needs a comparison of its own. Both sides are
    // copies of the same kind of value, which makes the exact comparison sound.
    if (data.gain_dB == m_programmedGain) {
        return 0;
    }
    // The short way is kept for the software gain control, which can change the gain from image to
    // image; any other change of gain takes a full programming.
    if (m_sensor != nullptr && m_sensor->allows_gain_only_update() && data.m_autoGainControl == 1 &&
        data.m_autoControlMode == static_cast<int>(AutoControlMode::Standard)) {
        return 1;
    }
    return -1;
}

void CKestrelFunc::StartSnap(const CData& data, CProcHead* request, COxUsbSnapRequest* snap) {
    CImageLayout2D* layout = request->m_pImageLayout;
    // Buffers are used again. Without the zeros, a transfer that ends before its footer would
    // leave the previous image's footer to be read as its own.
    if (layout->GetFooterSize() != 0 && layout->GetFooterPointer() != nullptr) {
        std::memset(layout->GetFooterPointer(), 0, static_cast<std::size_t>(layout->GetFooterSize()));
    }
    // Rounded up to whole bytes: 10 bits give 17 / 8 = 2 and 8 bits give 15 / 8 = 1. A line of
    // 1280 pixels at 10 bits therefore takes 2560 bytes.
    const int bytesPerPixel = (data.block.bitsPerPixel + 7) / 8;
    snap->start_snap(data.block.aoi.width * bytesPerPixel, data.block.aoi.height,
                     static_cast<int>(layout->GetFooterSize()), m_requestDelay_ms.load());
}

// Ends a request without an image. The images are released first, because posting hands the
// request to the driver and it must not be touched here afterwards.
void CKestrelFunc::failRequest(CProcHead* request, int result) {
    request->ReleaseImages();
    GetDriver()->PostRequestDone(static_cast<RequestResult>(result), request);
}

// Takes a free transfer, ties it to the request's buffer and either starts it or leaves that to
// the acquisition thread, then queues both for captureImage. The lock on the transfers is held
// throughout except while waiting for a free one. A USB failure ends the request here, so the
// method still returns 0.
int CKestrelFunc::Execute(CProcHead* request) {
    CData& data = GetData<CData>(request);
    SetupRequestLayout(request, data);
    COxUsbSnapRequest* snap = nullptr;
    const CCriticalSectionLock guard(m_snaps.lock());
    try {
        snap = m_snaps.takeFree();
        if (snap == nullptr) {
            if (LogMsgWriter* log = GetLogWriter()) {
                log->writeWarning("%s: Waiting for requests...\n", kExecuteOrigin);
            }
            // The lock is released while sleeping, because captureImage needs it to give a
            // transfer back. Keeping it would make this wait endless.
            while ((snap = m_snaps.takeFree()) == nullptr) {
                m_snaps.lock().unlock();
                sleep_ms(kWaitForSnap_ms);
                m_snaps.lock().lock();
            }
        }
        snap->set_buffer(request->m_pImageLayout->GetDataPtr());
        if (m_transferSize > 0) {
            snap->set_block_size(m_transferSize);
        }
        snap->set_pipeline_fill_level(m_pipelineFillLevel);

        // Taken as late as possible, so that the image uses what the control has worked out since
        // Prepare. A changed exposure also alters the block that is compared below.
        if (data.m_autoGainControl == 1) {
            data.gain_dB = GetGain_dB();
        }
        request->SetGain_dB(data.gain_dB);
        if (data.m_autoExposeControl == 1) {
            data.block.expose_us = GetExpose_us();
        }
        int reprogram = 0;
        switch (CheckSettingChange(data, request)) {
            case 0:
                StartSnap(data, request, snap);
                break;
            case 1:
                // Result 1 is given only when there is a sensor object, so the pointer needs no
                // check here.
                m_sensor->set_gain(data.gain_dB);
                m_sensor->update_sensor();
                m_programmedGain = data.gain_dB;
                StartSnap(data, request, snap);
                break;
            default:
                if (LogMsgWriter* log = GetLogWriter()) {
                    log->writeDebug("%s: Must re-program sensor\n", kExecuteOrigin);
                }
                // The transfer is queued without being started; captureImage programs the sensor
                // and then starts it. The flag stays set until then and keeps the worker from
                // starting a later transfer ahead of this one.
                reprogram = 1;
                m_reprogramPending = true;
                break;
        }
        const int timeout = data.block.requestTimeout_ms;
        request->m_queueTime_s = request->m_requestTimer.elapsed();
        const bool withoutTimeout = waitsForEver(timeout);
        if (withoutTimeout) {
            // Counted before the push, since captureImage may take the item and count it down at
            // once. If the queue refuses the item, nobody else would count it down, so that is
            // done below.
            ++m_capturesWithoutTimeout;
        }
        if (m_captureQueue.push(CRQItem(kCaptureItem, nullptr, request, snap, timeout, request->GetRequestNr(),
                                        reprogram)) != PushResult::Queued &&
            withoutTimeout) {
            --m_capturesWithoutTimeout;
        }
    } catch (const EoxUSB&) {
        m_services.log_message(SensorLogLevel::Debug, "EoxUSB Exception in ProcessSnapStart(start_snap())\n");
        if (snap != nullptr) {
            m_snaps.giveBack(snap);
        }
        // No capture will follow that could clear the flag, and the worker would stay held back by
        // it.
        m_reprogramPending = false;
        failRequest(request, static_cast<int>(RequestResult::Error));
    } catch (...) {
        // The driver ends the request; the transfer must not be lost with it.
        if (snap != nullptr) {
            m_snaps.giveBack(snap);
        }
        m_reprogramPending = false;
        throw;
    }
    return 0;
}

// ---- Re-programming

void CKestrelFunc::ReprogramSensor(CData& data, CProcHead* request) {
    CSensor& sensor = *m_sensor;
    SensorParameterBlock& block = data.block;
    // A programming that a failed transfer breaks off leaves the camera holding no known setting, nor the one it
    // had before: the next request programs it again.
    m_programmedBlockValid = false;
    // The footer length is set only on a forced programming; ordinary changes of the setting leave
    // it alone.
    if (m_forceReprogram) {
        sensor.set_footer(0, static_cast<std::uint32_t>(request->m_pImageLayout->GetFooterSize()));
        m_forceReprogram = false;
    }
    // Mode 0 skips the factors and selects the normal readout. For the others, factors and Bayer
    // flag are set before the mode.
    if (block.binningMode == 0) {
        sensor.set_binning_mode(ReadoutMode::Normal);
    } else {
        sensor.set_binning(block.binning.x, block.binning.y, block.binning.flags);
        sensor.set_binning_mode(ReadoutMode::Binned);
    }
    sensor.set_expose(block.expose_us);
    sensor.set_expose_mode(static_cast<ExposeMode>(block.exposeMode));
    sensor.set_trigger(static_cast<TriggerMode>(block.triggerMode));
    sensor.set_trigger_source(static_cast<TriggerSource>(block.triggerSource));
    // Automatic calibration replaces the offset of the setting by a special value; offset_pc is
    // then not used at all.
    sensor.set_offset(block.offsetAutoCalibration != 0 ? CSensor::kAutomaticOffset : block.offset_pc,
                      block.offsetAutoBlackLevel);
    sensor.set_user_values(block.offsetCorrections_pc);
    sensor.set_gain(data.gain_dB);
    sensor.set_frame_delay(block.frameDelay_us);
    sensor.set_flash_delay(block.flashToExposeDelay_us);
    sensor.set_advanced_options(block.advancedOptions);
    sensor.set_line_delay(block.lineDelay_clk);
    sensor.set_frame_rate(block.frameRate_Hz);
    sensor.set_clock(block.pixelClock_kHz);
    sensor.set_flash_mode(block.flashMode);
    sensor.set_flash_type(static_cast<FlashType>(block.flashType));
    sensor.set_shutter_mode(static_cast<ShutterMode>(block.shutterMode));
    sensor.set_test_mode(static_cast<TestMode>(block.testMode));
    sensor.set_adc_mode(static_cast<AdcMode>(block.adcMode));
    sensor.set_hdr_params(block.hdr);
    // Only the leading part of the array is sent, although readSetting may fill slots beyond it.
    sensor.set_timing_pars(std::span(block.userParameters).first(SensorParameterBlock::kUserParametersSent));
    sensor.set_user_words(block.calibration);
    // The window was fitted to the sensor when the request was prepared: the sensor takes it unchanged.
    SensorWindow window = block.aoi;
    // The sensor gets a copy, so the block recorded below stays exactly as the request holds it
    // and the next comparison is not upset.
    sensor.set_window(window);
    sensor.set_digital_gains(block.digitalGains);
    sensor.set_analog_gains(block.analogGains);
    sensor.set_timing_mode(static_cast<SensorTimingMode>(block.timingMode));
    sensor.set_offset_control(block.blackLevelSpeed);
    sensor.set_reprog_delay(block.reprogDelay_ms);
    sensor.set_bit_depth(block.bitsPerPixel);
    sensor.set_param_block(block.autoControl);
    // With the rest, so that the first image after a change of the table already has it.
    sensor.set_lut_params(lutParamsOf(data, request));
    // The setters above come first and this call brings their values to the camera; one placed
    // after it would miss this image.
    sensor.update_sensor();
    // Recorded only once the update has returned. If it throws, the valid flag stays false and
    // CheckSettingChange asks for a new programming.
    m_programmedBlock = block;
    m_programmedBlockValid = true;
    m_programmedGain = data.gain_dB;
}

// ---- The acquisition thread

void CKestrelFunc::ThreadImageGenerator() {
    // Serves the capture queue one item at a time until the run flag is cleared. The pop returns
    // after its time-out even without an item, so the flag and a pending abort are looked at while
    // no images are requested.
    while (m_acquisitionThreadRuns) {
        CRQItem item;
        if (m_captureQueue.pop(kPopTimeout_ms, &item) == PopResult::Item) {
            if (item.Function == kSuspendItem) {
                LogMsgWriter* log = GetLogWriter();
                // Tells the caller that the thread is now parked: a capture taken earlier is
                // finished and no new one begins. The thread then stays in the wait below, without
                // a time-out, until the caller sets the resume event.
                if (item.pEvent != nullptr) {
                    item.pEvent->set();
                }
                if (log != nullptr) {
                    log->writeDebug("%s: Suspending thread execution on user request.\n", kGeneratorOrigin);
                }
                if (auto* resume = item.get<CEvent*>(0)) {
                    resume->wait(kNoTimeout);
                }
                if (log != nullptr) {
                    log->writeDebug("%s: Resuming thread execution on user request.\n", kGeneratorOrigin);
                }
            } else if (item.Function == kCaptureItem) {
                captureImage(item);
            }
        }
        // An abort is reported as done only when the queue is empty. The item taken last has been
        // dealt with by then, because captureImage returns before this point. The lock is the one
        // under which captureImage reads the abort flag.
        const CCriticalSectionLock guard(m_captureLock);
        if (m_abortRequested && m_captureQueue.size() == 0) {
            m_abortDone.set();
        }
    }
}

// Sees one queued image through: program the sensor and start the transfer if the worker left that
// to this thread, wait for the data, give the transfer back, check it, and pass the request on.
// Failures are turned into a failed request, so no exception reaches the thread's loop.
void CKestrelFunc::captureImage(const CRQItem& item) {
    auto* request = item.get<CProcHead*>(CaptureWord::Request);
    auto* snap = item.get<COxUsbSnapRequest*>(CaptureWord::Snap);
    const int timeout = item.get<int>(CaptureWord::Timeout);
    // However the capture ends, it no longer keeps a change of the power mode waiting.
    struct Uncount {
        // Null for a capture with a time-out, which Execute has not counted.
        std::atomic<int>* count;
        ~Uncount() {
            if (count != nullptr) {
                --*count;
            }
        }
    } const uncount{waitsForEver(timeout) ? &m_capturesWithoutTimeout : nullptr};
    CData* data = nullptr;
    int result = 0;
    std::uint32_t flags = 0;
    bool snapReturned = false;
    try {
        data = &GetData<CData>(request);
        // A provisional value from the setting; a readable footer replaces it.
        request->SetExposeTime_us(data->block.expose_us);
        try {
            if (item.get<int>(CaptureWord::Reprogram) != 0) {
                // An abort flag set before the lock is taken is seen below, and the transfer is
                // then not started. Holding the lock from the reset to the start keeps the
                // sequence whole.
                const CCriticalSectionLock guard(m_captureLock);
                // The camera fills the transfers in the order they were started, so the worker starts the next one
                // only once this one has started.
                const auto letWorkerOn = [this] {
                    m_reprogramPending = false;
                    GetDriver()->WakeWorker();
                };
                bool aborted = false;
                try {
                    // The order matters: what is left of earlier images goes first, then the
                    // sensor takes the new setting, and only then is the transfer started that is
                    // to receive the first image of it.
                    m_usb.reset_fifo();
                    ReprogramSensor(*data, request);
                    snap->clearFirstUse();
                    aborted = m_abortRequested;
                    if (!aborted) {
                        StartSnap(*data, request, snap);
                    }
                } catch (...) {
                    // Needed on failure too, since otherwise the worker would wait for a start
                    // that never comes.
                    letWorkerOn();
                    throw;
                }
                letWorkerOn();
                if (aborted) {
                    // The transfer was never started, so there is nothing to wait for. It goes
                    // back unused and the request ends as aborted.
                    m_snaps.giveBack(snap);
                    failRequest(request, static_cast<int>(RequestResult::RequestAborted));
                    return;
                }
            }
            // Neither the capture lock nor the lock on the transfers is held while waiting, so the
            // worker can go on starting transfers behind this one.
            snap->wait_snap(flags, timeout);
            snap->setStarted(false);
        } catch (const EoxUSB& error) {
            m_services.log_message(SensorLogLevel::Debug,
                                   "EoxUSB Exception in ThreadImageGenerator(start_snap(), wait_snap(), msg: %s(%d))\n",
                                   error.what(), error.getErrorCode());
            // The function goes on from here: the transfer is still given back, the check is left
            // out and finishCapture ends the request as failed.
            result = static_cast<int>(RequestResult::Error);
        } catch (const std::exception&) {
            m_services.log_message(SensorLogLevel::Debug,
                                   "Unknown Exception in ThreadImageGenerator(start_snap, wait_snap())\n");
            result = static_cast<int>(RequestResult::Error);
        }
        {
            // A pool that has shrunk lets the request go as it comes back; it stays whole while the lock is held.
            const CCriticalSectionLock guard(m_snaps.lock());
            m_snaps.giveBack(snap);
            snapReturned = true;
            if (result == 0) {
                result = checkTransfer(request, *data, snap, flags);
            }
        }
        finishCapture(request, result);
    } catch (...) {
        // Nothing may end this thread: the request ends as failed, and the next one is served.
        if (!snapReturned) {
            // Only if the failure came before the normal return above; giving the same transfer
            // back twice would let two requests share it.
            m_snaps.giveBack(snap);
        }
        if (LogMsgWriter* log = GetLogWriter()) {
            log->writeError("%s: ERROR!!! Unexpected exception while capturing request %d.\n", kGeneratorOrigin,
                            item.get<int>(CaptureWord::RequestNr));
        }
        failRequest(request, static_cast<int>(RequestResult::Error));
    }
}

// Turns the flags of a finished transfer into a result, 0 for a good image. The caller has already
// given the transfer back but still holds the lock on the pool, which keeps the transfer in
// existence here.
int CKestrelFunc::checkTransfer(CProcHead* request, CData& data, COxUsbSnapRequest* snap, std::uint32_t flags) {
    int result = 0;
    if ((flags & COxUsbSnapRequest::FLAG_ERROR) == 0) {
        // Can add FOOTER_ERROR to the flags, which is why the error mask is tested again right
        // after it.
        CheckImageFooter(flags, request);
    }
    if ((flags & COxUsbSnapRequest::FLAG_ERROR) != 0) {
        // An abort was asked for and is not logged as an error. It still resets the FIFO and fails
        // the request.
        if ((flags & COxUsbSnapRequest::REQUEST_ABORTED) == 0) {
            if (LogMsgWriter* log = GetLogWriter()) {
                log->writeError("%s: USB Error: %s\n", kGeneratorOrigin,
                                COxUsbSnapRequest::flags_to_string(flags).c_str());
            }
        }
        m_fifoResetRequest = FifoReset::Ccd;
        result = static_cast<int>(resultOfFlags(flags));
    }
    // This transfer is already back in the pool, so all being free means that none is in flight
    // and a reset cannot cut into another image.
    if (m_snaps.allFree()) {
        m_fifoResetRequest |= FifoReset::Image;
    }
    if (auto* kestrelRequest = dynamic_cast<ProcHeadKestrel*>(request)) {
        computeImageAverage(*kestrelRequest, flags, data);
    }
    resetFifos(snap);
    return result;
}

void CKestrelFunc::finishCapture(CProcHead* request, int result) {
    if (result != 0) {
        failRequest(request, result);
        return;
    }
    // Comes before the push, because from then on the result thread works with the request.
    ApplyAutoControl(request, static_cast<std::uint32_t>(m_snaps.size()));
    request->writeCachedInfoValue(RequestResult::OK);
    m_resultQueue.push(CRQItem(kCaptureItem, nullptr, request));
}

void CKestrelFunc::computeImageAverage(ProcHeadKestrel& request, std::uint32_t flags, const CData& data) {
    // The value reported if the average is switched off, the transfer failed or the pixel format
    // is not covered below.
    request.SetImageAverage(0.0);
    if ((data.block.advancedOptions & AdvancedOption::ImageAverage) == 0) {
        return;
    }
    if ((flags & COxUsbSnapRequest::FLAG_ERROR) == 0) {
        const CImageLayout2D& layout = *request.m_pImageLayout;
        const std::uint8_t* pixels = layout.GetDataPtr();
        const int width = layout.GetWidth();
        const int height = layout.GetHeight();
        const int pitch = layout.GetLinePitch(0);
        const int bytesPerPixel = layout.GetBytesPerPixel();
        // Only one channel with one or two bytes per pixel can be averaged; other layouts keep
        // 0.0.
        if (pixels != nullptr && width > 0 && height > 0 && layout.GetChannelCount() == 1 && bytesPerPixel <= 2) {
            double sum = 0.0;
            // Each line is added up in integers and only its total goes into the double, which
            // avoids a rounding per pixel. For a 2 x 2 image with 10, 20 and 30, 40 the line sums
            // are 30 and 70, and 100 / 4 gives 25.
            for (int y = 0; y < height; ++y) {
                // The pitch, not the width, leads to the next line, as lines can be padded. The
                // offset is widened first so that large images do not overflow an int.
                const std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
                std::uint64_t lineSum = 0;
                for (int x = 0; x < width; ++x) {
                    if (bytesPerPixel == 1) {
                        lineSum += line[x];
                    } else {
                        std::uint16_t sample = 0;
                        // Copied instead of read through a cast pointer, which would break the
                        // aliasing and alignment rules for a byte buffer.
                        std::memcpy(&sample, line + 2 * std::ptrdiff_t{x}, sizeof sample);
                        lineSum += sample;
                    }
                }
                sum += static_cast<double>(lineSum);
            }
            request.SetImageAverage(sum / (static_cast<double>(width) * height));
        }
    }
    try {
        const int counter = m_usb.read_counter16();
        // Only positive counts are added to the sum that UpdateRequestResults later collects. A
        // failed read is ignored, because a missing statistic must not cost the image.
        if (counter > 0) {
            m_deviceCounterSum += static_cast<std::uint32_t>(counter);
        }
    } catch (...) {
    }
}

void CKestrelFunc::resetFifos(COxUsbSnapRequest* snap) {
    // Carries out the reset gathered in m_fifoResetRequest. The error reset takes precedence over
    // the ordinary one and also aborts the transfer. Failures are logged and leave the image's
    // result as it is.
    LogMsgWriter* log = GetLogWriter();
    try {
        // Tested for equality, not as a bit, so that a combined request of 3 goes on to the branch
        // below.
        if (m_fifoResetRequest == FifoReset::Image) {
            if (log != nullptr) {
                log->writeDebug("%s(%d): Resetting fifo.\n", kGeneratorOrigin, 2399);
            }
            m_usb.reset_fifo();
        } else if ((m_fifoResetRequest & FifoReset::Ccd) != 0) {
            if (log != nullptr) {
                log->writeWarning("%s(%d): Resetting CCD-fifo.\n", kGeneratorOrigin, 2403);
            }
            m_usb.reset_ccd_fifo();
            snap->abort_snap();
        }
    } catch (const EoxUSB& error) {
        m_services.log_message(SensorLogLevel::Debug,
                               "EoxUSB Exception in ThreadImageGenerator(reset_fifo()): %s(%d)\n", error.what(),
                               error.getErrorCode());
    } catch (...) {
        m_services.log_message(SensorLogLevel::Debug, "Unknown Exception in ThreadImageGenerator(reset_fifo())\n");
    }
    // Cleared even when the reset has failed; it is not repeated for the next image unless that
    // one asks for it.
    m_fifoResetRequest = FifoReset::None;
}

// ---- The footer

void CKestrelFunc::CheckImageFooter(std::uint32_t& flags, CProcHead* request) {
    auto* kestrelRequest = dynamic_cast<ProcHeadKestrel*>(request);
    if (kestrelRequest != nullptr) {
        // Set to 0 in advance, so a missing or rejected footer leaves no values of an earlier
        // image in the request.
        kestrelRequest->SetTransferDelay_us(0);
        kestrelRequest->SetIOStatesAtExposureStart(0);
    }
    const CImageLayout2D* layout = request->m_pImageLayout;
    const std::uint8_t* area = layout->GetFooterPointer();
    // A negative size is raised to 0 before the conversion, which would otherwise turn it into a
    // huge unsigned number.
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(layout->GetFooterSize(), 0));
    const std::optional<ImageFooter> footer =
        size != 0 && area != nullptr ? ImageFooter::read({area, size}) : std::nullopt;
    bool read = false;
    if (footer) {
        // A wrong mark shows that the footer is not where it should be. The flag goes back to
        // checkTransfer, which then fails the request.
        if (m_footerCheck && footer->magic() != ImageFooter::kMagic) {
            flags |= COxUsbSnapRequest::FOOTER_ERROR;
            LogMsgWriter* log = GetLogWriter();
            if (log != nullptr) {
                log->writeDebug("%s: Err:Footer=0x%08x,0x%08x,0x%08x\n", "ox::CKestrelFunc::CheckImageFooter",
                                footer->words[0], footer->words[1], footer->words[2]);
            }
            // Footer and image are dumped only at this log level, which keeps the extra work out
            // of normal operation.
            if (log != nullptr && log->isEnabled(LogMsgWriter::llInformation)) {
                m_footerDumps.write({area, size}, {layout->GetDataPtr(), static_cast<std::size_t>(layout->GetSize())},
                                    layout->GetWidth(), layout->GetHeight(), m_transferSize);
            }
        }
        // Passed over when the mark was wrong, so numbers from a damaged footer never enter the
        // request.
        if ((flags & COxUsbSnapRequest::FLAG_ERROR) == 0) {
            request->SetFrameNr(footer->frameNr());
            request->SetFrameID(footer->frameId());
            request->SetTimeStamp_us(footer->timeStamp_us());
            if (kestrelRequest != nullptr) {
                kestrelRequest->SetIOStatesAtExposureStart(footer->inputsAtExposureStart());
                kestrelRequest->SetTransferDelay_us(static_cast<int>(footer->transferDelay_us()));
            }
            std::uint32_t expose = footer->expose_us();
            // A footer with exposure 0 carries no usable value: the sensor's set exposure is
            // reported instead, and the time stamp itself serves as the start. Otherwise the start
            // is worked out from the footer's exposure.
            if (expose == 0 && m_sensor != nullptr) {
                request->SetExposeTime_us(m_sensor->get_expose());
                request->SetExposeStart_us(static_cast<int>(footer->timeStamp_us()));
            } else {
                request->SetExposeTime_us(static_cast<int>(expose));
                request->SetExposeStart_us(static_cast<std::int32_t>(footer->exposeStart_us(expose)));
            }
            // Must follow the footer's values, because it replaces them: while the device controls
            // exposure and gain, the sensor object is asked for both.
            if (kestrelRequest != nullptr && kestrelRequest->m_deviceControlsExposeAndGain && m_sensor != nullptr) {
                request->SetGain_dB(m_sensor->get_gain());
                request->SetExposeTime_us(m_sensor->get_expose());
            }
            read = true;
            if (footer->transferDelay_us() > 0) {
                if (LogMsgWriter* log = GetLogWriter()) {
                    log->writeDebug(
                        "%s: Footer: FrameNr: 0x%08x FrameID: 0x%08x FrameDelay: %d FrameExpose: %d, FrameExposeStart: "
                        "%d\n",
                        "ox::CKestrelFunc::CheckImageFooter", footer->frameNr(), footer->frameId(),
                        static_cast<int>(footer->transferDelay_us()), request->GetExposeTime_us(),
                        request->GetExposeStart_us());
                }
            }
        }
    }
    // Frame number 0 has a use beyond this file: UpdateRequestResults counts only forward gaps, so
    // a camera that delivers no footer never adds lost images.
    if (!read) {
        request->SetFrameID(0);
        request->SetFrameNr(0);
        request->SetExposeTime_us(0);
    }
}

}  // namespace ox
