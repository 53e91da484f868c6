#pragma once

#include "hamlib/core/DaemonConnection.h"
#include "radio/core/RigctldProtocol.h"

#include <optional>
#include <string>

// A connection to a rig, as the Doppler session uses it.
class RigLink {
public:
    virtual ~RigLink() = default;
    // "host:port" for the messages.
    virtual std::string Name() const = 0;
    // Opens the connection; false with the reason in `error`.
    virtual bool Open(std::string& error) = 0;
    virtual bool IsOpen() const = 0;
    // Sends the command and waits for its reply. Nothing, with the reason in
    // `error`, when the connection failed or the reply did not come in time
    // (or, if interruptible, a stop cut the wait); the connection is then closed.
    virtual std::optional<RigReply> Exchange(const RigCommand& command, std::string& error, bool interruptible) = 0;
    virtual void Close() = 0;
};

// The rig daemon over TCP, with blocking calls bounded by the timeouts.
class RigctldClient final : public RigLink {
public:
    RigctldClient(std::string host, int port, ClientTimeouts timeouts, const StopSignal* stop);
    ~RigctldClient() override;

    std::string Name() const override { return connection_.Name(); }
    bool Open(std::string& error) override;
    bool IsOpen() const override { return connection_.IsOpen(); }
    std::optional<RigReply> Exchange(const RigCommand& command, std::string& error, bool interruptible) override;
    void Close() override;

private:
    DaemonConnection connection_;
    RigReplyAssembler assembler_;
};

// "host:port" -> host and port, the rig daemon's port when none is given.
inline std::optional<HostAndPort> ParseRigAddress(const std::string& text)
{
    return ParseDaemonAddress(text, DefaultRigctldPort);
}
