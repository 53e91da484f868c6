/*
 * Sends one rig command at a time over the daemon connection and hands the received bytes to the
 * assembler until it yields a reply.
 */
#include "radio/core/RigctldClient.h"

RigctldClient::RigctldClient(std::string host, int port, ClientTimeouts timeouts, const StopSignal* stop)
    : connection_(std::move(host), port, timeouts, stop)
{
}

RigctldClient::~RigctldClient()
{
    Close();
}

void RigctldClient::Close()
{
    connection_.Close();
    assembler_.Reset();
}

bool RigctldClient::Open(std::string& error)
{
    Close();
    return connection_.Open(error);
}

std::optional<RigReply> RigctldClient::Exchange(const RigCommand& command, std::string& error, bool interruptible)
{
    if (!connection_.IsOpen()) {
        error = "not connected";
        return std::nullopt;
    }
    std::optional<RigReply> reply;
    assembler_.Start(command.Kind);
    const auto feed = [&](std::string_view bytes) {
        reply = assembler_.Feed(bytes);
        return reply.has_value();
    };
    if (!connection_.Exchange(EncodeRigCommand(command), RigCommandText(command), feed, error, interruptible)) {
        // Once the exchange has failed, a late answer could still arrive and be taken for the next
        // command's reply; closing drops it along with any half line buffered.
        Close();
        return std::nullopt;
    }
    return reply;
}
