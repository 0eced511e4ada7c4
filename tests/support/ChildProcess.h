// Runs a function in a forked child process, for tests of what processes share. Fork only while the
// test process has a single thread.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace ox::test {

class ChildProcess {
public:
    // The child's exit code is the body's result. The body may call `tellParent` once.
    explicit ChildProcess(std::function<int(ChildProcess&)> body) {
        if (::pipe(m_pipe) != 0) {
            throw std::runtime_error("pipe");
        }
        std::fflush(nullptr);  // or the child would write what the parent buffered once more
        m_pid = ::fork();
        if (m_pid < 0) {
            throw std::runtime_error("fork");
        }
        if (m_pid == 0) {
            ::close(m_pipe[0]);
            const int code = body(*this);
            std::fflush(nullptr);
            ::_exit(code);
        }
        ::close(m_pipe[1]);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (m_pid > 0 && !m_reaped) {
            kill();
        }
        ::close(m_pipe[0]);
    }

    // In the child.
    void tellParent() {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(m_pipe[1], &byte, 1);
    }

    // In the parent: true once the child has called tellParent, false when it ended before.
    bool waitForChild() {
        char byte = 0;
        return ::read(m_pipe[0], &byte, 1) == 1;
    }

    // The child's exit code, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void kill() {
        ::kill(m_pid, SIGKILL);
        wait();
    }

private:
    pid_t m_pid = -1;
    int m_pipe[2] = {-1, -1};
    bool m_reaped = false;
};

}  // namespace ox::test
