/*
 * Stands in for the hardware behind the sensor code: it records transfers, keeps written values in
 * memory and answers reads from there or from prepared replies. Register, device and FPGA accesses
 * pass through tryRecord(), which can make one of them fail, and are carried out only after it
 * agrees. Sensor code reaches its properties through the setProp functions, which work on a
 * property tree that each fake builds for itself and deletes at its end. A recursive mutex guards
 * the record, so a locked method may call another that locks.
 */
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "foundation/ListBuilder.h"

namespace ox::test {
namespace {

using Kind = Transfer::Kind;
using Lock = std::lock_guard<std::recursive_mutex>;

// Takes the next prepared reply but leaves the last one in the queue, so it repeats for good: 3
// and 5 are read as 3, 5, 5, 5. An empty queue reads as 0.
template <class Value>
Value nextReply(std::deque<Value>& replies) {
    if (replies.empty()) {
        return 0;
    }
    const Value reply = replies.front();
    if (replies.size() > 1) {
        replies.pop_front();
    }
    return reply;
}

// The entries that sensors tailor, as the camera function first makes them.
void addCameraList(const ListBuilder& setting) {
    using enum CameraEntry;
    const ListBuilder camera = setting.addList(kAnyIndex, "Camera");
    // Number and name come from the same entry, so that code which looks an entry up by either
    // finds the same property.
    const auto addInt = [&](CameraEntry entry) { return camera.addInt(entry, entryName(entry)); };
    const auto addDouble = [&](CameraEntry entry) { return camera.addDouble(entry, entryName(entry)); };

    const ListBuilder aoi = camera.addList(Aoi, "Aoi");
    aoi.addInt(CameraAoiEntry::X, "X");
    aoi.addInt(CameraAoiEntry::Y, "Y");
    aoi.addInt(CameraAoiEntry::W, "W").range(0, 100000).value(640);
    aoi.addInt(CameraAoiEntry::H, "H").range(0, 100000).value(480);

    // Choice properties start with few entries, or with none, and setPropIEnum() adds those of a
    // sensor.
    addInt(AutoControlMode).dict({{"Standard", 0}});
    addDouble(Gain_dB).range(0.0, 20.0, 0.05);
    addInt(OffsetAutoBlackLevel).range(0, 64, 1);
    addInt(OffsetAutoBlackSpeed).dict({{"Medium", 3}}).value(3);
    addDouble(Offset_pc).range(-100.0, 100.0, 10.0);
    // The range is 0 to 0 until a sensor writes its own limits with setPropF().
    addDouble(OffsetCorrection_pc).array(4).range(0.0, 0.0, 0.01);
    addInt(TriggerMode).dict({{"Continuous", 0}});
    addInt(TriggerSource).dict({{"DigIn0", 0}, {"DigIn1", 1}, {"RTCtrl", 2}});
    addInt(ExposeMode).dict({{"Standard", 0}});
    addInt(PixelClock_KHz);
    addInt(Expose_us);
    addInt(BinningMode).dict({{"Off", 0}});
    addInt(FrameDelay_us).range(0, 100000, 100);
    addInt(LineDelay_clk).range(0, 1000, 1);
    addInt(FlashType);
    addInt(TestMode).dict({{"Off", 0}, {"GreyRamp", 1}, {"MovingColor", 2}});
    addInt(ShutterMode);
    addInt(AdvancedOptions).bitMask().dict({{"Off", 0}, {"ImageAverage", 4}});
    addInt(ADCMode).dict({{"Linear", 0}});
    addInt(SensorTimingMode).dict({{"Standard", 0}});
    for (const CameraEntry delay : {SensorAdcDelay, SensorSrDelay, SensorSvDelay}) {
        addInt(delay);
    }
    addInt(SensorRgDelay).array(2);
    addInt(SensorHxDelay).array(2);

    // The full path of a value here is, for instance,
    // HDRControl/HDRKneePoints/HDRKneePoint-0/HDRExposure_ppm, below "Camera".
    const ListBuilder knees = camera.addList(HDRControl, "HDRControl").addList(kAnyIndex, "HDRKneePoints");
    for (const char* name : {"HDRKneePoint-0", "HDRKneePoint-1"}) {
        const ListBuilder knee = knees.addList(kAnyIndex, name);
        knee.addInt(kAnyIndex, "HDRExposure_ppm");
        knee.addInt(kAnyIndex, "HDRControlVoltage_mV");
    }
}

// The owner's address goes into the name, so that fakes which live at the same time get different
// lists. The address is only used as a number, which is why the constructor may pass it before its
// members are complete.
CCompAccess makeSetting(const void* owner) {
    const std::string name = "Setting" + std::to_string(reinterpret_cast<std::uintptr_t>(owner));
    const ListBuilder setting = ListBuilder(CCompAccess()).addList(kAnyIndex, name);
    addCameraList(setting);
    // These lists stand beside "Camera", so their properties are reached only with
    // "ImageProcessing" given as the list.
    const ListBuilder lut = setting.addList(kAnyIndex, "ImageProcessing").addList(kAnyIndex, "LUTOperations");
    lut.addInt(kAnyIndex, "LUTImplementation");
    lut.addInt(kAnyIndex, "LUTMappingHardware");
    return setting;
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const Transfer& transfer) {
    // The names are picked by the number of the kind, so they must stand in the order of the
    // enumeration, and a new kind needs its name at the same place.
    constexpr const char* kNames[] = {"Register",   "Device", "FpgaByte", "FpgaWord",  "RegisterRead",
                                      "DeviceRead", "Text",   "FpgaLoad", "FifoReset", "Wait"};
    // Numbers print in hexadecimal, as in Register(0x10, 0xff), and the stream is set back to
    // decimal for what follows.
    return stream << kNames[static_cast<int>(transfer.kind)] << std::hex << "(0x" << transfer.address << ", 0x"
                  << transfer.value << ")" << std::dec;
}

// Relative paths that the tested code opens land in this folder from here on. It may exist
// already, but the destructor deletes it with all its content, so it must not hold anything to
// keep.
ScratchDirectory::ScratchDirectory(const std::filesystem::path& folder) : m_folder(folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

ScratchDirectory::~ScratchDirectory() {
    // The way back comes first: a relative m_folder means the right place only from the old
    // directory, and some systems refuse to remove the current one.
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_folder);
}

FakeSensorServices::FakeSensorServices(std::uint32_t boardId) : boardId(boardId), m_setting(makeSetting(this)) {}

FakeSensorServices::~FakeSensorServices() {
    // A later fake may get the same address and with it the same list name, so the list must go
    // together with its owner.
    m_setting.compDelete();
}

// ---- The record

void FakeSensorServices::clearRecord() {
    // Only the record is emptied. Register and FPGA contents, prepared replies and a pending
    // failure stay, so a test can set up first and then watch one step.
    traffic.clear();
    texts.clear();
    bitFiles.clear();
    log.clear();
}

Writes FakeSensorServices::recorded(Kind kind) const {
    Writes writes;
    for (const Transfer& transfer : traffic) {
        if (transfer.kind == kind) {
            writes.emplace_back(transfer.address, transfer.value);
        }
    }
    return writes;
}

// Finds plain and 24-bit device writes. Register writes are recorded under their register number
// and another kind, so they do not show here.
std::vector<std::uint32_t> FakeSensorServices::writtenTo(std::uint32_t device) const {
    std::vector<std::uint32_t> values;
    for (const auto& [address, value] : recorded(Kind::Device)) {
        if (address == device) {
            values.push_back(value);
        }
    }
    return values;
}

bool FakeSensorServices::logged(const std::string& text, SensorLogLevel level) const {
    // The level must match exactly, while the text may stand anywhere in the line.
    return std::ranges::any_of(
        log, [&](const auto& line) { return line.first == level && line.second.find(text) != std::string::npos; });
}

bool FakeSensorServices::tryRecord(const Transfer& transfer) {
    const Lock lock(m_mutex);
    // The counter is the number of transfers that still succeed: with 2, two pass and the third
    // fails. It is then reset, so a retry works, and the failed transfer leaves no trace in the
    // record.
    if (m_transfersUntilFailure && (*m_transfersUntilFailure)-- == 0) {
        m_transfersUntilFailure.reset();
        return false;
    }
    traffic.push_back(transfer);
    return true;
}

// For I2C accesses, whose failure is an exception. The FPGA functions call tryRecord() themselves,
// because they report failure as -1.
void FakeSensorServices::record(const Transfer& transfer) {
    if (!tryRecord(transfer)) {
        throw EI2CAccessFailed("The transfer was made to fail");
    }
}

void FakeSensorServices::vlog_message(SensorLogLevel level, const char* format, std::va_list arguments) {
    char line[1024];
    // Longer messages are cut to 1023 characters. The line is complete before the lock is taken.
    std::vsnprintf(line, sizeof line, format, arguments);
    const Lock lock(m_mutex);
    log.emplace_back(level, line);
}

void FakeSensorServices::wait_ms(unsigned milliseconds) {
    {
        const Lock lock(m_mutex);
        // Nothing really sleeps; the wait only takes its place among the transfers. It bypasses
        // tryRecord(), so it does not count towards a failure.
        traffic.push_back({Kind::Wait, 0, milliseconds});
    }
    // The lock is released by now, so the callback may wait for another thread that uses this
    // fake.
    if (onWait) {
        onWait();
    }
}

// ---- I2C

void FakeSensorServices::checkChip(std::uint32_t device) const {
    // The lowest address bit is ignored, so a chip at 0x90 also answers at 0x91, and chipDevice
    // itself must be even. A wrong address is a logic_error, to keep it apart from a transfer that
    // was made to fail.
    if ((device & ~1u) != chipDevice) {
        throw std::logic_error("There is no chip at I2C address " + std::to_string(device));
    }
}

int FakeSensorServices::writeRegister(std::uint32_t device, std::uint32_t reg, std::uint32_t value) {
    const Lock lock(m_mutex);
    checkChip(device);
    record({Kind::Register, reg, value});
    // A negative result plays a write that the chip refused: it is on record, but the register
    // keeps its old value. If record() throws, the register is not touched either.
    if (registerWriteResult >= 0) {
        registers[reg] = value;
    }
    return registerWriteResult;
}

// Gives one byte of a register, and 0 for one never written. The callers hold the lock, because
// m_lastRegisterRead has to survive between the two halves of a 16-bit read.
std::uint8_t FakeSensorServices::readRegisterByte(std::uint32_t device, std::uint32_t reg) {
    checkChip(device);
    record({Kind::RegisterRead, reg});
    const auto content = [this](std::uint32_t number) { return registers.contains(number) ? registers[number] : 0; };
    if (eightBitRegisters) {
        return static_cast<std::uint8_t>(content(reg));
    }
    const bool wide = (device & kWideSubAddress) != 0;
    // A 16-bit register comes in two reads, high byte first. With wide subaddresses the low byte
    // is at the next odd address: if 0x3012 holds 0x1234, then 0x3012 gives 0x12 and 0x3013 gives
    // 0x34. Otherwise the low byte is read at 0xF0, which stands for the register read last.
    if (wide ? reg % 2 != 0 : reg == 0xF0) {
        return static_cast<std::uint8_t>(content(wide ? reg - 1 : m_lastRegisterRead));
    }
    m_lastRegisterRead = reg;
    return static_cast<std::uint8_t>(content(reg) >> 8);
}

int FakeSensorServices::i2c_access(std::uint32_t device, std::uint32_t subAddress, int value, std::uint8_t* data) {
    const Lock lock(m_mutex);
    // The value also selects the direction: 0 or more writes its low 8 bits, a negative one reads
    // into data. Without a subaddress the access goes to the device itself, whose reads come from
    // deviceReplies.
    if (value >= 0) {
        return subAddress == kNoSubAddress ? i2c_write_byte(device, value)
                                           : writeRegister(device, subAddress, value & 0xFF);
    }
    if (subAddress == kNoSubAddress) {
        record({Kind::DeviceRead, device});
        *data = nextReply(deviceReplies[device]);
    } else {
        *data = readRegisterByte(device, subAddress);
    }
    return 0;
}

int FakeSensorServices::i2c_write_buffer(std::uint32_t device, std::uint32_t, const std::string& bytes) {
    const Lock lock(m_mutex);
    record({Kind::Text, device});
    // The traffic holds only the device, the bytes go to texts. Both happen under one lock, so the
    // order of the two lists agrees.
    texts.push_back(bytes);
    return 0;
}

int FakeSensorServices::i2c_read_buffer(std::uint32_t device, int count, std::string& text) {
    record({Kind::DeviceRead, device});
    // A reply shorter than count comes back as it is, and each call starts at its beginning again.
    text = textReply.substr(0, count);
    return 0;
}

int FakeSensorServices::i2c_write_byte(std::uint32_t device, std::uint32_t value) {
    record({Kind::Device, device, value & 0xFF});
    return 0;
}

// The subaddress is cut to 8 bits here, whereas i2c_write_reg16() passes it whole, so that wide
// register numbers arrive.
int FakeSensorServices::i2c_write_reg8(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) {
    return writeRegister(device, subAddress & 0xFF, value & 0xFF);
}

int FakeSensorServices::i2c_write_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t value) {
    return writeRegister(device, subAddress, value & 0xFFFF);
}

int FakeSensorServices::i2c_read_reg16(std::uint32_t device, std::uint32_t subAddress, std::uint32_t& value) {
    const Lock lock(m_mutex);
    const std::uint32_t firstByte = readRegisterByte(device, subAddress);
    // The byte read first ends up as the low one: a 16-bit register holding 0x1234 gives 0x34 *
    // 256 + 0x12 = 0x3412. Only one read is recorded for both bytes.
    value = (registers[subAddress] & 0xFF) * 256 + firstByte;
    return 0;
}

void FakeSensorServices::i2c_write_reg24(std::uint32_t device, std::uint32_t value) {
    // The value is recorded whole, unlike that of i2c_write_byte(), which keeps 8 bits.
    record({Kind::Device, device, value});
}

int FakeSensorServices::i2c_get_error() {
    const Lock lock(m_mutex);
    return nextReply(i2cErrors);
}

// ---- FPGA

void FakeSensorServices::fpga_load(std::span<const std::uint8_t> bitFile, std::uint32_t) {
    record({Kind::FpgaLoad});
    // The bytes are copied, so the caller's span need not outlive the call. Registers written
    // before the load are forgotten and read as 0.
    bitFiles.emplace_back(bitFile.begin(), bitFile.end());
    fpgaMemory.clear();
}

void FakeSensorServices::reset_capture_fifo() {
    record({Kind::FifoReset});
}

int FakeSensorServices::writeFpga(const Transfer& transfer, std::uint32_t lowDevice, std::uint32_t highDevice,
                                  std::uint32_t dataDevice) {
    // The device numbers are checked before anything is recorded, so a mix-up of the three throws
    // at once and does not pass as a failed transfer.
    if (lowDevice != 50 || highDevice != 52 || dataDevice != 48) {
        throw std::logic_error("These are not the FPGA's latch devices");
    }
    const Lock lock(m_mutex);
    if (!tryRecord(transfer)) {
        return -1;
    }
    fpgaMemory[transfer.address] = transfer.value;
    return 0;
}

int FakeSensorServices::indirect_write_word(std::uint32_t index, std::uint32_t page, std::uint32_t value,
                                            std::uint32_t lowDevice, std::uint32_t highDevice,
                                            std::uint32_t dataDevice) {
    // Words are counted in steps of 4 bytes and a page has 256: page 2, index 3 is address 2 * 256
    // + 4 * 3 = 524.
    return writeFpga({Kind::FpgaWord, page * 256 + 4 * index, value}, lowDevice, highDevice, dataDevice);
}

int FakeSensorServices::indirect_write_byte(std::uint32_t offset, std::uint32_t page, std::uint8_t value,
                                            std::uint32_t lowDevice, std::uint32_t highDevice,
                                            std::uint32_t dataDevice) {
    // Bytes share the memory of the words but are stored under their own address, so a byte write
    // replaces the whole value kept there.
    return writeFpga({Kind::FpgaByte, page * 256 + offset, value}, lowDevice, highDevice, dataDevice);
}

int FakeSensorServices::indirect_read(std::uint32_t offset, std::uint32_t page, std::uint8_t* data, std::uint32_t,
                                      std::uint32_t, std::uint32_t dataDevice) {
    const Lock lock(m_mutex);
    // On failure the caller's data stays as it was. A word reads back as its low byte at the
    // word's own address; its other bytes are not spread over the next ones.
    if (!tryRecord({Kind::DeviceRead, dataDevice})) {
        return -1;
    }
    *data = static_cast<std::uint8_t>(fpgaMemory[page * 256 + offset]);
    return 0;
}

// ---- The setting

CCompAccess FakeSensorServices::property(const std::string& path, const std::string& list) const {
    return m_setting.compFindByPath(list + "/" + path);
}

// Joins the texts with commas in the dictionary's order, so that a test can compare all choices
// with one string.
std::string FakeSensorServices::choices(const std::string& path, const std::string& list) const {
    TranslationDict dictionary;
    property(path, list).propGetTranslationDict(dictionary);
    std::string joined;
    for (const auto& entry : dictionary) {
        joined += (joined.empty() ? "" : ",") + entry.first;
    }
    return joined;
}

std::vector<double> FakeSensorServices::limits(const std::string& path) const {
    const CCompAccess found = property(path);
    std::vector<double> values;
    // The order is value, minimum, maximum, step. Integer properties are converted, so one vector
    // of doubles serves both types.
    for (const int index : {0, int{ValueIndex::Min}, int{ValueIndex::Max}, int{ValueIndex::Step}}) {
        values.push_back(found.type() == CompType::DoubleProperty ? found.propReadF(index) : found.propReadI(index));
    }
    return values;
}

// The lookup and the change both run inside the try. An Eox becomes an error line in the log and
// the result is 0 all the same, so a test sees the failure only through logged(). Other exceptions
// pass on to the caller.
int FakeSensorServices::changeProperty(const std::string& list, const std::string& path, const std::string& name,
                                       const std::function<void(CCompAccess)>& change) {
    try {
        change(property(path.empty() ? name : path + "/" + name, list));
    } catch (const Eox& error) {
        log_message(SensorLogLevel::Error, "Failed to write prop %s/%s: %s\n", path.c_str(), name.c_str(),
                    error.what());
    }
    return 0;
}

int FakeSensorServices::setPropI(const std::string& path, const std::string& name, std::span<const int> values, int min,
                                 int max, int step) {
    return changeProperty("Camera", path, name, [&](CCompAccess found) {
        // The limits are written before the values, so that these meet the new range and not the
        // old one.
        IntBuilder(found).max(max).min(min).step(step).propWriteIVector({values.begin(), values.end()});
    });
}

int FakeSensorServices::setPropI(const std::string& path, const std::string& name, int value, int min, int max,
                                 int step) {
    // The span points at the parameter, which lives until the call returns.
    return setPropI(path, name, std::span(&value, 1), min, max, step);
}

int FakeSensorServices::setPropIVal(const std::string& path, const std::string& name, int value) {
    // Only the value changes; the limits stay as they were last set.
    return changeProperty("Camera", path, name, [&](CCompAccess found) { found.propWriteI(value); });
}

int FakeSensorServices::setPropF(const std::string& path, const std::string& name, double value, double min, double max,
                                 double step) {
    return changeProperty("Camera", path, name,
                          [&](CCompAccess found) { DoubleBuilder(found).max(max).min(min).step(step).value(value); });
}

int FakeSensorServices::setPropFVal(const std::string& path, const std::string& name, double value) {
    return changeProperty("Camera", path, name, [&](CCompAccess found) { found.propWriteF(value); });
}

int FakeSensorServices::setPropIEnum(const std::string& list, const std::string& path, const std::string& name,
                                     const std::string& text, int value) {
    // Adds one entry to those already there. The list is a parameter so that the properties under
    // "ImageProcessing" can be reached too.
    return changeProperty(list, path, name, [&](CCompAccess found) { found.propAddTranslationEntry(text, value); });
}

int FakeSensorServices::setPropIEnum_Camera(const std::string& path, const std::string& name, const std::string& text,
                                            int value) {
    return setPropIEnum("Camera", path, name, text, value);
}

void FakeSensorServices::getPropIEnumDict(const std::string& path, const std::string& name,
                                          SensorDictionary& dictionary) {
    // This only reads, but it shares the error handling, so a failure is logged in the same words
    // as a failed write.
    changeProperty("Camera", path, name, [&](CCompAccess found) { found.propGetTranslationDict(dictionary); });
}

}  // namespace ox::test
