#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Waking a waiting thread. A pipe: Request() writes a byte (safe inside a
// signal handler), and every wait of the clients and the sessions polls its
// read end beside the socket, so a stop ends a wait at once and no wait
// spins.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Request() noexcept;
    bool Requested() const noexcept;
    // The descriptor that becomes readable on Request().
    int Descriptor() const noexcept { return read_; }
    // Sleeps up to `seconds`; false when a stop was requested.
    bool Wait(double seconds) const;

private:
    int read_ = -1;
    int write_ = -1;
};

struct ClientTimeouts {
    double ConnectSeconds = 5; ///< for the TCP connection to be made
    double ReplySeconds = 5;   ///< for a complete reply to one command
};

// "host:port" -> host and port; a bare host gets the default port. An IPv6
// address is written in brackets ("[::1]:4533"). Nothing for an empty host
// or a port outside 1 to 65535.
struct HostAndPort {
    std::string Host;
    int Port = 0;
};
std::optional<HostAndPort> ParseDaemonAddress(const std::string& text, int defaultPort);

// One TCP connection to a daemon that answers each command line before the
// next, with blocking calls bounded by the timeouts.
class DaemonConnection {
public:
    // `stop`, when given, interrupts connecting and interruptible exchanges.
    DaemonConnection(std::string host, int port, ClientTimeouts timeouts, const StopSignal* stop);
    ~DaemonConnection();
    DaemonConnection(const DaemonConnection&) = delete;
    DaemonConnection& operator=(const DaemonConnection&) = delete;

    // "host:port" ("[::1]:4532" for IPv6) for the messages.
    std::string Name() const;
    // Opens the connection; false with the reason in `error`.
    bool Open(std::string& error);
    bool IsOpen() const { return socket_ >= 0; }
    void Close();

    // Sends `bytes` (the command `what`, as the messages name it) and hands
    // `feed` first nothing, then whatever arrives, until it says the reply is
    // complete. False, with the reason in `error` and the connection closed,
    // when the connection failed, the reply did not come in time or (if
    // interruptible) a stop was requested and the reply did not follow within
    // a fraction of a second.
    bool Exchange(std::string_view bytes, std::string_view what, const std::function<bool(std::string_view)>& feed,
                  std::string& error, bool interruptible);

private:
    class ExchangeWait;
    bool TryAddress(const void* address, unsigned addressLength, int family, std::string& error);
    bool Send(std::string_view bytes, std::string_view what, ExchangeWait& wait, std::string& error);
    bool Receive(std::string_view what, const std::function<bool(std::string_view)>& feed, ExchangeWait& wait,
                 std::string& error);

    std::string host_;
    int port_;
    ClientTimeouts timeouts_;
    const StopSignal* stop_;
    int socket_ = -1;
};
