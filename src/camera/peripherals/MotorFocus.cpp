/*
 * Drives a motor focus through bracketed text commands and keeps a position property up to date
 * while the motor moves. Handlers called by the application send a free command or a move, and a
 * background thread asks for the status until the motor has settled, then sleeps until it is
 * woken. The command lock keeps the exchanges of handlers and thread apart. Create starts the
 * thread when the sensor has a motor; the thread must be stopped before the list is deleted, the
 * closing command is sent or the object is destroyed.
 */
#include "camera/peripherals/MotorFocus.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "cam_drv_ox/Sensor.h"
#include "camera/peripherals/DigitalIO.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/SyncObj.h"

namespace ox {
namespace {

using Entry = MotorFocusEntry;

constexpr const char* kListName = "MotorFocusControl";
constexpr const char* kThreadOrigin = "ox::CKestrelFunc::UpdateMotorFocusAbsolutePositionThread";
// Sent ahead of each move, under the same lock.
constexpr const char* kClosedLoop = "<20 1>\r";
constexpr const char* kStatusRequest = "<10>\r";
constexpr std::size_t kShortestCommand = 4;  // "<10>"

template <class... Args>
void logError(LogMsgWriter* log, const char* format, Args... arguments) {
    if (log != nullptr) {
        log->writeError(format, arguments...);
    }
}

// Makes text from a property or from the hardware printable: characters the log cannot take become
// '#'.
std::string printable(const std::string& text) {
    return LogMsgWriter::replaceInvalidLogChars(text, '#');
}

// Strips spaces only; tabs and line ends stay. For "  <10> " the first other character is at 2 and
// the last at 5, so 5 - 2 + 1 = 4 characters remain.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // Text that is empty or all spaces has no first position to compute from.
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "-0x1F", "1F" or "0x1f".
std::optional<std::int64_t> hexNumber(const std::string& field) {
    std::size_t at = 0;
    const bool negative = field.starts_with('-');
    at += negative ? 1 : 0;
    if (field.compare(at, 2, "0x") == 0 || field.compare(at, 2, "0X") == 0) {
        at += 2;
    }
    // A sign or prefix without digits, such as "-" or "0x", is no number, and neither is an empty
    // field.
    if (at >= field.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; at < field.size(); ++at) {
        const char c = field[at];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // Checked before multiplying: a value up to INT64_MAX >> 4 still fits after times 16 plus
        // 15. "7FFFFFFFFFFFFFFF" is accepted, "8000000000000000" refused at its last digit. The
        // value is thus never negative here, and changing its sign below cannot overflow.
        if (value > (INT64_MAX >> 4)) {
            return std::nullopt;
        }
        // For "-0x1F" the value goes from 1 to 1 * 16 + 15 = 31, and the result is -31.
        value = value * 16 + digit;
    }
    return negative ? -value : value;
}

// The longest move command has 16 characters, so 32 bytes leave room; snprintf would cut a longer
// text rather than overrun. A format with one placeholder ignores the second number.
std::string formatted(const char* format, unsigned first, unsigned second) {
    char text[32];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

}  // namespace

// Needs exactly four fields separated by whitespace, which also absorbs a trailing carriage
// return. The first field is not examined; the others must be hexadecimal, or the whole answer is
// refused. "10 4 1F -2" gives bits 4, position 31 and deviation -2.
std::optional<MotorFocusStatus> MotorFocusStatus::parse(const std::string& answer) {
    std::istringstream words(answer);
    std::vector<std::string> fields;
    for (std::string field; words >> field;) {
        fields.push_back(field);
    }
    if (fields.size() != 4) {
        return std::nullopt;
    }
    const auto bits = hexNumber(fields[1]);
    const auto position = hexNumber(fields[2]);
    const auto deviation = hexNumber(fields[3]);
    if (!bits || !position || !deviation) {
        return std::nullopt;
    }
    return MotorFocusStatus{*bits, *position, *deviation};
}

MotorFocusControl::MotorFocusControl(PeripheralHost& host) : m_host(host) {}

// The thread works on this object's members, so it has to end before they are destroyed.
MotorFocusControl::~MotorFocusControl() {
    stopThread();
}

// List and thread are tested separately, because a removal stops the thread but leaves the list:
// at the next arrival the list is kept and just the thread starts anew.
void MotorFocusControl::Create(CCompAccess io) {
    CSensor* const sensor = m_host.GetSensor();
    if (sensor != nullptr && sensor->motor_focus_present()) {
        if (io.compIsValid() && !io.findChild(kListName).compIsValid()) {
            create(io);
        }
        if (!m_run) {
            startThread();
            // The current position is read at once.
            m_wake.set();
        }
    } else if (io.compIsValid() && io.findChild(kListName).compIsValid()) {
        // The thread writes the position: it goes first.
        stopThread();
        io.compDeleteEntry(IoEntry::MotorFocusControl);
        m_list = m_sendBuffer = m_receiveBuffer = m_increment = m_current = m_desired = CCompAccess::invalid();
    }
}

void MotorFocusControl::create(CCompAccess io) {
    const ListBuilder list = ListBuilder(io)
                                 .addList(IoEntry::MotorFocusControl, kListName, CompFlag::ReadWrite)
                                 .doc("This list contains features to access the motor focus control the device")
                                 .level(Level::Advanced);
    m_sendBuffer = list.addString(Entry::SendBuffer, "MotorFocusSendBuffer")
                       .value("<>")
                       .doc(
                           "A string property storing a command to be send to the motor focus. To actually send the "
                           "command, the function 'MotorFocusSend' must be executed")
                       .level(Level::Expert);
    m_receiveBuffer = list.addString(Entry::ReceiveBuffer, "MotorFocusReceiveBuffer", CompFlag::ReadOnly)
                          .value("")
                          .doc("This read-only property will contain answers sent by the motor focus")
                          .level(Level::Expert);
    list.addMethod(Entry::Send, "MotorFocusSend@i", handler<&MotorFocusControl::OnMotorFocusSend>(this))
        .doc(
            "Calling this function will send the value of 'MotorFocusSendBuffer' to the hardware. Afterwards "
            "'MotorFocusReceiveBuffer' will contain the hardwares answer")
        .level(Level::Expert);
    m_increment = list.addInt(Entry::Increment, "MotorFocusIncrement")
                      .range(1, 1000)
                      .value(100)
                      .doc(
                          "An integer property storing an increment(in encoder counts) that will be used by "
                          "subsequent calls to 'MotorFocusNear' and 'MotorFocusFar' commands")
                      .level(Level::Advanced);
    // The two template arguments become the handler's `relative` and `direction`: near is
    // true/true, far true/false. The absolute move below passes false/false, where the direction
    // is not used.
    list.addMethod(Entry::Near, "MotorFocusNear@i", handler<&MotorFocusControl::OnMotorFocusMove, true, true>(this))
        .doc(
            "Calling this function will cause the motor focus to move forward by 'MotorFocusIncrement' encoder "
            "units")
        .level(Level::Advanced);
    list.addMethod(Entry::Far, "MotorFocusFar@i", handler<&MotorFocusControl::OnMotorFocusMove, true, false>(this))
        .doc(
            "Calling this function will cause the motor focus to move backward by 'MotorFocusIncrement' encoder "
            "units")
        .level(Level::Advanced);
    m_current = list.addInt(Entry::AbsolutePositionCurrent, "MotorFocusAbsolutePositionCurrent", CompFlag::ReadOnly)
                    .range(INT_MIN, INT_MAX)
                    .doc("An integer property(read-only) storing the current absolute position(in encoder counts)")
                    .level(Level::Advanced);
    m_desired = list.addInt(Entry::AbsolutePositionDesired, "MotorFocusAbsolutePositionDesired")
                    .range(0, INT_MAX)
                    .value(0)
                    .doc(
                        "An integer property storing an absolute position(in encoder counts) that will be used by "
                        "subsequent calls to the 'MotorFocusMoveToAbsolutePositionDesired' command")
                    .level(Level::Advanced);
    list.addMethod(Entry::MoveToAbsolutePositionDesired, "MotorFocusMoveToAbsolutePositionDesired@i",
                   handler<&MotorFocusControl::OnMotorFocusMove, false, false>(this))
        .doc(
            "Calling this function will cause the motor focus to move to the position defined by the value of "
            "'MotorFocusAbsolutePositionDesired'")
        .level(Level::Advanced);
    m_list = list;
}

// Does not test the sensor for null. Both callers pass SensorAccessCheck first and hold
// m_commandLock during the call.
std::string MotorFocusControl::command(const std::string& text) {
    return m_host.GetSensor()->motor_focus_command(text);
}

// Sends the user's text after completing its brackets, so "10" and "<10>" both go out as "<10>"
// with a carriage return. The receive buffer is emptied first, so a refused or failed send does
// not show an older answer.
int MotorFocusControl::OnMotorFocusSend() {
    static constexpr const char* kOrigin = "ox::CKestrelFunc::OnMotorFocusSend";
    try {
        m_receiveBuffer.propWriteS("");
        if (const int refusal = SensorAccessCheck(m_host); refusal != 0) {
            return refusal;
        }
        std::string text = trimmed(m_sendBuffer.propReadS());
        if (!text.starts_with('<')) {
            text.insert(0, "<");
        }
        if (!text.ends_with('>')) {
            text += '>';
        }
        // The length is tested after the brackets are added: the property's initial "<>" has 2
        // characters and is refused, while "<10>" with 4 just passes.
        if (text.size() < kShortestCommand) {
            logError(GetLogWriter(), "%s: ERROR!!! Command string '%s'(%d) is too short(or empty).\n", kOrigin,
                     printable(text).c_str(), static_cast<int>(text.size()));
            return Result::InvalidInput;
        }
        const std::lock_guard lock(m_commandLock);
        m_receiveBuffer.propWriteS(command(text + "\r"));
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", kOrigin, error.what(), error.getErrorCode());
        return error.getErrorCode();
    }
}

// Serves near, far and the absolute move. The number is sent as eight hex digits: near with an
// increment of 100 gives "<06 1 00000064>", and a desired position of 100000 gives "<08
// 000186a0>".
int MotorFocusControl::OnMotorFocusMove(bool relative, bool direction) {
    static constexpr const char* kOrigin = "ox::CKestrelFunc::OnMotorFocusMove";
    try {
        m_receiveBuffer.propWriteS("");
        if (const int refusal = SensorAccessCheck(m_host); refusal != 0) {
            return refusal;
        }
        const std::string move =
            relative ? formatted("<06 %d %08x>\r", direction ? 1u : 0u, m_increment.propReadI<unsigned>())
                     : formatted("<08 %08x>\r", m_desired.propReadI<unsigned>(), 0);
        {
            // One lock spans both commands, so neither a status request nor another handler's
            // command can come between them. Only the answer to the move is kept.
            const std::lock_guard lock(m_commandLock);
            command(kClosedLoop);
            m_receiveBuffer.propWriteS(command(move));
        }
        // Woken after the move has been sent: if it were earlier, the thread could find the motor
        // still settled from before and go back to sleep without following this move.
        m_wake.set();
        return Result::Ok;
    } catch (const Eox& error) {
        logError(GetLogWriter(), "%s: ERROR!!! %s/%d\n", kOrigin, error.what(), error.getErrorCode());
        return error.getErrorCode();
    }
}

// The run flag goes along by address; the thread's loops test it first and need it to be true by
// then.
void MotorFocusControl::startThread() {
    m_thread.begin(&MotorFocusControl::threadEntry, this, &m_run, kThreadStackSize);
}

// The flag must fall before the wake-up. In the other order the thread could use up the wake-up,
// still see the flag set and wait again, and the unlimited wait for its end would hang. Does
// nothing if the thread is not running.
void MotorFocusControl::stopThread() {
    if (m_run) {
        m_run = false;
        m_wake.set();
        m_thread.end(kInfiniteTimeout);
    }
}

std::uint32_t MotorFocusControl::threadEntry(void* self) {
    static_cast<MotorFocusControl*>(self)->UpdateMotorFocusAbsolutePositionThread();
    return 0;
}

// Each wake-up leads to one round of polling. On a stop the wake-up merely ends the wait: the
// polling sees the cleared flag and returns, and then this loop ends.
void MotorFocusControl::UpdateMotorFocusAbsolutePositionThread() {
    std::string answer;  // the last that came, kept when a request fails
    while (m_run) {
        m_wake.wait(kInfiniteTimeout);
        // Nothing may end the thread but the run flag: the position would no longer follow the moves.
        try {
            pollUntilSettled(answer);
        } catch (const std::exception& error) {
            logError(GetLogWriter(), "%s: An exception occurred: %s.\n", kThreadOrigin, error.what());
        } catch (...) {
            logError(GetLogWriter(), "%s: An exception occurred: %s.\n", kThreadOrigin, "unknown");
        }
    }
}

// Asks for the status until the motor has settled, the sensor is gone or the thread is to stop.
// While the motor moves, the next request follows without a pause, so the position property keeps
// up.
void MotorFocusControl::pollUntilSettled(std::string& answer) {
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(kSettleWait_ms)); };
    while (m_run) {
        try {
            CSensor* const sensor = m_host.GetSensor();
            if (sensor == nullptr) {
                return;
            }
            // Held for the request only; parsing and pauses run without it, so a move or a stop
            // command from a handler need not wait for them.
            const std::lock_guard lock(m_commandLock);
            answer = sensor->motor_focus_command(kStatusRequest);
        } catch (const Eox& error) {
            logError(GetLogWriter(), "%s: An exception occurred: %s.\n", kThreadOrigin, error.what());
            // A lost camera would otherwise be asked again and again at once.
            pause();
        }
        // After a failed request this parses the previous answer again. Before the first answer
        // the text is empty, which parse refuses.
        const std::optional<MotorFocusStatus> status = MotorFocusStatus::parse(answer);
        if (!status) {
            logError(GetLogWriter(), "%s: Unexpected answer on status request from motor focus: %s.\n", kThreadOrigin,
                     printable(answer).c_str());
            pause();
            continue;
        }
        const CCompAccess current = m_current;
        // The thread also runs when Create was given no valid list, and then there is no property
        // to write.
        if (current.compIsValid()) {
            // The cast keeps the low 32 bits, so a position received as "FFFFFFFF", parsed as
            // 4294967295, is shown as -1.
            current.propWriteI(static_cast<int>(status->position));
        }
        if (status->settled()) {
            pause();
            return;
        }
    }
}

// The thread ends first, so none of its status requests can overlap the last command, which is
// sent without m_commandLock. An Eox from the sensor goes to the caller.
void MotorFocusControl::Close() {
    stopThread();
    if (CSensor* const sensor = m_host.GetSensor(); sensor != nullptr) {
        sensor->motor_focus_send_03_02();
    }
}

}  // namespace ox
