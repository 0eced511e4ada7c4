// The camera's digital inputs and outputs, their threshold and the inputs' frequency meter, published in the driver's
// "Digital I/O" list together with the HRTC's lists. Reading DigitalInputs samples the inputs; writing
// DigitalOutputs or DigitalInputThreshold drives the hardware at once.
//
// The handlers run on the thread that touches the property; DeviceArrived on the worker thread, Refresh there and
// on a thread that opens the device or loads settings, at the same time. The refresh lock makes one refresh, or
// one handler's access to the inputs, outputs and threshold, wait for another: the last values sent stay those
// that the hardware holds.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "camera/hrtc/HRTC.h"
#include "camera/peripherals/PeripheralHost.h"
#include "foundation/ObjectHandler.h"

namespace ox {

// Entries of the "Digital I/O" list.
enum class IoEntry : std::uint16_t {
    DigitalInputs = 0,
    DigitalOutputs = 1,
    DigitalInputThreshold = 2,
    HardwareRealTimeController = 3,
    MotorFocusControl = 4,
    I2CControl = 5,
    MeasurementControl = 7,
};

enum class IoMeasurementEntry : std::uint16_t { Mode = 0, Source = 1, Result = 2 };

// Bits of the device-type code that shape the I/O.
namespace IoTypeBit {
enum : std::uint32_t { CcdExtended = 0x80, ExtendedIo = 0x1000, FourInputs = 0x2000, Cmos = 0x4000 };
}

struct IoConfiguration {
    int inputs = 2;
    int outputs = 4;
    bool extended = false;     // fixed threshold
    bool measurement = false;  // a frequency meter
    bool cmos = false;
    bool thirdInput = false;

    static IoConfiguration fromTypeCode(std::uint32_t code);
};

class DigitalIO {
public:
    static constexpr int kLowThreshold_V = 2;
    static constexpr int kHighThreshold_V = 10;

    explicit DigitalIO(PeripheralHost& host) : m_host(host) {}
    DigitalIO(const DigitalIO&) = delete;
    DigitalIO& operator=(const DigitalIO&) = delete;

    struct Lists {
        CCompAccess io;         // the driver's "Digital I/O" list
        CCompAccess invisible;  // for templates
        CCompAccess callbacks;  // for change methods
    };
    // Builds the entries and lets `hrtc` add its lists. `inputsCallback` must call OnDigitalInputsRead.
    void Create(std::uint32_t typeCode, const Lists& lists, HRTC& hrtc, HRTC::UploadCallback upload,
                HRTC::ModeCallback mode, const CCallbackHandle& inputsCallback);
    bool isCreated() const { return m_inputs.compIsValid(); }
    const IoConfiguration& configuration() const { return m_config; }

    // Re-applies the HRTC programs, reads the inputs and re-applies outputs and threshold.
    void Refresh();
    // The hardware has lost its state (a new arrival, a power cycle): everything is sent again.
    void DeviceArrived();

    int OnDigitalInputsRead(CCompAccess property);
    int DigitalOutputsChanged();
    int OnIOMeasurementResultRead();

    LogMsgWriter* GetLogWriter() const { return m_host.GetLogWriter(); }

private:
    void readInputs(CCompAccess property);
    void applyOutputs();
    void forget();

    static constexpr std::uint32_t kNothingWritten = 0xFFFFFFFF;

    PeripheralHost& m_host;
    HRTC* m_hrtc = nullptr;
    IoConfiguration m_config;
    CCompAccess m_io = CCompAccess::invalid();
    CCompAccess m_inputs = CCompAccess::invalid();
    CCompAccess m_outputs = CCompAccess::invalid();
    CCompAccess m_caDigitalInputThreshold = CCompAccess::invalid();
    CCompAccess m_measurementMode = CCompAccess::invalid();
    CCompAccess m_measurementSource = CCompAccess::invalid();
    CCompAccess m_measurementResult = CCompAccess::invalid();
    std::unique_ptr<CCallbackHandle> m_measurementCallback;
    // Held through Refresh and DeviceArrived, and by the handlers of inputs, outputs and threshold. Taken inside
    // the capture lock (an arrival) or the state lock (the device-open hook), before the HRTC's program lock and
    // the sensor's locks. Recursive, since a refresh runs those handlers.
    std::recursive_mutex m_refreshLock;
    // The last word read and the last values sent, under m_refreshLock.
    std::uint32_t m_lastInputs = kNothingWritten;
    std::uint32_t m_lastOutputCode = kNothingWritten;
    std::uint32_t m_lastThreshold = kNothingWritten;
};

}  // namespace ox
