// IPv4 sockets for TCP and UDP. One thread at a time uses a socket object. Results that the table
// calls "error" are the system's error number of the failed call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ox {

enum SocketType : int { stTCP = 0, stUDP = 1 };

// The socket library needs no start or end here; both succeed.
int socketStartup();
int socketCleanup();

class SocketImpl;

class Socket {
public:
    // Any other type makes an object without socket.
    explicit Socket(int type);
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    // Disconnects and makes a new socket.
    void Reconstruct(int type);

    // Port 0 lets the system choose one, which GetLocalPort reports then. An empty address is any
    // local one. 0, -1 without socket, or the error.
    int Bind(std::uint16_t port, const std::string& address);
    // 0 for the system's largest backlog.
    int Listen(std::uint32_t backlog);
    // 0, -2 without socket, -1 when connected already, or the error.
    int Connect(std::uint16_t port, std::uint32_t address);
    int Connect(std::uint16_t port, const std::string& address);
    // Closes the socket; the object has none afterwards. 0 without socket.
    int Disconnect();
    bool IsConnected() const;

    // 0 without socket or connection.
    std::uint32_t GetLocalAddress() const;
    std::uint32_t GetRemoteAddress() const;
    // 0 without socket.
    std::uint16_t GetLocalPort() const;
    std::uint16_t GetRemotePort() const;

    // `count` receives the bytes, the error, or 0 without socket (or when the time-out passed).
    bool Send(const char* data, std::uint32_t size, std::uint32_t& count);
    bool SendTo(std::uint32_t address, std::uint16_t port, const char* data, std::uint32_t size, std::uint32_t& count);
    // Waits at most `timeout_ms` for data; 0 only looks.
    bool Receive(char* buffer, std::uint32_t size, std::uint32_t timeout_ms, std::uint32_t& count);

    // 0, -1 without socket, or the error.
    int JoinMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress);
    int LeaveMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress);

    // True when the socket reports the size asked for afterwards; the reported size is written back.
    // The system may round the size, so false with a larger size is no failure of the socket.
    bool SetSendBufferSize(std::uint32_t& size);
    bool SetReceiveBufferSize(std::uint32_t& size);
    // The size that the socket reports; false without socket or when it cannot be read.
    bool GetSendBufferSize(std::uint32_t& size) const;
    bool GetReceiveBufferSize(std::uint32_t& size) const;

private:
    std::unique_ptr<SocketImpl> m_impl;
};

}  // namespace ox
