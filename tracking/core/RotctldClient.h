#pragma once

#include "tracking/core/RotctldProtocol.h"

#include <functional>
#include <optional>
#include <string>

// Waking a waiting thread. A pipe: Request() writes a byte (safe inside a
// signal handler), and every wait of the client and the session polls its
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

// A connection to a rotator, as the session uses it.
class RotatorLink {
public:
    virtual ~RotatorLink() = default;
    // "host:port" for the messages.
    virtual std::string Name() const = 0;
    // Opens the connection; false with the reason in `error`.
    virtual bool Open(std::string& error) = 0;
    virtual bool IsOpen() const = 0;
    // Sends the command and waits for its reply. Nothing, with the reason in
    // `error`, when the connection failed, the reply did not come in time or
    // (if interruptible) a stop was requested and the reply did not follow
    // within a fraction of a second; the connection is then closed.
    virtual std::optional<RotatorReply> Exchange(const RotatorCommand& command, std::string& error,
                                                 bool interruptible) = 0;
    virtual void Close() = 0;
};

struct ClientTimeouts {
    double ConnectSeconds = 5; ///< for the TCP connection to be made
    double ReplySeconds = 5;   ///< for a complete reply to one command
};

// The daemon over TCP, with blocking calls bounded by the timeouts.
class RotctldClient final : public RotatorLink {
public:
    // `stop`, when given, interrupts connecting and interruptible exchanges.
    RotctldClient(std::string host, int port, ClientTimeouts timeouts, const StopSignal* stop);
    ~RotctldClient() override;

    std::string Name() const override;
    bool Open(std::string& error) override;
    bool IsOpen() const override { return socket_ >= 0; }
    std::optional<RotatorReply> Exchange(const RotatorCommand& command, std::string& error,
                                         bool interruptible) override;
    void Close() override;

private:
    class ExchangeWait;
    bool TryAddress(const void* address, unsigned addressLength, int family, std::string& error);
    bool Send(const RotatorCommand& command, ExchangeWait& wait, std::string& error);
    std::optional<RotatorReply> Receive(const RotatorCommand& command, ExchangeWait& wait, std::string& error);

    std::string host_;
    int port_;
    ClientTimeouts timeouts_;
    const StopSignal* stop_;
    int socket_ = -1;
    ReplyAssembler assembler_;
};

// A rotator that is not there: each command is shown through `show` and
// answered as an ideal rotator would (limits 0 to 360 and 0 to 90, every
// move done at once).
class DryRunRotator final : public RotatorLink {
public:
    explicit DryRunRotator(std::function<void(const std::string&)> show);

    std::string Name() const override { return "dry run"; }
    bool Open(std::string& error) override;
    bool IsOpen() const override { return open_; }
    std::optional<RotatorReply> Exchange(const RotatorCommand& command, std::string& error,
                                         bool interruptible) override;
    void Close() override { open_ = false; }

private:
    std::function<void(const std::string&)> show_;
    bool open_ = false;
    AzEl position_;
};

// "host:port" -> host and port; a bare host gets the default port. An IPv6
// address is written in brackets ("[::1]:4533"). Nothing for an empty host
// or a port outside 1 to 65535.
struct HostAndPort {
    std::string Host;
    int Port = DefaultRotctldPort;
};
std::optional<HostAndPort> ParseHostAndPort(const std::string& text);
