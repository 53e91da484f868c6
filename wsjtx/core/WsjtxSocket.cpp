/*
 * Parses a listening address and owns a UDP socket that receives datagrams and answers their
 * senders. Open prepares the new socket in a local object and moves it into this one only after
 * the last step, so a failed call closes the new descriptor and leaves an earlier socket as it
 * was. Receive returns one datagram with its sender, and SendTo takes that record back as the
 * destination. A descriptor of -1 means that no socket is held.
 */
#include "wsjtx/core/WsjtxSocket.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::optional<in_addr> Ipv4(const std::string& host)
{
    in_addr address{};
    // inet_pton reads dotted decimal only and looks up no names, so "localhost" is mapped by hand.
    // The resulting address is in network byte order.
    if (inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address) != 1)
        return std::nullopt;
    return address;
}

std::string Where(const WsjtxAddress& address)
{
    return address.Host + ":" + std::to_string(address.Port);
}

} // namespace

std::optional<WsjtxAddress> ParseWsjtxAddress(std::string_view text)
{
    WsjtxAddress address;
    const std::size_t colon = text.rfind(':');
    // Without a colon the whole text is the host and the default port stays. ":2238" gives an
    // empty host, which keeps the default address.
    const std::string_view host = colon == std::string_view::npos ? text : text.substr(0, colon);
    if (colon != std::string_view::npos) {
        const std::string_view port = text.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // An empty port, a sign or trailing characters are refused. The range is checked on the
        // wider type, because 65536 would become 0 when narrowed to 16 bits.
        if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
            return std::nullopt;
        address.Port = static_cast<std::uint16_t>(value);
    }
    if (!host.empty())
        address.Host = std::string(host);
    if (!Ipv4(address.Host))
        return std::nullopt;
    return address;
}

bool IsMulticast(const WsjtxAddress& address)
{
    const std::optional<in_addr> ip = Ipv4(address.Host);
    // IN_MULTICAST tests the top bits of a host-order value, hence ntohl.
    return ip && IN_MULTICAST(ntohl(ip->s_addr));
}

WsjtxSocket::~WsjtxSocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor taken over here.
WsjtxSocket::WsjtxSocket(WsjtxSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{
}

WsjtxSocket& WsjtxSocket::operator=(WsjtxSocket&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool WsjtxSocket::Open(const WsjtxAddress& address, std::string& error)
{
    const std::optional<in_addr> ip = Ipv4(address.Host);
    if (!ip) {
        error = "\"" + address.Host + "\" is not an IPv4 address";
        return false;
    }
    const bool multicast = IsMulticast(address);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot make a UDP socket: ") + std::strerror(errno);
        return false;
    }
    // From here on this object owns the descriptor, so each early return below closes it.
    WsjtxSocket socket;
    socket.fd_ = fd;
    if (multicast) {
        // Address sharing has to be set before bind to have an effect on it.
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(address.Port);
    // For a group this binds to the group address itself, which on Linux keeps out datagrams sent
    // to the same port at other addresses.
    local.sin_addr = *ip;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Saved at once, since building the message may change errno.
        const int cause = errno;
        if (cause == EADDRINUSE)
            error = "port " + std::to_string(address.Port) + " on " + address.Host
                    + " is taken by another program (another companion of WSJT-X, or a second Quelmar). Close it, "
                      "or let them share: in WSJT-X's Settings, Reporting, set the UDP Server to a multicast group "
                      "such as 224.0.0.73 (and its outgoing interface to loopback), and listen there with --wsjtx "
                      "224.0.0.73:"
                    + std::to_string(address.Port) + "; every program that joins the group gets every message";
        else
            error = "cannot listen on " + Where(address) + ": " + std::strerror(cause);
        return false;
    }
    if (multicast) {
        ip_mreqn join{};
        join.imr_multiaddr = *ip;
        join.imr_ifindex = static_cast<int>(if_nametoindex(address.Interface.c_str()));
        // Index 0 means that the name is unknown. Passed on, it would let the kernel choose an
        // interface instead of reporting the mistake.
        if (join.imr_ifindex == 0) {
            error = "no network interface \"" + address.Interface + "\" to join " + address.Host + " on";
            return false;
        }
        if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
            error = "cannot join " + address.Host + " on " + address.Interface + ": " + std::strerror(errno);
            return false;
        }
    }
    *this = std::move(socket);
    return true;
}

std::optional<WsjtxDatagramIn> WsjtxSocket::Receive(double seconds, std::string& error)
{
    // poll ignores a negative descriptor, so on a socket that is not open this only waits out the
    // time.
    pollfd wait{fd_, POLLIN, 0};
    // Rounded up, so that a wait of 0.0004 s becomes 1 ms; rounding down would give 0 and make a
    // waiting loop spin.
    const int milliseconds = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000));
    const int ready = ::poll(&wait, 1, milliseconds);
    if (ready < 0) {
        // An interrupted wait looks like a time-out to the caller. The error string is written
        // only on failure and not cleared here, so it must be empty beforehand to be a useful
        // test.
        if (errno != EINTR)
            error = std::string("cannot wait for WSJT-X: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (ready == 0)
        return std::nullopt;
    WsjtxDatagramIn in;
    // Larger than any UDP payload over IPv4, so no datagram is truncated; the buffer is cut to the
    // received size below.
    in.Bytes.resize(65536);
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t size =
        ::recvfrom(fd_, in.Bytes.data(), in.Bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0) {
        if (errno != EINTR && errno != EAGAIN)
            error = std::string("cannot receive from WSJT-X: ") + std::strerror(errno);
        return std::nullopt;
    }
    // A size of 0 is a valid empty datagram and is returned with no bytes, unlike a time-out,
    // which returns nothing.
    in.Bytes.resize(static_cast<std::size_t>(size));
    in.SenderAddress = ntohl(from.sin_addr.s_addr);
    in.SenderPort = ntohs(from.sin_port);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    in.Sender = std::string(text) + ":" + std::to_string(in.SenderPort);
    return in;
}

bool WsjtxSocket::SendTo(const std::vector<std::uint8_t>& bytes, const WsjtxDatagramIn& to)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(to.SenderPort);
    // Receive stored address and port in host order, so both are turned back to network order
    // here.
    address.sin_addr.s_addr = htonl(to.SenderAddress);
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address)
           == static_cast<ssize_t>(bytes.size());
}

std::uint16_t WsjtxSocket::BoundPort() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    // Port 0 stands for a socket that is not open or whose address cannot be read.
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}
