/*
 * Connects the peripheral objects to the camera: it builds their lists, passes arrivals, removals,
 * closing and property reads on to them, and serves as the host through which they reach the
 * sensor, the log and the I2C bus. CreateIOLists has to run before OnArrival, since the I2C and
 * motor focus lists are placed in the list it stores. A watch on the device state property makes
 * the digital I/O send its settings again when the camera is present.
 */
#include "camera/peripherals/KestrelPeripherals.h"

#include "cam_drv_ox/Sensor.h"
#include "camera/Kestrel.h"
#include "camera/KestrelFunc.h"
#include "driverbase/DriverEntries.h"
#include "foundation/ListBuilder.h"
#include "usb/OxUsb.h"

namespace ox {

KestrelPeripherals::KestrelPeripherals(CKestrelFunc& camera) : CKestrelFuncPart(camera) {}

// The watch's handler is bound to this object, so its entry must go before the object does. An Eox
// is swallowed because an exception must not leave a destructor.
KestrelPeripherals::~KestrelPeripherals() {
    try {
        if (m_stateWatch.compIsValid()) {
            m_stateWatch.compGetParam3().compDeleteEntry(m_stateWatch.compIndex());
        }
    } catch (const Eox&) {
    }
}

KestrelFuncPartFactory KestrelPeripherals::factory() {
    return [](CKestrelFunc& camera) { return std::make_unique<KestrelPeripherals>(camera); };
}

// Does its work once; later calls return early, which keeps a second state watch from being added.
// Without a valid list from the caller it has the driver create one.
void KestrelPeripherals::CreateIOLists(CCompAccess digitalIO) {
    if (m_io.isCreated()) {
        return;
    }
    CDriver* const driver = m_camera.GetDriver();
    if (!digitalIO.compIsValid()) {
        digitalIO = CDriver::CreateIOSubSystemList(driver->GetHandle());
    }
    m_ioList = digitalIO;
    const CCompAccess callbacks = driver->GetCallbacksListHandle();
    SensorServices& services = m_camera.GetServices();
    // Both lambdas hold the services by reference, so that object must live as long as they can be
    // called. They ignore their int argument.
    m_io.Create(
        static_cast<std::uint32_t>(m_camera.GetKestrel()->GetDeviceTypeCode()),
        {digitalIO, driver->GetHiddenRootHandle(), callbacks}, m_hrtc,
        [&services](int, std::span<const std::uint32_t> words) { return services.UploadHRTCProgram(words); },
        [&services](int, bool run) { return services.SetHRTCMode(run ? HrtcModeByte::Run : HrtcModeByte::Stop); },
        m_camera.GetDigitalInputsCallback());
    // What a replug or power cycle has lost is sent again once the camera is present.
    m_stateWatch = ListBuilder(callbacks).addMethod(kAnyIndex, "KestrelDeviceStateChangedStub@i",
                                                    handler<&KestrelPeripherals::OnDeviceStateChanged>(this));
    GetDeviceStateProperty().compLink(m_stateWatch);
}

int KestrelPeripherals::OnDeviceStateChanged(CCompAccess state) {
    if (state.propReadI<DeviceState>() == DeviceState::Present) {
        m_io.DeviceArrived();
    }
    return Result::Ok;
}

// Can run repeatedly: the I2C and motor focus objects look for their existing lists before
// creating or removing anything.
void KestrelPeripherals::OnArrival(CSensor& /*sensor*/) {
    const CCompAccess io = m_ioList;
    m_i2c.Create(io, m_camera.GetDriver()->GetCallbacksListHandle());
    m_motorFocus.Create(io);
    const CCompAccess deviceInfo = m_camera.GetDeviceInfoEntry();
    if (deviceInfo.compIsValid()) {
        m_temperature.Create(deviceInfo.compGetParam3(), m_camera.GetTemperatureCallback());
    }
    if (m_camera.GetKestrel()->GetInitMode() == CSensor::kInitModeRamTest) {
        SetDiagnosticsResult(*this, m_camera.GetDriver()->GetInfoListHandle());
    }
}

// Only the polling thread stops; the motor focus list stays, and the next OnArrival starts the
// thread again if a motor is present.
void KestrelPeripherals::OnRemoval() {
    m_motorFocus.StopThread();
}

void KestrelPeripherals::OnClose() {
    // A camera that has gone cannot be told to stop; closing goes on all the same.
    try {
        m_motorFocus.Close();
    } catch (const Eox&) {
    }
}

void KestrelPeripherals::OnRefreshIO() {
    m_io.Refresh();
}

int KestrelPeripherals::OnDeviceTemperatureRead() {
    return m_temperature.OnDeviceTemperatureRead();
}

int KestrelPeripherals::OnDigitalInputsRead(CCompAccess property) {
    return m_io.OnDigitalInputsRead(property);
}

// Command and reply properties are looked up from the called method's own entry at each call, so
// no handles are kept for them.
int KestrelPeripherals::OnDebugCmdWrite(const MethodCall& call) {
    return m_i2c.OnDebugCmdWrite(call.self.compFind("!DebugCmd"), call.self.compFind("!DebugCmdReply"));
}

LogMsgWriter* KestrelPeripherals::GetLogWriter() const {
    return m_camera.GetLogWriter();
}

CSensor* KestrelPeripherals::GetSensor() {
    return m_camera.GetSensor();
}

CCompAccess KestrelPeripherals::GetDeviceStateProperty() const {
    return m_camera.GetStateProperty();
}

int KestrelPeripherals::i2c_read_external(std::uint32_t device, std::uint32_t subAddress, int width,
                                          std::span<std::uint8_t> data) {
    return m_camera.i2c_read_external(device, subAddress, width, data);
}

int KestrelPeripherals::i2c_write_external(std::uint32_t device, std::uint32_t subAddress, int width,
                                           std::span<const std::uint8_t> data) {
    return m_camera.i2c_write_external(device, subAddress, width, data);
}

int KestrelPeripherals::GetLastI2CError() {
    return static_cast<int>(m_camera.GetUsb().i2c_geterr());
}

}  // namespace ox
