// One camera's invitation to another to stream, and load stored settings of its own, beside a disturbance of the
// first. The inviter's thread posts it and goes on with its steps until the guest answers; the guest's thread takes
// it at its next step, joins once it streams, and goes on until the inviter is done with it. Those two threads call
// it.
#pragma once

#include <mutex>
#include <optional>

namespace oxsoak {

class Invitation {
public:
    // The inviter's side. Posts one unless the last is not over yet or the guest has stopped taking them.
    bool post();
    // Whether the guest has joined; nothing until it has joined or declined.
    std::optional<bool> answer() const;
    // The disturbance is over, or will not be: the guest may stop, and one it has not taken yet is withdrawn.
    void end();

    // The guest's side. Takes one that is posted.
    bool take();
    // It streams now.
    void join();
    bool over() const;
    // It is done with the one it took.
    void close();
    // Its thread has ended: it takes none any more.
    void refuse();

private:
    enum class State { Idle, Posted, Taken, Joined, Over, Refused };
    // Moves on to `to` when the state is `from`; whether it did.
    bool advance(State from, State to);

    mutable std::mutex m_lock;
    State m_state = State::Idle;
};

}  // namespace oxsoak
