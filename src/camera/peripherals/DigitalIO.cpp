/*
 * Builds the digital I/O lists and keeps them and the camera in step. Reads of DigitalInputs fetch
 * the input word from the sensor, while changes to the outputs or the threshold are packed and
 * written to it. The last input word, output code and threshold are cached, and a value equal to
 * its cached one is not processed again. m_refreshLock guards these caches. Create has to run
 * first; DeviceArrived then clears the caches and applies everything, including the real-time
 * programs, to the device.
 */
#include "camera/peripherals/DigitalIO.h"

#include <string>
#include <vector>

#include "cam_drv_ox/Sensor.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

// Each output has a field of 4 bits, of which the code fills the lower 3.
constexpr int kOutputFieldBits = 4;
constexpr std::uint32_t kOutputCodeMask = 0x7;
constexpr int kHighThresholdFrom_V = 7;

constexpr DictEntry kOutputCodes[] = {
    {"Off", CSensor::DigoutCode::Off}, {"On", CSensor::DigoutCode::On}, {"!Debug", CSensor::DigoutCode::Debug}};
constexpr DictEntry kMeasurementModes[] = {{"Frequency_Hz_10msGate", CSensor::FrequencyGate::Gate10ms},
                                           {"Frequency_Hz_100msGate", CSensor::FrequencyGate::Gate100ms}};

template <class... Args>
void logError(LogMsgWriter* log, const char* format, Args... arguments) {
    if (log != nullptr) {
        log->writeError(format, arguments...);
    }
}

// Which input bit each value of DigitalInputs shows; empty when the board gives none.
std::vector<int> inputBits(int count, const IoConfiguration& config, int threshold) {
    // On a two-input board without CMOS the threshold selects the pair of bits. For the word 6
    // (binary 0110), a threshold below 7 takes bits 0 and 2 and shows {0, 1}; from 7 on, bits 1
    // and 3 show {1, 0}.
    switch (count) {
        case 2:
            if (config.cmos) {
                return {0, 1};
            }
            return threshold < kHighThresholdFrom_V ? std::vector{0, 2} : std::vector{1, 3};
        case 3:
            return config.cmos && config.thirdInput ? std::vector{0, 1, 2} : std::vector<int>{};
        case 4:
            return {0, 1, 2, 3};
        default:
            return {};
    }
}

}  // namespace

// The CMOS bit decides first: with it, ExtendedIo means a third input and FourInputs is not looked
// at. Without it, FourInputs gives four inputs, and ExtendedIo alone only sets `extended` and
// leaves the input count at its default.
IoConfiguration IoConfiguration::fromTypeCode(std::uint32_t code) {
    IoConfiguration config;
    config.cmos = (code & IoTypeBit::Cmos) != 0;
    config.thirdInput = config.cmos && (code & IoTypeBit::ExtendedIo) != 0;
    config.measurement = (code & (IoTypeBit::Cmos | IoTypeBit::CcdExtended)) != 0;
    if (config.cmos) {
        config.extended = true;
        config.inputs = config.thirdInput ? 3 : 2;
    } else if ((code & IoTypeBit::FourInputs) != 0) {
        config.extended = true;
        config.inputs = 4;
    } else {
        config.extended = (code & IoTypeBit::ExtendedIo) != 0;
    }
    return config;
}

// The board configuration is decoded first because it sets the vector sizes, the measurement list
// and the threshold choices. The real-time controller is created before the I/O entries, in the
// same list.
void DigitalIO::Create(std::uint32_t typeCode, const Lists& lists, HRTC& hrtc, HRTC::UploadCallback upload,
                       HRTC::ModeCallback mode, const CCallbackHandle& inputsCallback) {
    try {
        m_config = IoConfiguration::fromTypeCode(typeCode);
        m_io = lists.io;
        m_hrtc = &hrtc;
        hrtc.Create(GetLogWriter(), std::move(upload), std::move(mode), m_host.GetDeviceStateProperty(),
                    lists.invisible, lists.callbacks, m_io, IoEntry::HardwareRealTimeController, m_config.inputs,
                    m_config.outputs, 1);

        const ListBuilder io(m_io);
        constexpr std::uint32_t kReadVector = CompFlag::ReadOnly | CompFlag::Array;
        constexpr std::uint32_t kVector = CompFlag::Normal | CompFlag::Array;
        const IntBuilder inputs = io.addInt(IoEntry::DigitalInputs, "DigitalInputs", kReadVector)
                                      .count(static_cast<std::size_t>(m_config.inputs))
                                      .dict(kOffOn)
                                      .doc("An integer vector property to access the digital inputs");
        inputs.value(0, 0).value(0, 1);
        m_outputs = io.addInt(IoEntry::DigitalOutputs, "DigitalOutputs", kVector)
                        .count(static_cast<std::size_t>(m_config.outputs))
                        .dict(kOutputCodes)
                        .fill(CSensor::DigoutCode::Off)
                        .doc("An integer vector property to access the digital outputs")
                        .level(Level::Advanced);

        if (m_config.measurement) {
            const ListBuilder measurement =
                io.addList(IoEntry::MeasurementControl, "DigitalIOMeasurementControl", CompFlag::Read)
                    .doc(
                        "This list contains features to configure the digital I/O measurement control of the "
                        "device");
            m_measurementMode =
                measurement.addInt(IoMeasurementEntry::Mode, "DigitalIOMeasurementMode", CompFlag::ReadWrite)
                    .dict(kMeasurementModes)
                    .value(CSensor::FrequencyGate::Gate10ms)
                    .doc("This feature selects the digital I/O measurement mode");
            const IntBuilder source =
                measurement.addInt(IoMeasurementEntry::Source, "DigitalIOMeasurementSource", CompFlag::ReadWrite)
                    .doc("This feature selects the source for the digital I/O measurement");
            // The translated value is the input's index, which OnIOMeasurementResultRead later
            // maps to a channel. Three inputs give Input0 to Input2 with the values 0 to 2.
            for (int input = 0; input < m_config.inputs; ++input) {
                source.propAddTranslationEntry("Input" + std::to_string(input), input);
            }
            m_measurementSource = source.value(0);
            // Held in a member because the result entry goes on using the handle after Create
            // returns.
            m_measurementCallback = std::make_unique<CCallbackHandle>(
                CallbackKind::BeforeRead, handler<&DigitalIO::OnIOMeasurementResultRead>(this));
            m_measurementResult =
                measurement.addDouble(IoMeasurementEntry::Result, "DigitalIOMeasurementResult", CompFlag::Read)
                    .format("%.2f")
                    .doc("This feature contains result of the last digital I/O measurement")
                    .callback(*m_measurementCallback);
        }

        // On extended boards the threshold is read-only and 2V is its only choice; the others can
        // also select 10V.
        IntBuilder threshold = io.addInt(IoEntry::DigitalInputThreshold, "DigitalInputThreshold",
                                         m_config.extended ? CompFlag::ReadOnly : CompFlag::Normal)
                                   .dict({{"2V", kLowThreshold_V}});
        if (!m_config.extended) {
            threshold.dict({{"10V", kHighThreshold_V}});
        }
        m_caDigitalInputThreshold =
            threshold.value(kLowThreshold_V).doc("The input threshold of the digital inputs").level(Level::Advanced);
        // Attached only now because the read handler evaluates the threshold, which has to exist
        // by then.
        m_inputs = inputs.callback(inputsCallback);

        const CCompAccess changed = ListBuilder(lists.callbacks)
                                        .addMethod(kAnyIndex, "KestrelDigitalOutputsChangedStub@i",
                                                   handler<&DigitalIO::DigitalOutputsChanged>(this));
        // Both properties share one handler, which compares each with its cache and so sends just
        // what changed. Linking comes after the initial values, so writing those does not reach
        // the device.
        m_caDigitalInputThreshold.compLink(changed);
        m_outputs.compLink(changed);
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! An exception occurred: %s(%d)\n", "ox::CKestrelFunc::CreateIOSubSystem",
                 error.what(), error.getErrorCode());
        // Passed on, unlike in the handlers, so that the caller learns that the lists may be
        // incomplete.
        throw;
    }
}

// Callers hold m_refreshLock. A single cached word serves all calls, so they must pass the same
// property: a second one would not be filled while the word stays unchanged.
void DigitalIO::readInputs(CCompAccess property) {
    CSensor* const sensor = m_host.GetSensor();
    if (sensor == nullptr) {
        return;
    }
    const std::uint32_t word = sensor->read_digin();
    if (word == m_lastInputs) {
        return;
    }
    m_lastInputs = word;
    const int count = property.valCount();
    const std::vector<int> bits = inputBits(count, m_config, m_caDigitalInputThreshold.propReadI());
    // Other counts leave the property alone. Three values on a board without a third input have no
    // bits assigned and are written as zeros.
    if (count < 2 || count > 4) {
        return;
    }
    std::vector<int> values(static_cast<std::size_t>(count), 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        values[i] = static_cast<int>(word >> bits[i] & 1);
    }
    property.propWriteIVector(values);
}

// Fills the property before its value is handed out. Without a device the last values stay and the
// read still succeeds.
int DigitalIO::OnDigitalInputsRead(CCompAccess property) {
    const std::lock_guard lock(m_refreshLock);
    try {
        if (IsDevicePresent(m_host)) {
            readInputs(property);
        }
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", "ox::CKestrelFunc::OnDigitalInputsRead", error.what(),
                 error.getErrorCode());
        return error.getErrorCode();
    }
}

// Callers hold m_refreshLock. Output i goes into the field starting at bit 4 * i, so stored values
// of 1 and 2 give the code 0x21.
void DigitalIO::applyOutputs() {
    CSensor* const sensor = m_host.GetSensor();
    if (sensor == nullptr) {
        return;
    }
    std::vector<int> outputs;
    m_outputs.propReadIVector(outputs);
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        code |= (static_cast<std::uint32_t>(outputs[i]) & kOutputCodeMask) << (kOutputFieldBits * i);
    }
    if (code != m_lastOutputCode) {
        m_lastOutputCode = code;
        sensor->set_digout(code);
    }
    const auto threshold = static_cast<std::uint32_t>(m_caDigitalInputThreshold.propReadI());
    if (threshold != m_lastThreshold) {
        sensor->write_mode_register(threshold);
        // Recorded after the write, so a write that throws is tried again on the next call.
        m_lastThreshold = threshold;
        // Which bits are the inputs depends on the threshold.
        m_lastInputs = kNothingWritten;
        readInputs(m_inputs);
    }
}

int DigitalIO::DigitalOutputsChanged() {
    const std::lock_guard lock(m_refreshLock);
    try {
        if (IsDevicePresent(m_host)) {
            applyOutputs();
        }
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", "ox::CKestrelFunc::DigitalOutputsChanged", error.what(),
                 error.getErrorCode());
        return error.getErrorCode();
    }
}

int DigitalIO::OnIOMeasurementResultRead() {
    try {
        CSensor* const sensor = m_host.GetSensor();
        if (!IsDevicePresent(m_host) || sensor == nullptr) {
            return Result::Ok;
        }
        const int source = m_measurementSource.propReadI();
        const auto mode = m_measurementMode.propReadI<std::uint32_t>();
        const int threshold = m_caDigitalInputThreshold.propReadI();
        // Any other gate leaves the previous result in place.
        if (mode != CSensor::FrequencyGate::Gate10ms && mode != CSensor::FrequencyGate::Gate100ms) {
            return Result::Ok;
        }
        std::uint32_t channel = 0;
        // Boards with CMOS or four inputs use the source as the channel. On the others the channel
        // also depends on the threshold, matching the bits in inputBits: source 1 is channel 2 at
        // the low threshold and channel 3 at the high one.
        if (m_config.cmos || m_config.inputs == 4) {
            channel = source >= 1 && source <= 3 ? static_cast<std::uint32_t>(source) : 0;
        } else if (source == 0) {
            channel = threshold == kLowThreshold_V ? 0 : 1;
        } else if (source == 1) {
            channel = threshold == kLowThreshold_V ? 2 : 3;
        }
        m_measurementResult.propWriteF(sensor->measure_frequency(mode, channel));
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", "ox::CKestrelFunc::OnIOMeasurementResultRead", error.what(),
                 error.getErrorCode());
        return error.getErrorCode();
    }
}

// Brings programs, inputs and outputs up to date in that order. The two handlers turn an Eox into
// a return value, which is ignored here, so a failed input read does not keep the outputs from
// being applied.
void DigitalIO::Refresh() {
    if (!isCreated()) {
        return;
    }
    // The handlers called below lock it again on this thread, so the mutex has to be recursive. It
    // is taken before the program lock inside UpdateAllProgs; the opposite order elsewhere could
    // deadlock.
    const std::lock_guard lock(m_refreshLock);
    if (m_hrtc != nullptr) {
        m_hrtc->UpdateAllProgs();
    }
    OnDigitalInputsRead(m_inputs);
    DigitalOutputsChanged();
}

// Makes the next comparison with each cache fail. Without this, settings that have not changed
// since the last device would be skipped and never reach the new one.
void DigitalIO::forget() {
    m_lastInputs = kNothingWritten;
    m_lastOutputCode = kNothingWritten;
    m_lastThreshold = kNothingWritten;
}

void DigitalIO::DeviceArrived() {
    if (!isCreated()) {
        return;
    }
    // Held across both calls, so no input read or output change on another thread comes between
    // clearing the caches and the refresh.
    const std::lock_guard lock(m_refreshLock);
    forget();
    Refresh();
}

}  // namespace ox
