// Reads arbitrary bytes as a WSJT-X datagram, and hands what it reads to the
// follower and the rotator gate as the listener would. A datagram is either
// read or refused with a reason, never read past its end; a Status's
// strings are never longer than the datagram; the follower's period is
// always positive and finite.
#include "wsjtx/core/Following.h"
#include "wsjtx/core/WsjtxMessage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckLength(const std::optional<std::string>& text, std::size_t size)
{
    Check(!text || text->size() <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    const std::optional<WsjtxMessage> message = ParseWsjtxDatagram(bytes, error);
    Check(message.has_value() == error.empty());
    if (!message)
        return 0;
    Check(message->Id.size() <= size);
    if (const auto* status = std::get_if<WsjtxStatus>(&message->Body)) {
        CheckLength(status->Mode, size);
        CheckLength(status->DxCall, size);
        CheckLength(status->DxGrid, size);
        CheckLength(status->ConfigurationName, size);
    }
    WsjtxFollower follower;
    follower.Receive(*message, 0);
    follower.Receive(*message, 3);
    follower.Station2Grid(5);
    if (const std::optional<WsjtxState>& state = follower.State()) {
        Check(std::isfinite(state->PeriodSeconds) && state->PeriodSeconds > 0);
        RotatorGate gate(GateSettings{});
        for (int i = 0; i < 40; ++i)
            gate.Ask(i * state->PeriodSeconds / 10, state);
    }
    return 0;
}
