#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where Quelmar listens for WSJT-X: an IPv4 address and port. A multicast
// group (224.0.0.0 to 239.255.255.255) is joined on a named interface.
struct WsjtxAddress {
    std::string Host = "127.0.0.1";
    std::uint16_t Port = 2237;
    std::string Interface = "lo"; ///< where a multicast group is joined
};

// "HOST:PORT", "HOST" (port 2237) or ":PORT" (127.0.0.1); HOST an IPv4
// address or "localhost". Nothing for another text.
std::optional<WsjtxAddress> ParseWsjtxAddress(std::string_view text);

bool IsMulticast(const WsjtxAddress& address);

// A received datagram and where it came from, for an answer.
struct WsjtxDatagramIn {
    std::vector<std::uint8_t> Bytes;
    std::uint32_t SenderAddress = 0; ///< IPv4, host order
    std::uint16_t SenderPort = 0;
    std::string Sender; ///< "127.0.0.1:53121"
};

// The listening UDP socket. A unicast address is bound for this socket
// alone: with address sharing, several programs on one port would each get
// only some of the datagrams. A multicast group is bound with address
// sharing, so that every program that joins it gets every datagram.
class WsjtxSocket {
public:
    WsjtxSocket() = default;
    ~WsjtxSocket();
    WsjtxSocket(WsjtxSocket&& other) noexcept;
    WsjtxSocket& operator=(WsjtxSocket&& other) noexcept;
    WsjtxSocket(const WsjtxSocket&) = delete;
    WsjtxSocket& operator=(const WsjtxSocket&) = delete;

    // Binds (and joins the group); false with the reason in words, and for a
    // port taken by another program the way out.
    bool Open(const WsjtxAddress& address, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }

    // Waits up to `seconds` for a datagram (also ended by a signal, which
    // returns nothing); nothing on a time-out. `error` is set when the socket
    // fails.
    std::optional<WsjtxDatagramIn> Receive(double seconds, std::string& error);

    // Sends an answer to the sender of a datagram; false when it cannot.
    bool SendTo(const std::vector<std::uint8_t>& bytes, const WsjtxDatagramIn& to);

    // The port bound (useful when 0 was asked for).
    std::uint16_t BoundPort() const;

private:
    int fd_ = -1;
};
