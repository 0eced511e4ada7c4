/*
 * Turns each call on a Camera into a locked access to its Device. A temporary Locked covers a
 * single expression; a named one covers steps that other threads must not see half done. What is
 * returned is a copy made under the lock, so callers can use it freely afterwards. Calls that may
 * set image data free also deliver it, since the camera has no thread to do so. The free functions
 * at the end act on the whole bus or need no camera.
 */
#include "simulator/Simulator.h"

#include <algorithm>
#include <stdexcept>

#include "simulator/Device.h"

namespace ox::sim {
namespace {

// Above both comparators of a housed camera, 2 V and 10 V, so that a high input is high for
// either.
constexpr double kHighInputVolts = 24.0;

// The camera, locked until the end of the expression or scope.
class Locked {
public:
    // Holds only a reference, so the caller's pointer must outlive it.
    explicit Locked(const std::shared_ptr<Device>& device) : m_device(*device), m_lock(device->lock()) {}
    Device* operator->() const { return &m_device; }

private:
    Device& m_device;
    std::unique_lock<std::mutex> m_lock;
};

void setAllAsleep(bool asleep) {
    // devices() returns a copy and has released the bus's lock before the first camera is locked.
    // Holding it here would reverse the order that Device::enumerate() uses, and could deadlock.
    for (const auto& device : Bus::instance().devices()) {
        Locked(device)->setAsleep(asleep);
    }
}

}  // namespace

Camera::Camera(const CameraConfig& config) : m_device(std::make_shared<Device>(config)) {
    // Throws on a version of 128 or more, and so before the camera has appeared on the bus.
    setFpgaVersion(config.fpgaVersion);
    plug();
}

Camera::~Camera() {
    const Locked device(m_device);
    // Unplugged while the trace is still set, so that it sees the reads that end here.
    device->unplug();
    // An open handle keeps the device alive, but not what these refer to.
    device->monitor().setTrace({});
    device->monitor().clearFaults();
}

void Camera::plug() {
    Locked(m_device)->plug();
}

void Camera::unplug() {
    Locked(m_device)->unplug();
}

// One lock spans both steps, so no other call finds the camera unplugged in between. It comes back
// with a new visit, and handles opened before stay dead.
void Camera::powerCycle() {
    const Locked device(m_device);
    device->unplug();
    device->plug();
}

bool Camera::isPlugged() const {
    return Locked(m_device)->visit() != Visit::None;
}

uint16_t Camera::productId() const {
    return Locked(m_device)->controller().identity().productId;
}

// This is what the controller currently reports as its release number, not the type in the
// CameraConfig.
uint16_t Camera::type() const {
    return Locked(m_device)->controller().identity().release;
}

std::string Camera::serial() const {
    return Locked(m_device)->controller().identity().serial;
}

void Camera::setFirmwareVersion(uint16_t version) {
    Locked(m_device)->controller().setFirmwareVersion(version);
}

void Camera::setRetransmitCount(uint16_t count) {
    Locked(m_device)->controller().setRetransmitCount(count);
}

std::vector<uint8_t> Camera::controllerMemory() const {
    return Locked(m_device)->controller().memory();
}

bool Camera::isPowered() const {
    return Locked(m_device)->board().isOn();
}

std::vector<uint8_t> Camera::eeprom() const {
    return Locked(m_device)->controller().eeprom().cells();
}

std::vector<uint8_t> Camera::eeprom(size_t offset, size_t length) const {
    return Locked(m_device)->controller().eeprom().copy(offset, length);
}

// Goes straight to the chip and not through the cable: nothing is counted or logged, and no fault
// can strike.
void Camera::writeEeprom(size_t offset, std::span<const uint8_t> bytes) {
    Locked(m_device)->controller().eeprom().program(offset, bytes);
}

void Camera::addI2cMemory(uint8_t address, int subAddressBits) {
    Locked(m_device)->controller().i2c().addMemory(address, subAddressBits);
}

std::vector<uint8_t> Camera::i2cMemory(uint8_t address) const {
    return Locked(m_device)->controller().i2c().memory(address).cells();
}

void Camera::setFpgaVersion(uint8_t version) {
    if (version >= 128) {
        throw std::invalid_argument("an FPGA version is below 128");
    }
    Locked(m_device)->board().bench().fpgaVersion = version;
}

bool Camera::isFpgaConfigured() const {
    return Locked(m_device)->board().loader().isDone();
}

std::vector<uint8_t> Camera::fpgaBitstream() const {
    return Locked(m_device)->board().loader().bitstream();
}

uint8_t Camera::fpgaRegister(uint8_t address) const {
    return Locked(m_device)->board().fpga().lastWritten(address);
}

uint8_t Camera::fpgaByte(uint16_t latchedAddress) const {
    return Locked(m_device)->board().fpga().byteAt(latchedAddress);
}

uint32_t Camera::fpgaWord(uint16_t latchedAddress) const {
    return Locked(m_device)->board().fpga().wordAt(latchedAddress);
}

void Camera::setRamTestOutcome(uint8_t errors, bool finishes) {
    const Locked device(m_device);
    device->board().bench().ramErrors = errors;
    device->board().bench().ramTestFinishes = finishes;
}

std::vector<uint32_t> Camera::hrtcProgram() const {
    const Hrtc::Program program = Locked(m_device)->board().fpga().hrtcProgram();
    return {program.begin(), program.end()};
}

bool Camera::isHrtcRunning() const {
    return Locked(m_device)->board().fpga().hrtc().isRunning();
}

void Camera::setInput(int input, bool high) {
    setInputVoltage(input, high ? kHighInputVolts : 0.0);
}

void Camera::setInputVoltage(int input, double volts) {
    const Locked device(m_device);
    // Inputs other than 0 to 3 throw std::out_of_range, negative ones too, since they turn into
    // huge indexes.
    device->board().bench().inputVolts.at(input) = volts;
    // The new voltage may fire a trigger, and the trigger may make a frame; reads that are already
    // waiting get it under the same lock.
    device->board().fireTriggers();
    device->deliver();
}

// Only notes the frequency: unlike a change of voltage, it fires no trigger.
void Camera::setInputFrequency(int input, double hertz) {
    Locked(m_device)->board().bench().inputHertz.at(input) = hertz;
}

bool Camera::output(int output) const {
    return Locked(m_device)->board().fpga().outputs().test(output);
}

int32_t Camera::motorFocusPosition() const {
    return Locked(m_device)->board().motorFocusPosition();
}

uint16_t Camera::sensorRegister(uint16_t number) const {
    const Locked device(m_device);
    const Sensor* sensor = device->board().sensor();
    // Without a sensor the answer is 0, the same as for a register that holds 0.
    return sensor ? sensor->registerValue(number) : 0;
}

// Kept on the bench, so the value outlasts a loss of power. Forcing the same register again
// replaces it.
void Camera::forceSensorRegister(uint16_t number, uint16_t value) {
    Locked(m_device)->board().bench().forcedSensorRegisters[number] = value;
}

void Camera::setTemperature(double celsius) {
    Locked(m_device)->board().bench().temperature_C = celsius;
}

void Camera::setScene(const Scene& scene) {
    // Converted before the lock is taken, so that a large scene does not hold up transfers.
    auto samples = toTenBits(scene);
    Locked(m_device)->board().stage().show(std::move(samples));
}

void Camera::showChart() {
    // A null scene stands for the chart.
    Locked(m_device)->board().stage().show(nullptr);
}

void Camera::queueScene(const Scene& scene) {
    auto samples = toTenBits(scene);
    Locked(m_device)->board().stage().queue(std::move(samples));
}

void Camera::queueRawFrame(std::vector<uint8_t> bytes) {
    Locked(m_device)->board().queueRawFrame(std::move(bytes));
}

void Camera::setFrameCounters(uint32_t frameNumber, uint32_t time_us) {
    Locked(m_device)->board().fifo().setCounters(frameNumber, time_us);
}

void Camera::inject(Fault fault) {
    Locked(m_device)->monitor().inject(std::move(fault));
}

void Camera::setSilent(bool silent) {
    Locked(m_device)->setSilent(silent);
}

void Camera::corruptFooters(int frames) {
    Locked(m_device)->board().fifo().corruptFooters(frames);
}

// Lifts all three kinds of disturbance. The silence goes last, because ending it delivers waiting
// data at once, by then without the injected faults.
void Camera::clearFaults() {
    const Locked device(m_device);
    device->monitor().clearFaults();
    device->board().fifo().corruptFooters(0);
    device->setSilent(false);
}

// Adds up two separate counts: 3 struck transfers and 2 corrupted footers give 5.
uint64_t Camera::faultsStruck() const {
    const Locked device(m_device);
    return device->monitor().faultsStruck() + device->board().fifo().footersCorrupted();
}

void Camera::startLog() {
    Locked(m_device)->monitor().startLog();
}

void Camera::stopLog() {
    Locked(m_device)->monitor().stopLog();
}

std::vector<Transfer> Camera::log(const TransferFilter& only) const {
    std::vector<Transfer> transfers = Locked(m_device)->monitor().log();
    // Filters the copy after the lock is released, so here, unlike in a Fault, `only` may call the
    // Camera.
    if (only) {
        std::erase_if(transfers, std::not_fn(only));
    }
    return transfers;
}

// The trace runs under the camera's lock, so it must not call the Camera: the mutex cannot be
// locked twice by one thread.
void Camera::setTrace(std::function<void(const Transfer&)> trace) {
    Locked(m_device)->monitor().setTrace(std::move(trace));
}

uint64_t Camera::transferCount() const {
    return Locked(m_device)->monitor().transferCount();
}

size_t Camera::pendingReads() const {
    return Locked(m_device)->pendingReads();
}

void settle() {
    usbdriver::awaitNotifications();
}

// Announces the sleep while the cameras still answer. resume() goes the other way round and wakes
// them before it tells anyone.
void suspend() {
    usbdriver::announceSuspend();
    setAllAsleep(true);
}

void resume() {
    setAllAsleep(false);
    usbdriver::announceResume();
}

// Behind 13 fixed bytes come four fields of 5 bytes each: a key, a length of 2 in two bytes, a
// dash and a zero. The key 'e' and a length of four bytes follow, so the bitstream starts at
// offset 13 + 20 + 5 = 38.
std::vector<uint8_t> makeBitFile(size_t bitstreamSize) {
    Bytes file = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    for (const uint8_t key : {'a', 'b', 'c', 'd'}) {
        file.insert(file.end(), {key, 0, 2, '-', 0});
    }
    file.push_back('e');
    appendBigEndian(file, static_cast<uint32_t>(bitstreamSize));
    const Bytes bitstream = FpgaLoader::makeBitstream(bitstreamSize);
    file.insert(file.end(), bitstream.begin(), bitstream.end());
    return file;
}

}  // namespace ox::sim
