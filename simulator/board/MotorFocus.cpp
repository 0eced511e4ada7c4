/*
 * Answers each command line with a text that waits for the next read. Move commands only set
 * m_target; the position follows in pollStatus, part of the way with each status command. A line
 * of the wrong form or with the wrong number of arguments is refused and moves nothing.
 */
#include "simulator/board/MotorFocus.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ox::sim {
namespace {

enum Command : uint32_t {
    kIdentify = 0x01,
    kHostMode = 0x02,
    kHalt = 0x03,
    kMoveBy = 0x06,
    kMoveTo = 0x08,
    kStatus = 0x10,
    kClosedLoop = 0x20,
};

constexpr unsigned kStatusMoving = 0x80000;
constexpr int64_t kLastStep = 64;
constexpr char kRefusal[] = "ERROR";

// The hexadecimal fields of "<08 00001000>\r"; none if the line has another form.
std::vector<uint32_t> fieldsOf(const std::string& line) {
    if (!line.starts_with('<') || !line.ends_with(">\r")) {
        return {};
    }
    std::vector<uint32_t> fields;
    const char* const end = line.data() + line.size() - 2;
    for (const char* next = line.data(); next != end;) {
        // Starting one past next skips the '<' or the space before a field. A doubled space leaves
        // no digits to convert, so the whole line is rejected.
        const auto [stop, error] = std::from_chars(next + 1, end, fields.emplace_back(), 16);
        if (error != std::errc() || (stop != end && *stop != ' ')) {
            return {};
        }
        next = stop;
    }
    return fields;
}

std::string signedHex(int64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%s%08llX", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(std::abs(value)));
    return text;
}

}  // namespace

void MotorFocus::write(ByteView bytes) {
    m_answer = execute({bytes.begin(), bytes.end()}) + '\r';
}

void MotorFocus::read(std::span<uint8_t> bytes) {
    // Pads a short answer with zero bytes or cuts a long one to the length asked for, so the copy
    // fits the buffer.
    m_answer.resize(bytes.size());
    std::ranges::copy(m_answer, bytes.begin());
    m_answer.clear();
}

std::string MotorFocus::execute(const std::string& line) {
    const std::vector<uint32_t> fields = fieldsOf(line);
    const auto is = [&](Command command, size_t arguments) {
        return fields.size() == 1 + arguments && fields[0] == command;
    };
    if (is(kStatus, 0)) {
        return pollStatus();
    }
    if (is(kIdentify, 0)) {
        return "01 simulated motor focus";
    }
    if (is(kMoveBy, 2)) {
        // Counts from the target, not the position, so moves add up while under way. A first
        // argument of 0 goes backwards: from 100, "06 00 00000020" leads to 68.
        moveTo(m_target + (fields[1] != 0 ? 1 : -1) * int64_t{fields[2]});
    } else if (is(kMoveTo, 1)) {
        moveTo(fields[1]);
    } else if (is(kHalt, 0)) {
        moveTo(m_position);
    } else if (!is(kHostMode, 0) && !is(kClosedLoop, 1)) {
        return kRefusal;
    }
    return line.substr(1, line.find_first_of(" >") - 1);
}

std::string MotorFocus::pollStatus() {
    const int64_t distance = int64_t{m_target} - m_position;
    // Halves the distance until at most 64 steps are left, then arrives: a move from 0 to 200
    // passes 100 and 150.
    m_position = static_cast<int32_t>(m_position + (std::abs(distance) <= kLastStep ? distance : distance / 2));
    char head[16];
    std::snprintf(head, sizeof head, "10 %06X ", m_position != m_target ? kStatusMoving : 0);
    return head + signedHex(m_position) + ' ' + signedHex(int64_t{m_target} - m_position);
}

void MotorFocus::moveTo(int64_t target) {
    using Limits = std::numeric_limits<int32_t>;
    // The sum comes in 64 bits, so a move past the 32-bit range stops at its end instead of
    // wrapping round.
    m_target = static_cast<int32_t>(std::clamp<int64_t>(target, Limits::min(), Limits::max()));
}

}  // namespace ox::sim
