#pragma once

#include "hamlib/core/DaemonConnection.h"
#include "tracking/core/RotctldProtocol.h"

#include <functional>
#include <optional>
#include <string>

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

// The daemon over TCP, with blocking calls bounded by the timeouts.
class RotctldClient final : public RotatorLink {
public:
    // `stop`, when given, interrupts connecting and interruptible exchanges.
    RotctldClient(std::string host, int port, ClientTimeouts timeouts, const StopSignal* stop);
    ~RotctldClient() override;

    std::string Name() const override { return connection_.Name(); }
    bool Open(std::string& error) override;
    bool IsOpen() const override { return connection_.IsOpen(); }
    std::optional<RotatorReply> Exchange(const RotatorCommand& command, std::string& error,
                                         bool interruptible) override;
    void Close() override;

private:
    DaemonConnection connection_;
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

// "host:port" -> host and port, the rotator daemon's port when none is given
// (ParseDaemonAddress).
inline std::optional<HostAndPort> ParseHostAndPort(const std::string& text)
{
    return ParseDaemonAddress(text, DefaultRotctldPort);
}
