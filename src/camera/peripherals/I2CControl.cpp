/*
 * Lets an application read or write a device on the external I2C bus by filling in properties and
 * then calling one method, which reports through a status property as well as through its return
 * value. Create builds or removes the property list to suit the sensor found; the execute handler
 * checks access, takes its parameters from the properties and passes the transfer to the host,
 * turning thrown errors into status values. A change handler hides the properties that the chosen
 * mode and width do not use. A separate handler sends text commands to the sensor's interpreter
 * and puts the outcome into a reply property.
 */
#include "camera/peripherals/I2CControl.h"

#include <string>
#include <vector>

#include "cam_drv_ox/Sensor.h"
#include "camera/peripherals/DigitalIO.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

constexpr const char* kListName = "I2CControl";
constexpr const char* kExecuteOrigin = "ox::CKestrelFunc::OnI2COperationExecute";

// Codes of the refusals of the external access.
constexpr int kAddressNotReleased = -5006;
constexpr int kSubAddressOutOfRange = -5007;

constexpr DictEntry kModes[] = {{"Read", I2COperationMode::Read}, {"Write", I2COperationMode::Write}};
constexpr DictEntry kStatuses[] = {
    {"Success", I2COperationStatus::Success},
    {"Failure", I2COperationStatus::Failure},
    {"InvalidDeviceAddress", I2COperationStatus::InvalidDeviceAddress},
    {"InvalidDeviceSubAddress", I2COperationStatus::InvalidDeviceSubAddress},
    {"TooMuchData", I2COperationStatus::TooMuchData},
    {"NotEnoughData", I2COperationStatus::NotEnoughData},
};
// A width of 0 stands for a device without a sub-address; I2CControlFeatureChanged hides
// 'I2CDeviceSubAddress' for it.
constexpr DictEntry kWidths[] = {{"0", 0}, {"8", 8}, {"16", 16}};

// Drops the message when there is no log writer, so callers can pass GetLogWriter() without
// testing it.
template <class... Args>
void logError(LogMsgWriter* log, const char* format, Args... arguments) {
    if (log != nullptr) {
        log->writeError(format, arguments...);
    }
}

}  // namespace

// A list that already exists is left alone, so values set by an application survive another
// arrival of a CMOS board. A null sensor is treated like a board of another kind and takes the
// list away.
void I2CControl::Create(CCompAccess io, CCompAccess callbacks) {
    CSensor* const sensor = m_host.GetSensor();
    if (sensor != nullptr && sensor->is_cmos_board()) {
        if (io.compIsValid() && !io.findChild(kListName).compIsValid()) {
            create(io, callbacks);
        }
    } else if (io.compIsValid() && io.findChild(kListName).compIsValid()) {
        remove(io);
    }
}

void I2CControl::create(CCompAccess io, CCompAccess callbacks) {
    const ListBuilder list = ListBuilder(io)
                                 .addList(IoEntry::I2CControl, kListName, CompFlag::ReadWrite)
                                 .doc("This list contains features to access the external I2C bus of the device");
    m_mode = list.addInt(I2CEntry::OperationMode, "I2COperationMode")
                 .dict(kModes)
                 .value(I2COperationMode::Read)
                 .doc("Selects the I2C operation. This operation is executed when 'I2COperationExecute' is called");
    list.addMethod(I2CEntry::OperationExecute, "I2COperationExecute@i",
                   handler<&I2CControl::OnI2COperationExecute>(this))
        .doc("Calling this function will execute the operation selected by 'I2COperationMode'");
    m_status = list.addInt(I2CEntry::OperationStatus, "I2COperationStatus", CompFlag::ReadOnly)
                   .dict(kStatuses)
                   .value(I2COperationStatus::Success)
                   .doc("Represents the I2C operation execution status");
    m_address = list.addInt(I2CEntry::DeviceAddress, "I2CDeviceAddress")
                    .range(0, 511)
                    .value(0)
                    .format("0x%03x")
                    .doc("An integer property storing the address of the I2C device to communicate with");
    m_subAddressWidth = list.addInt(I2CEntry::DeviceSubAddressWidth, "I2CDeviceSubAddressWidth")
                            .dict(kWidths)
                            .value(8)
                            .doc(
                                "An integer property storing the sub-address width of the I2C device to "
                                "communicate with. Set to 0 for devices not supporting a sub-address.");
    m_subAddress = list.addInt(I2CEntry::DeviceSubAddress, "I2CDeviceSubAddress")
                       .range(0, 65535)
                       .value(0)
                       .format("0x%04x")
                       .doc("An integer property storing the sub-address of the I2C device to communicate with");
    m_buffer = list.addBinary(I2CEntry::Buffer, "I2CBuffer")
                   .doc(
                       "Defines the intermediate access buffer that allows the exchange of data between the I2C "
                       "device and the application");
    // The range admits 0, but execute refuses it in read mode with NotEnoughData.
    m_bufferLength = list.addInt(I2CEntry::BufferLength, "I2CBufferLength")
                         .range(0, kMaxBufferLength)
                         .value(1)
                         .doc(
                             "An integer property controlling the length of the mapping between the I2C device and "
                             "the 'I2CBuffer' property");
    list.level(Level::Advanced).levelForAll(Level::Advanced);
    m_list = list;
    // This method is an entry of the callbacks list, not of the I2C list, so deleting the I2C list
    // does not take it along; remove deletes it separately.
    m_changed = ListBuilder(callbacks).addMethod(kFirstFreeIndex, "KestrelI2CControlFeatureChangedStub@i",
                                                 handler<&I2CControl::I2CControlFeatureChanged>(this));
    m_mode.compLink(m_changed);
    m_subAddressWidth.compLink(m_changed);
    // Called once directly so that the hidden flags match the starting values: mode Read keeps the
    // buffer length visible, and width 8 keeps the sub-address visible.
    I2CControlFeatureChanged();
}

// Undoes create. The change method goes first, while the properties it is linked to still exist.
void I2CControl::remove(CCompAccess io) {
    if (m_changed.compIsValid()) {
        m_changed.compGetParam3().compDeleteEntry(m_changed.compIndex());
    }
    m_changed = CCompAccess::invalid();
    io.compDeleteEntry(IoEntry::I2CControl);
    // The handles must not outlast their entries: exists() tests m_list, and the change handler
    // skips properties whose handles are invalid.
    m_list = m_mode = m_status = m_address = m_subAddressWidth = m_subAddress = m_buffer = m_bufferLength =
        CCompAccess::invalid();
}

void I2CControl::setStatus(I2COperationStatus status) const {
    m_status.propWriteI(status);
}

// Runs the selected operation and sets the status before each return. An Eox thrown by a property
// or by the host passes through to OnI2COperationExecute, which then sets the status instead.
int I2CControl::execute() {
    const auto address = m_address.propReadI<std::uint32_t>();
    const auto subAddress = m_subAddress.propReadI<std::uint32_t>();
    const int width = m_subAddressWidth.propReadI();
    LogMsgWriter* const log = GetLogWriter();
    int i2cResult = 0;
    switch (m_mode.propReadI<I2COperationMode>()) {
        case I2COperationMode::Read: {
            const int length = m_bufferLength.propReadI();
            if (length <= 0) {
                setStatus(I2COperationStatus::NotEnoughData);
                logError(log, "%s: 'I2CBufferLength' must be larger than 0.\n", kExecuteOrigin);
                return Result::InvalidInput;
            }
            // The size of this vector tells the host how many bytes to fetch; with the property's
            // range that is 1 to 32.
            std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
            i2cResult = m_host.i2c_read_external(address, subAddress, width, data);
            // The buffer is replaced only after a successful read; after a failed one it still
            // holds its former bytes.
            if (i2cResult == 0) {
                m_buffer.propWriteVal(data.data(), data.size());
            }
            break;
        }
        case I2COperationMode::Write: {
            // A write takes its length from the buffer itself: three bytes stored there are passed
            // on as three, whatever 'I2CBufferLength' says. That is why the length is hidden in
            // write mode.
            const std::vector<std::uint8_t> data = m_buffer.propReadBytes();
            if (data.empty()) {
                setStatus(I2COperationStatus::NotEnoughData);
                logError(log, "%s: 'I2CBuffer' must contain a least one byte.\n", kExecuteOrigin);
                return Result::InvalidInput;
            }
            i2cResult = m_host.i2c_write_external(address, subAddress, width, data);
            break;
        }
        default:
            logError(log, "%s: Invalid/unhandled I2COperationMode value detected: %s.\n", kExecuteOrigin,
                     m_mode.propReadFormatted().c_str());
            setStatus(I2COperationStatus::Failure);
            return Result::InvalidInput;
    }
    // The host reports failure in two ways: a non-zero result ends here, a thrown Eox in the
    // caller's handler.
    if (i2cResult != 0) {
        setStatus(I2COperationStatus::Failure);
        logError(log, "%s: I2C access failed. Internal i2cResult from driver: %d.\n", kExecuteOrigin, i2cResult);
        return Result::NotAvailable;
    }
    setStatus(I2COperationStatus::Success);
    return Result::Ok;
}

// Access is checked before any parameter is read. A refusal code goes back to the caller
// unchanged, while the status property shows just Failure.
int I2CControl::OnI2COperationExecute() {
    try {
        if (const int refusal = SensorAccessCheck(m_host); refusal != 0) {
            setStatus(I2COperationStatus::Failure);
            return refusal;
        }
        return execute();
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: %s/%d\n", kExecuteOrigin, error.what(), error.getErrorCode());
        // Writing the status can throw as well, so it has its own try; the method then still
        // returns a code instead of letting the exception out.
        try {
            switch (error.getErrorCode()) {
                // The two refusal codes point to a parameter the application can correct, so they
                // give InvalidInput and a status naming it: -5006 becomes InvalidDeviceAddress,
                // -5007 InvalidDeviceSubAddress. Other codes become Failure with InvalidState.
                case kAddressNotReleased:
                    setStatus(I2COperationStatus::InvalidDeviceAddress);
                    return Result::InvalidInput;
                case kSubAddressOutOfRange:
                    setStatus(I2COperationStatus::InvalidDeviceSubAddress);
                    return Result::InvalidInput;
                default:
                    setStatus(I2COperationStatus::Failure);
                    return Result::InvalidState;
            }
        } catch (const Eox&) {
            return Result::InvalidState;
        }
    }
}

// Runs when the mode or the width changes, and once from create. It alters only visibility; the
// hidden properties keep their values.
int I2CControl::I2CControlFeatureChanged() {
    try {
        if (m_bufferLength.compIsValid() && m_mode.compIsValid()) {
            m_bufferLength.setHidden(m_mode.propReadI<I2COperationMode>() == I2COperationMode::Write);
        }
        if (m_subAddress.compIsValid() && m_subAddressWidth.compIsValid()) {
            m_subAddress.setHidden(m_subAddressWidth.propReadI() == 0);
        }
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", "ox::CKestrelFunc::I2CControlFeatureChanged", error.what(),
                 error.getErrorCode());
        return error.getErrorCode();
    }
}

int I2CControl::OnDebugCmdWrite(CCompAccess command, CCompAccess reply) {
    static constexpr const char* kOrigin = "ox::CKestrelFunc::OnDebugCmdWrite";
    try {
        // Cleared before the access check, so a refused or empty command leaves no answer from an
        // earlier one behind.
        reply.propWriteS("");
        if (const int refusal = SensorAccessCheck(m_host); refusal != 0) {
            return refusal;
        }
        const std::string text = command.propReadS();
        if (text.empty()) {
            logError(GetLogWriter(), "%s: ERROR!!! Empty command string passed.\n", kOrigin);
            return Result::InvalidInput;
        }
        const std::string answer = m_host.GetSensor()->i2c_debug_command(text);
        // Written before the cases below are told apart, because the refusal branch returns with
        // this text in place; the other two branches overwrite it.
        reply.propWriteS(answer);
        // Commands beginning with 'i' are answered with the host's last I2C error number, such as
        // "Usb Err = 0", even if the interpreter's answer begins with "Err". This test must
        // therefore stay ahead of the one for "Err".
        if (text.starts_with('i')) {
            reply.propWriteS("Usb Err = " + std::to_string(m_host.GetLastI2CError()));
        } else if (answer.starts_with("Err")) {
            // The interpreter refused the command: its reason stays, and nothing was sent.
            return Result::InvalidInput;
        } else {
            reply.propWriteS(text + " ok");
        }
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", kOrigin, error.what(), error.getErrorCode());
        return error.getErrorCode();
    }
}

}  // namespace ox
