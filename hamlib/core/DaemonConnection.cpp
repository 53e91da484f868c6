/*
 * Talks to a daemon over TCP with a non-blocking socket, so that waits on it go through poll with
 * a deadline and can be cut short by a StopSignal. Open resolves the host and tries its addresses
 * until one connects; Exchange then sends a request and passes the reply bytes to the caller's
 * feed until that reports the reply complete. A failed exchange closes the socket, so Open must
 * succeed again before the next one. StopSignal is a pipe, which poll can watch beside the socket.
 */
#include "hamlib/core/DaemonConnection.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long an interrupted exchange still waits for its reply, seconds.
constexpr double StopGraceSeconds = 0.2;

// Rounds up, so a remainder of 0.4 ms becomes 1 ms instead of a zero timeout that would make the
// callers' loops spin. The cap of one hour keeps the value within int; callers loop until their
// own deadline, so longer waits still work.
int Milliseconds(double seconds)
{
    return static_cast<int>(std::clamp(std::ceil(seconds * 1000), 0.0, 3.6e6));
}

double SecondsUntil(SteadyClock::time_point deadline)
{
    return std::chrono::duration<double>(deadline - SteadyClock::now()).count();
}

SteadyClock::time_point After(double seconds)
{
    return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

std::string FormatSeconds(double seconds)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, seconds);
    return (error == std::errc{} ? std::string(text, end) : std::string("?")) + " s";
}

std::string SystemError(int code)
{
    return std::strerror(code);
}

std::string StoppedText(std::string_view what)
{
    return "stopped while waiting for the reply to \"" + std::string(what) + "\"";
}

enum class PollResult { Ready, TimedOut, Stopped, Failed };

// Waits for `events` on fd until the deadline, or for the stop signal.
PollResult WaitFor(int fd, short events, SteadyClock::time_point deadline, const StopSignal* stop)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
        const double remaining = SecondsUntil(deadline);
        if (remaining <= 0)
            return PollResult::TimedOut;
        const int result = ::poll(fds, stop ? 2 : 1, Milliseconds(remaining));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return PollResult::Failed;
        }
        // The socket is looked at before the stop, so data already there wins. Errors and hang-ups
        // count as ready too; the caller's next look at the socket tells which it was.
        if (result > 0 && fds[0].revents != 0)
            return PollResult::Ready;
        if (stop && (fds[1].revents & POLLIN))
            return PollResult::Stopped;
    }
}

} // namespace

StopSignal::StopSignal()
{
    int fds[2];
    // Non-blocking, so that Request cannot hang on a full pipe; close-on-exec, so that programs
    // started later do not inherit the ends.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        read_ = fds[0];
        write_ = fds[1];
    }
}

StopSignal::~StopSignal()
{
    if (read_ >= 0)
        ::close(read_);
    if (write_ >= 0)
        ::close(write_);
}

void StopSignal::Request() noexcept
{
    const char byte = 1;
    // A full pipe already says "stop".
    [[maybe_unused]] ssize_t written = ::write(write_, &byte, 1);
}

// Polls with a zero timeout and leaves the byte in the pipe, so a request stays visible to later
// calls and waits.
bool StopSignal::Requested() const noexcept
{
    pollfd fd = {read_, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

// Returns true when the whole time has passed and false when a stop came first; zero or negative
// seconds return true without looking at the signal.
bool StopSignal::Wait(double seconds) const
{
    const SteadyClock::time_point deadline = After(seconds);
    for (;;) {
        pollfd fd = {read_, POLLIN, 0};
        const double remaining = SecondsUntil(deadline);
        if (remaining <= 0)
            return true;
        const int result = ::poll(&fd, 1, Milliseconds(remaining));
        if (result > 0)
            return false;
        if (result < 0 && errno != EINTR)
            return !Requested();
    }
}

// Accepts a name or a bracketed address, each with or without a port, and a bare IPv6 address,
// which is told by its second colon and takes the default port. So "radio:5000" gives host radio
// and port 5000, while "radio:" and an empty host are refused.
std::optional<HostAndPort> ParseDaemonAddress(const std::string& text, int defaultPort)
{
    HostAndPort result;
    result.Port = defaultPort;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        result.Host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            portText = rest.substr(1);
            if (portText.empty())
                return std::nullopt;
        }
    } else {
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            result.Host = text; // a bare IPv6 address
        } else if (colon != std::string::npos) {
            result.Host = text.substr(0, colon);
            portText = text.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        } else {
            result.Host = text;
        }
    }
    if (result.Host.empty())
        return std::nullopt;
    if (!portText.empty()) {
        int port = 0;
        auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The whole text must be a number in range: "50x" fails because parsing stops before the
        // end, 70000 because it is too large.
        if (error != std::errc{} || end != portText.data() + portText.size() || port < 1 || port > 65535)
            return std::nullopt;
        result.Port = port;
    }
    return result;
}

DaemonConnection::DaemonConnection(std::string host, int port, ClientTimeouts timeouts, const StopSignal* stop)
    : host_(std::move(host)), port_(port), timeouts_(timeouts), stop_(stop)
{
}

DaemonConnection::~DaemonConnection()
{
    Close();
}

std::string DaemonConnection::Name() const
{
    const bool v6 = host_.find(':') != std::string::npos;
    return (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void DaemonConnection::Close()
{
    if (socket_ >= 0)
        ::close(socket_);
    // The value -1 marks the connection as closed, which makes a second Close do nothing and lets
    // Exchange refuse to send.
    socket_ = -1;
}

// The connect timeout applies to each address, so a host with several can take several times as
// long. A failed address leaves its text in error even if a later one connects, so error has
// meaning only when false is returned.
bool DaemonConnection::Open(std::string& error)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port_);
    const int lookup = ::getaddrinfo(host_.c_str(), service.c_str(), &hints, &addresses);
    if (lookup != 0) {
        error = "cannot find host " + host_ + ": " + ::gai_strerror(lookup);
        return false;
    }
    bool connected = false;
    for (addrinfo* a = addresses; a && !connected; a = a->ai_next)
        connected = TryAddress(a->ai_addr, a->ai_addrlen, a->ai_family, error);
    ::freeaddrinfo(addresses);
    return connected;
}

bool DaemonConnection::TryAddress(const void* address, unsigned addressLength, int family, std::string& error)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = SystemError(errno);
        return false;
    }
    if (::connect(fd, static_cast<const sockaddr*>(address), addressLength) != 0 && errno != EINPROGRESS) {
        error = SystemError(errno);
        ::close(fd);
        return false;
    }
    const PollResult waited = WaitFor(fd, POLLOUT, After(timeouts_.ConnectSeconds), stop_);
    if (waited != PollResult::Ready) {
        error = waited == PollResult::TimedOut ? "no connection within " + FormatSeconds(timeouts_.ConnectSeconds)
                : waited == PollResult::Stopped ? std::string("stopped")
                                                : SystemError(errno);
        ::close(fd);
        return false;
    }
    // Writable only means that the attempt has ended; SO_ERROR tells whether it worked or, say,
    // was refused.
    int socketError = 0;
    socklen_t length = sizeof socketError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
    if (socketError != 0) {
        error = SystemError(socketError);
        ::close(fd);
        return false;
    }
    // Small requests go out at once instead of being held back until earlier data is acknowledged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    socket_ = fd;
    return true;
}

// The wait of one exchange: its deadline, and the stop that may cut it
// short. A stop does not cut a reply that is about to come: a daemon that
// answers within the grace keeps the connection, for the stop and park
// commands that follow; one that does not is left at once.
class DaemonConnection::ExchangeWait {
public:
    ExchangeWait(double seconds, const StopSignal* stop)
        : deadline_(After(seconds))
        , stop_(stop)
    {
    }

    // Ready, TimedOut or Failed: a stop only brings the deadline closer.
    PollResult For(int fd, short events)
    {
        for (;;) {
            const PollResult waited = WaitFor(fd, events, deadline_, stop_);
            if (waited != PollResult::Stopped)
                return waited;
            interrupted_ = true;
            // The signal stays set, so watching it further would end the next poll at once and the
            // grace would not be waited out.
            stop_ = nullptr;
            // The earlier time wins: with 5 s allowed, a stop at 1 s moves the end to 1.2 s, but
            // one at 4.9 s leaves it at 5 s.
            deadline_ = std::min(deadline_, After(StopGraceSeconds));
        }
    }
    bool Interrupted() const { return interrupted_; }

private:
    SteadyClock::time_point deadline_;
    const StopSignal* stop_;
    bool interrupted_ = false;
};

// One wait covers sending and receiving together, so ReplySeconds bounds the whole exchange. With
// interruptible false the stop signal is ignored, so a command can still be exchanged after a
// stop.
bool DaemonConnection::Exchange(std::string_view bytes, std::string_view what,
                                const std::function<bool(std::string_view)>& feed, std::string& error,
                                bool interruptible)
{
    if (socket_ < 0) {
        error = "not connected";
        return false;
    }
    ExchangeWait wait(timeouts_.ReplySeconds, interruptible ? stop_ : nullptr);
    const bool done = Send(bytes, what, wait, error) && Receive(what, feed, wait, error);
    // On a connection left open, a late reply could be taken for the answer to the next request.
    if (!done)
        Close();
    return done;
}

bool DaemonConnection::Send(std::string_view bytes, std::string_view what, ExchangeWait& wait, std::string& error)
{
    const std::string quoted = "\"" + std::string(what) + "\"";
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE, which
        // by default ends the process. A call may take only part of the bytes; the loop goes on
        // from there.
        const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait.For(socket_, POLLOUT) == PollResult::Ready)
                continue;
            error = wait.Interrupted() ? StoppedText(what) : "cannot send " + quoted;
            return false;
        }
        error = "cannot send " + quoted + ": " + SystemError(errno);
        return false;
    }
    return true;
}

bool DaemonConnection::Receive(std::string_view what, const std::function<bool(std::string_view)>& feed,
                               ExchangeWait& wait, std::string& error)
{
    // The empty first call lets a feed that needs no reply finish without waiting, so a feed must
    // accept an empty view.
    if (feed({}))
        return true;
    char buffer[1024];
    for (;;) {
        const PollResult waited = wait.For(socket_, POLLIN);
        if (waited == PollResult::TimedOut) {
            error = wait.Interrupted() ? StoppedText(what)
                                       : "no reply to \"" + std::string(what) + "\" within "
                                             + FormatSeconds(timeouts_.ReplySeconds);
            return false;
        }
        if (waited == PollResult::Failed) {
            error = SystemError(errno);
            return false;
        }
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n == 0) {
            error = "the daemon closed the connection";
            return false;
        }
        if (n < 0) {
            // Readiness can turn out to have nothing to read; go back to waiting under the same
            // deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            error = SystemError(errno);
            return false;
        }
        // Chunks follow TCP, not the replies: one may end in the middle of a line. The view points
        // into the reused buffer, so feed must copy what it wants to keep.
        if (feed({buffer, static_cast<std::size_t>(n)}))
            return true;
    }
}
