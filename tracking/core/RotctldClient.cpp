/*
 * Carries rotator commands one at a time, either to a daemon over a connection or to a dry run
 * that shows them and makes up the replies. A real exchange arms the assembler, sends the command
 * and feeds it the incoming bytes until a reply is complete.
 */
#include "tracking/core/RotctldClient.h"

RotctldClient::RotctldClient(std::string host, int port, ClientTimeouts timeouts, const StopSignal* stop)
    : connection_(std::move(host), port, timeouts, stop)
{
}

RotctldClient::~RotctldClient()
{
    Close();
}

void RotctldClient::Close()
{
    connection_.Close();
    // Bytes of a half-read reply must not be taken for the start of an answer on the next
    // connection.
    assembler_.Reset();
}

bool RotctldClient::Open(std::string& error)
{
    Close();
    return connection_.Open(error);
}

std::optional<RotatorReply> RotctldClient::Exchange(const RotatorCommand& command, std::string& error,
                                                    bool interruptible)
{
    if (!connection_.IsOpen()) {
        error = "not connected";
        return std::nullopt;
    }
    std::optional<RotatorReply> reply;
    // Armed before anything is sent, since Feed() completes no reply while the assembler is
    // inactive.
    assembler_.Start(command.Kind);
    const auto feed = [&](std::string_view bytes) {
        reply = assembler_.Feed(bytes);
        return reply.has_value();
    };
    if (!connection_.Exchange(EncodeCommand(command), CommandText(command), feed, error, interruptible)) {
        Close();
        return std::nullopt;
    }
    return reply;
}

DryRunRotator::DryRunRotator(std::function<void(const std::string&)> show) : show_(std::move(show)) {}

bool DryRunRotator::Open(std::string&)
{
    open_ = true;
    return true;
}

std::optional<RotatorReply> DryRunRotator::Exchange(const RotatorCommand& command, std::string&, bool)
{
    show_(CommandText(command));
    // A default reply is already status 0, which accepts a move or a stop.
    RotatorReply reply;
    switch (command.Kind) {
    case CommandKind::DumpState:
        reply.Kind = ReplyKind::Limits;
        break;
    case CommandKind::GetPosition:
        reply.Kind = ReplyKind::Position;
        reply.Position = position_;
        break;
    case CommandKind::SetPosition:
        position_ = command.Target;
        break;
    case CommandKind::Stop:
        break;
    }
    return reply;
}
