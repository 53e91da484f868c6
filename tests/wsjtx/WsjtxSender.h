#pragma once

// A stand-in WSJT-X on 127.0.0.1: sends datagrams to a port and reads what
// comes back (the Replay). Also finds a free UDP port for a listener.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A port on 127.0.0.1 that nothing holds at the moment of asking, UDP or
// (SOCK_STREAM) TCP.
inline std::uint16_t FreeUdpPort(int type = SOCK_DGRAM)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

class WsjtxSender {
public:
    WsjtxSender()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~WsjtxSender() { ::close(fd_); }
    WsjtxSender(const WsjtxSender&) = delete;
    WsjtxSender& operator=(const WsjtxSender&) = delete;

    bool Send(const std::vector<std::uint8_t>& bytes, std::uint16_t port, std::uint32_t host = INADDR_LOOPBACK)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(host);
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
               == static_cast<ssize_t>(bytes.size());
    }

    // The next datagram that comes back within `timeout`.
    std::optional<std::vector<std::uint8_t>> Receive(std::chrono::milliseconds timeout)
    {
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(timeout.count())) != 1)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(65536);
        const ssize_t size = ::recv(fd_, bytes.data(), bytes.size(), 0);
        if (size < 0)
            return std::nullopt;
        bytes.resize(static_cast<std::size_t>(size));
        return bytes;
    }

private:
    int fd_ = -1;
};
