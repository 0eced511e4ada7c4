#include "foundation/Socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "foundation/DebugPrintf.h"

namespace ox {

int socketStartup() {
    return 0;
}

int socketCleanup() {
    return 0;
}

class SocketImpl {
public:
    static constexpr int kNoSocket = -1;
    static constexpr int kLingerSeconds = 10000;

    explicit SocketImpl(int type) {
        socketStartup();
        Reconstruct(type);
    }
    SocketImpl(const SocketImpl&) = delete;
    SocketImpl& operator=(const SocketImpl&) = delete;
    ~SocketImpl() { socketCleanup(); }

    void Reconstruct(int type) {
        m_socket = kNoSocket;
        if (type == stTCP) {
            m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        } else if (type == stUDP) {
            m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        } else {
            errno = EPROTOTYPE;
        }
        if (m_socket < 0) {
            m_socket = kNoSocket;
            DebugPrintf("%s(%d): Creating a socket with error %d\n", "ox::SocketImpl::Reconstruct", __LINE__, errno);
        }
        m_local = {};
        m_remote = {};
        m_connected = false;
    }

    int SetMulticastOption(int option, std::uint32_t interfaceAddress, std::uint32_t groupAddress) {
        if (m_socket == kNoSocket) {
            return -1;
        }
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = htonl(groupAddress);
        membership.imr_interface.s_addr = htonl(interfaceAddress);
        if (::setsockopt(m_socket, IPPROTO_IP, option, &membership, sizeof membership) != 0) {
            const int error = errno;
            DebugPrintf("%s(%d): Calling 'setsockopt' failed with error %d\n", "ox::SocketImpl::SetMulticastOption",
                        __LINE__, error);
            return error;
        }
        return 0;
    }

    int m_socket = kNoSocket;
    sockaddr_in m_local{};
    sockaddr_in m_remote{};
    bool m_connected = false;
};

namespace {

sockaddr_in ipv4(std::uint32_t address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(address);
    return result;
}

const sockaddr* asGeneric(const sockaddr_in& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

bool setBufferSize(int socket, int option, std::uint32_t& size) {
    const int wanted = static_cast<int>(size);
    int reported = 0;
    socklen_t length = sizeof reported;
    if (socket == SocketImpl::kNoSocket || ::setsockopt(socket, SOL_SOCKET, option, &wanted, sizeof wanted) != 0 ||
        ::getsockopt(socket, SOL_SOCKET, option, &reported, &length) != 0) {
        return false;
    }
    size = static_cast<std::uint32_t>(reported);
    return reported == wanted;
}

bool getBufferSize(int socket, int option, std::uint32_t& size) {
    int reported = 0;
    socklen_t length = sizeof reported;
    if (socket == SocketImpl::kNoSocket || ::getsockopt(socket, SOL_SOCKET, option, &reported, &length) != 0) {
        return false;
    }
    size = static_cast<std::uint32_t>(reported);
    return reported != 0;
}

}  // namespace

Socket::Socket(int type) : m_impl(std::make_unique<SocketImpl>(type)) {}

Socket::~Socket() {
    Disconnect();
}

void Socket::Reconstruct(int type) {
    Disconnect();
    m_impl->Reconstruct(type);
}

int Socket::Bind(std::uint16_t port, const std::string& address) {
    SocketImpl& impl = *m_impl;
    if (impl.m_socket == SocketImpl::kNoSocket) {
        return -1;
    }
    impl.m_local = ipv4(INADDR_ANY, port);
    if (!address.empty()) {
        impl.m_local.sin_addr.s_addr = ::inet_addr(address.c_str());
    }
    if (::bind(impl.m_socket, asGeneric(impl.m_local), sizeof impl.m_local) != 0) {
        return errno;
    }
    if (port == 0) {
        socklen_t length = sizeof impl.m_local;
        if (::getsockname(impl.m_socket, reinterpret_cast<sockaddr*>(&impl.m_local), &length) != 0) {
            return errno;
        }
    }
    return 0;
}

int Socket::Listen(std::uint32_t backlog) {
    if (m_impl->m_socket == SocketImpl::kNoSocket) {
        return -1;
    }
    const int queued = backlog == 0 || backlog > INT_MAX ? INT_MAX : static_cast<int>(backlog);
    return ::listen(m_impl->m_socket, queued) == 0 ? 0 : errno;
}

int Socket::Connect(std::uint16_t port, std::uint32_t address) {
    SocketImpl& impl = *m_impl;
    if (impl.m_socket == SocketImpl::kNoSocket) {
        return -2;
    }
    if (impl.m_connected) {
        return -1;
    }
    const linger lingering{1, SocketImpl::kLingerSeconds};
    if (::setsockopt(impl.m_socket, SOL_SOCKET, SO_LINGER, &lingering, sizeof lingering) != 0) {
        DebugPrintf("%s(%d): Calling 'setsockopt' failed with error %d\n", "ox::Socket::Connect", __LINE__, errno);
    }
    impl.m_remote = ipv4(address, port);
    if (::connect(impl.m_socket, asGeneric(impl.m_remote), sizeof impl.m_remote) != 0) {
        return errno;
    }
    socklen_t length = sizeof impl.m_local;
    ::getsockname(impl.m_socket, reinterpret_cast<sockaddr*>(&impl.m_local), &length);
    impl.m_connected = true;
    return 0;
}

int Socket::Connect(std::uint16_t port, const std::string& address) {
    return Connect(port, address.empty() ? 0 : ntohl(::inet_addr(address.c_str())));
}

int Socket::Disconnect() {
    SocketImpl& impl = *m_impl;
    if (impl.m_socket == SocketImpl::kNoSocket) {
        return 0;
    }
    const int result = ::close(impl.m_socket);
    if (result != 0) {
        DebugPrintf("%s(%d): Calling 'closesocket' failed with error %d\n", "ox::Socket::Disconnect", __LINE__, errno);
    }
    impl.m_socket = SocketImpl::kNoSocket;
    impl.m_connected = false;
    return result;
}

bool Socket::IsConnected() const {
    return m_impl->m_socket != SocketImpl::kNoSocket && m_impl->m_connected;
}

std::uint32_t Socket::GetLocalAddress() const {
    return IsConnected() ? ntohl(m_impl->m_local.sin_addr.s_addr) : 0;
}

std::uint32_t Socket::GetRemoteAddress() const {
    return IsConnected() ? ntohl(m_impl->m_remote.sin_addr.s_addr) : 0;
}

std::uint16_t Socket::GetLocalPort() const {
    return m_impl->m_socket != SocketImpl::kNoSocket ? ntohs(m_impl->m_local.sin_port) : 0;
}

std::uint16_t Socket::GetRemotePort() const {
    return m_impl->m_socket != SocketImpl::kNoSocket ? ntohs(m_impl->m_remote.sin_port) : 0;
}

bool Socket::Send(const char* data, std::uint32_t size, std::uint32_t& count) {
    const SocketImpl& impl = *m_impl;
    count = 0;
    if (impl.m_socket == SocketImpl::kNoSocket) {
        return false;
    }
    const ssize_t sent =
        ::sendto(impl.m_socket, data, size, MSG_NOSIGNAL, impl.m_connected ? nullptr : asGeneric(impl.m_remote),
                 impl.m_connected ? 0 : sizeof impl.m_remote);
    count = sent < 0 ? static_cast<std::uint32_t>(errno) : static_cast<std::uint32_t>(sent);
    return sent >= 0;
}

bool Socket::SendTo(std::uint32_t address, std::uint16_t port, const char* data, std::uint32_t size,
                    std::uint32_t& count) {
    count = 0;
    if (m_impl->m_socket == SocketImpl::kNoSocket) {
        return false;
    }
    const sockaddr_in target = ipv4(address, port);
    const ssize_t sent = ::sendto(m_impl->m_socket, data, size, MSG_NOSIGNAL, asGeneric(target), sizeof target);
    count = sent < 0 ? static_cast<std::uint32_t>(errno) : static_cast<std::uint32_t>(sent);
    return sent >= 0;
}

bool Socket::Receive(char* buffer, std::uint32_t size, std::uint32_t timeout_ms, std::uint32_t& count) {
    count = 0;
    if (m_impl->m_socket == SocketImpl::kNoSocket) {
        return false;
    }
    pollfd watched{m_impl->m_socket, POLLIN, 0};
    const int ready = ::poll(&watched, 1, timeout_ms > INT_MAX ? -1 : static_cast<int>(timeout_ms));
    if (ready < 0) {
        count = static_cast<std::uint32_t>(errno);
        return false;
    }
    if (ready == 0) {
        return false;
    }
    const ssize_t received = ::recv(m_impl->m_socket, buffer, size, 0);
    count = received < 0 ? static_cast<std::uint32_t>(errno) : static_cast<std::uint32_t>(received);
    return received >= 0;
}

int Socket::JoinMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress) {
    return m_impl->SetMulticastOption(IP_ADD_MEMBERSHIP, interfaceAddress, groupAddress);
}

int Socket::LeaveMulticastGroup(std::uint32_t interfaceAddress, std::uint32_t groupAddress) {
    return m_impl->SetMulticastOption(IP_DROP_MEMBERSHIP, interfaceAddress, groupAddress);
}

bool Socket::SetSendBufferSize(std::uint32_t& size) {
    return setBufferSize(m_impl->m_socket, SO_SNDBUF, size);
}

bool Socket::SetReceiveBufferSize(std::uint32_t& size) {
    return setBufferSize(m_impl->m_socket, SO_RCVBUF, size);
}

bool Socket::GetSendBufferSize(std::uint32_t& size) const {
    return getBufferSize(m_impl->m_socket, SO_SNDBUF, size);
}

bool Socket::GetReceiveBufferSize(std::uint32_t& size) const {
    return getBufferSize(m_impl->m_socket, SO_RCVBUF, size);
}

}  // namespace ox
