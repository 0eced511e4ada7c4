// The control interface of the simulator: what a person at the bench can do to a camera, and see of it. The module
// never includes this; it meets the cameras through platform/usbdriver. Any thread may call anything here.
//
//     sim::Camera camera({.type = 0x40BC, .serial = "KS000001"});   // on the bus from here on
//     camera.startLog();
//     camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isRequest(sim::kTrigger)});
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "simulator/CameraConfig.h"
#include "simulator/Fault.h"
#include "simulator/Scene.h"
#include "simulator/Traffic.h"

namespace ox::sim {

class Device;

class Camera {
public:
    // Plugs a new camera in. Throws std::invalid_argument for a configuration that cannot be built, and
    // std::runtime_error if the EEPROM's file is damaged or cannot be created.
    explicit Camera(const CameraConfig& config = {});
    ~Camera();  // unplugs it
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // The cable. These only queue the notifications: settle() waits until the module has handled them.
    void plug();  // boots from the EEPROM and takes the last device index
    void unplug();
    void powerCycle();
    bool isPlugged() const;

    // The controller. Product, type and serial are those of its descriptors, which change only when it restarts.
    uint16_t productId() const;
    uint16_t type() const;
    std::string serial() const;
    void setFirmwareVersion(uint16_t version);
    void setRetransmitCount(uint16_t count);  // request 0xB9 reads and clears it
    std::vector<uint8_t> controllerMemory() const;
    bool isPowered() const;  // the switch for FPGA and sensor

    // The EEPROM, reached as with a programmer: without traffic. Ranges must lie inside it.
    std::vector<uint8_t> eeprom() const;
    std::vector<uint8_t> eeprom(size_t offset, size_t length) const;
    void writeEeprom(size_t offset, std::span<const uint8_t> bytes);

    // Fits a further memory chip to the I2C bus, filled with 0xFF: 256 bytes for sub-addresses of 8 bits, 64 KiB
    // for 16.
    void addI2cMemory(uint8_t address, int subAddressBits);
    std::vector<uint8_t> i2cMemory(uint8_t address) const;

    // The FPGA.
    void setFpgaVersion(uint8_t version);
    bool isFpgaConfigured() const;
    std::vector<uint8_t> fpgaBitstream() const;   // what it was sent between the restart pulse and the last clocks
    uint8_t fpgaRegister(uint8_t address) const;  // the last byte written to this I2C address
    uint8_t fpgaByte(uint16_t latchedAddress) const;
    uint32_t fpgaWord(uint16_t latchedAddress) const;
    void setRamTestOutcome(uint8_t errors, bool finishes = true);
    std::vector<uint32_t> hrtcProgram() const;  // all 64 words
    bool isHrtcRunning() const;

    // The connector. Inputs and outputs count from 0 to 3.
    void setInput(int input, bool high);  // 24 V or 0 V
    void setInputVoltage(int input, double volts);
    void setInputFrequency(int input, double hertz);  // what the input counter measures
    bool output(int output) const;
    int32_t motorFocusPosition() const;

    // The sensor. A board without a model of its sensor has no registers and takes no pictures.
    uint16_t sensorRegister(uint16_t number) const;
    // Holds the register at this value for good, whatever is written: a wrong identity, say, or a revision.
    void forceSensorRegister(uint16_t number, uint16_t value);
    void setTemperature(double celsius);

    // What the sensor sees, at first a colour chart. A frame takes its scene when it is asked for (request 0xB3).
    // An inconsistent scene is refused with std::invalid_argument.
    void setScene(const Scene& scene);
    void showChart();
    void queueScene(const Scene& scene);  // for one frame, after those already queued
    // The next trigger sends exactly these bytes, whatever state FPGA and sensor are in. For testing the transport.
    void queueRawFrame(std::vector<uint8_t> bytes);
    // The next frame gets this number, and its period begins at this time. Both restart at 0 when the FPGA is loaded.
    void setFrameCounters(uint32_t frameNumber, uint32_t time_us);

    // Faults.
    void inject(Fault fault);
    void setSilent(bool silent);      // answers requests, but sends no image data
    void corruptFooters(int frames);  // the marker of the next footers is wrong
    void clearFaults();               // ends all three kinds
    uint64_t faultsStruck() const;    // transfers struck and footers spoiled so far

    // Traffic. Nothing is kept unless the log is on.
    void startLog();  // empties the log
    void stopLog();
    std::vector<Transfer> log(const TransferFilter& only = {}) const;
    // Called after each transfer, under the camera's lock, so it must not call the Camera. Empty switches it off.
    void setTrace(std::function<void(const Transfer&)> trace);
    uint64_t transferCount() const;  // of all that a Fault can strike
    size_t pendingReads() const;

private:
    std::shared_ptr<Device> m_device;
};

// Waits until the module has handled every notification so far.
void settle();

// The whole machine sleeps and wakes; both wait for the module. Asleep, the cameras fail every transfer, and their
// FPGAs and sensors lose power.
void suspend();
void resume();

// A bit file of valid form whose bitstream has this many bytes (at least 8) and states its own length.
std::vector<uint8_t> makeBitFile(size_t bitstreamSize = 200);

}  // namespace ox::sim
