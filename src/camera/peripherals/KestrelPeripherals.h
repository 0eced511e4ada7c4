// The camera function's peripherals as one part of it: the HRTC, digital I/O, external I2C, motor focus, device
// temperature and memory test report, wired to the camera's lists, sensor and arrivals.
//
// The hooks run on the driver's worker thread; property handlers on the threads that touch the properties.
#pragma once

#include "camera/KestrelFuncPart.h"
#include "camera/hrtc/HRTCKestrel.h"
#include "camera/peripherals/DeviceTemperature.h"
#include "camera/peripherals/DigitalIO.h"
#include "camera/peripherals/I2CControl.h"
#include "camera/peripherals/MotorFocus.h"
#include "camera/peripherals/PeripheralHost.h"
#include "foundation/ObjectHandler.h"

namespace ox {

class KestrelPeripherals final : public CKestrelFuncPart, public PeripheralHost {
public:
    explicit KestrelPeripherals(CKestrelFunc& camera);
    ~KestrelPeripherals() override;

    static KestrelFuncPartFactory factory();

    void CreateIOLists(CCompAccess digitalIO) override;
    void OnArrival(CSensor& sensor) override;
    void OnRemoval() override;
    void OnClose() override;
    void OnRefreshIO() override;
    int OnDeviceTemperatureRead() override;
    int OnDigitalInputsRead(CCompAccess property) override;

    int OnDebugCmdWrite(const MethodCall& call) override;

    // ---- PeripheralHost
    LogMsgWriter* GetLogWriter() const override;
    CSensor* GetSensor() override;
    CCompAccess GetDeviceStateProperty() const override;
    int i2c_read_external(std::uint32_t device, std::uint32_t subAddress, int width,
                          std::span<std::uint8_t> data) override;
    int i2c_write_external(std::uint32_t device, std::uint32_t subAddress, int width,
                           std::span<const std::uint8_t> data) override;
    int GetLastI2CError() override;

    HRTCKestrel& hrtc() { return m_hrtc; }
    DigitalIO& digitalIO() { return m_io; }
    MotorFocusControl& motorFocus() { return m_motorFocus; }

private:
    int OnDeviceStateChanged(CCompAccess state);

    HRTCKestrel m_hrtc;
    DigitalIO m_io{*this};
    I2CControl m_i2c{*this};
    MotorFocusControl m_motorFocus{*this};
    DeviceTemperature m_temperature{*this};
    CCompAccess m_stateWatch = CCompAccess::invalid();
    CCompAccess m_ioList = CCompAccess::invalid();  // the driver's "Digital I/O"
};

}  // namespace ox
