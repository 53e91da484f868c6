#include "tracking/core/RotctldProtocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// A reply that runs on without a line end, or a state dump without an end,
// is not the daemon talking.
constexpr std::size_t MaxLineLength = 4096;
constexpr std::size_t MaxStateLines = 200;

std::string FormatNumber(double value)
{
    std::array<char, 64> text{};
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    if (error != std::errc{})
        return "0.00";
    std::string result(text.data(), end);
    if (result == "-0.00")
        result = "0.00";
    return result;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// "RPRT n" -> n
std::optional<int> ParseStatus(std::string_view line)
{
    constexpr std::string_view prefix = "RPRT ";
    if (line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view digits = Trim(line.substr(prefix.size()));
    int code = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return code;
}

RotatorReply Garbage(std::string_view line)
{
    RotatorReply reply;
    reply.Kind = ReplyKind::Garbage;
    reply.Text = std::string(line.substr(0, 80));
    return reply;
}

RotatorReply Status(int code)
{
    RotatorReply reply;
    reply.Kind = ReplyKind::Status;
    reply.Code = code;
    return reply;
}

// Limits that leave no azimuth travel are no limits; no elevation travel
// means a rotator that turns in azimuth only.
RotatorReply Checked(RotatorReply reply, std::string_view firstLine)
{
    RotatorLimits& limits = reply.Limits;
    if (!(limits.MaxAzimuth > limits.MinAzimuth))
        return Garbage(firstLine);
    if (!(limits.MaxElevation > limits.MinElevation))
        limits.AzimuthOnly = true;
    return reply;
}

} // namespace

std::optional<double> ParseProtocolNumber(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string CommandText(const RotatorCommand& command)
{
    switch (command.Kind) {
    case CommandKind::DumpState:
        return "\\dump_state";
    case CommandKind::GetPosition:
        return "p";
    case CommandKind::SetPosition:
        return "P " + FormatNumber(command.Target.Azimuth) + " " + FormatNumber(command.Target.Elevation);
    case CommandKind::Stop:
        return "S";
    }
    return "p";
}

std::string EncodeCommand(const RotatorCommand& command)
{
    return CommandText(command) + "\n";
}

std::string StatusMeaning(int code)
{
    // The daemon's error numbers, as negative status codes.
    static constexpr std::array<std::string_view, 21> meanings = {
        "success",
        "invalid parameter",
        "invalid configuration",
        "out of memory",
        "function not implemented",
        "communication with the rotator timed out",
        "input/output error",
        "internal error of the daemon",
        "protocol error between the daemon and the rotator",
        "command rejected by the rotator",
        "command performed, but an argument was truncated",
        "function not available",
        "target not available",
        "error talking on the bus",
        "collision on the bus",
        "invalid argument or handle",
        "invalid target",
        "argument out of range",
        "function deprecated",
        "security error",
        "rotator is not powered on",
    };
    const int index = code < 0 ? -code : code;
    if (index < static_cast<int>(meanings.size()))
        return std::string(meanings[static_cast<std::size_t>(index)]);
    return "unknown error " + std::to_string(code);
}

void ReplyAssembler::Start(CommandKind command)
{
    command_ = command;
    active_ = true;
}

void ReplyAssembler::Reset()
{
    active_ = false;
    buffer_.clear();
}

std::optional<RotatorReply> ReplyAssembler::Feed(std::string_view bytes)
{
    buffer_.append(bytes);
    if (!active_)
        return std::nullopt;
    std::optional<RotatorReply> reply = TryComplete();
    if (reply)
        active_ = false;
    return reply;
}

std::optional<RotatorReply> ReplyAssembler::TryComplete()
{
    // The complete lines so far, and how many bytes they take.
    std::vector<std::string_view> lines;
    std::size_t consumed = 0;
    std::string_view view = buffer_;
    for (;;) {
        const std::size_t newline = view.find('\n', consumed);
        if (newline == std::string_view::npos)
            break;
        lines.push_back(Trim(view.substr(consumed, newline - consumed)));
        consumed = newline + 1;
    }
    if (buffer_.size() - consumed > MaxLineLength) {
        RotatorReply reply = Garbage(view.substr(consumed));
        buffer_.clear();
        return reply;
    }

    // The reply takes `used` of the lines: drop their bytes from the buffer.
    auto take = [&](std::size_t used, RotatorReply reply) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < used; ++i)
            bytes = buffer_.find('\n', bytes) + 1;
        buffer_.erase(0, bytes);
        return reply;
    };

    if (lines.empty())
        return std::nullopt;
    if (std::optional<int> code = ParseStatus(lines[0]))
        return take(1, Status(*code));

    switch (command_) {
    case CommandKind::SetPosition:
    case CommandKind::Stop:
        return take(1, Garbage(lines[0]));

    case CommandKind::GetPosition: {
        std::optional<double> azimuth = ParseProtocolNumber(lines[0]);
        if (!azimuth)
            return take(1, Garbage(lines[0]));
        if (lines.size() < 2)
            return std::nullopt;
        std::optional<double> elevation = ParseProtocolNumber(lines[1]);
        if (!elevation)
            return take(2, Garbage(lines[1]));
        RotatorReply reply;
        reply.Kind = ReplyKind::Position;
        reply.Position = {*azimuth, *elevation};
        return take(2, reply);
    }

    case CommandKind::DumpState: {
        RotatorReply reply;
        reply.Kind = ReplyKind::Limits;
        RotatorLimits& limits = reply.Limits;
        if (lines[0] == "0") {
            // The older form: version, model, then the four limits in order.
            if (lines.size() < 6)
                return std::nullopt;
            std::array<double*, 4> fields = {&limits.MinAzimuth, &limits.MaxAzimuth, &limits.MinElevation,
                                             &limits.MaxElevation};
            for (std::size_t i = 0; i < fields.size(); ++i) {
                std::optional<double> value = ParseProtocolNumber(lines[2 + i]);
                if (!value)
                    return take(6, Garbage(lines[2 + i]));
                *fields[i] = *value;
            }
        } else if (lines[0] == "1") {
            std::size_t done = 0;
            for (std::size_t i = 1; i < lines.size(); ++i) {
                if (lines[i] == "done") {
                    done = i;
                    break;
                }
            }
            if (done == 0) {
                if (lines.size() > MaxStateLines)
                    return take(lines.size(), Garbage(lines.back()));
                return std::nullopt;
            }
            for (std::size_t i = 2; i < done; ++i) {
                const std::string_view line = lines[i];
                const std::size_t equals = line.find('=');
                if (equals == std::string_view::npos)
                    continue; // lines without a key are the daemon's business
                const std::string_view key = line.substr(0, equals);
                const std::string_view value = line.substr(equals + 1);
                double* field = key == "min_az"   ? &limits.MinAzimuth
                                : key == "max_az" ? &limits.MaxAzimuth
                                : key == "min_el" ? &limits.MinElevation
                                : key == "max_el" ? &limits.MaxElevation
                                                  : nullptr;
                if (field) {
                    std::optional<double> number = ParseProtocolNumber(value);
                    if (!number)
                        return take(done + 1, Garbage(line));
                    *field = *number;
                } else if (key == "rot_type") {
                    limits.AzimuthOnly = value == "Az";
                }
            }
            return take(done + 1, Checked(reply, lines[0]));
        } else {
            return take(1, Garbage(lines[0]));
        }
        return take(6, Checked(reply, lines[0]));
    }
    }
    return take(1, Garbage(lines[0]));
}
