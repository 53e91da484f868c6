#include "tracking/core/RotctldProtocol.h"

#include "hamlib/core/HamlibStatus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// A reply that runs on without a line end, or a state dump without an end,
// is not the daemon talking.
constexpr std::size_t MaxLineLength = 4096;
constexpr std::size_t MaxStateLines = 200;

// Room for any double in fixed notation with two decimals (the largest has
// 309 digits), so the text is always the number computed.
constexpr std::size_t FixedNumberRoom = 320;

std::string FormatNumber(double value)
{
    std::array<char, FixedNumberRoom> text{};
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    if (error != std::errc{})
        throw std::logic_error("a number that cannot be written in fixed notation");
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

// A number as the daemon writes it, blanks and a leading '+' allowed; the
// error is from_chars' own, so that the callers decide about out-of-range.
struct ScannedNumber {
    double Value = 0;
    std::errc Error = std::errc::invalid_argument;
};

ScannedNumber ScanNumber(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    ScannedNumber scanned;
    if (text.empty())
        return scanned;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scanned.Value);
    scanned.Error = end == text.data() + text.size() ? error : std::errc::invalid_argument;
    if (scanned.Error == std::errc::result_out_of_range) {
        const std::size_t exponent = text.find_first_of("eE");
        const bool tiny = exponent != std::string_view::npos && text.substr(exponent + 1, 1) == "-";
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        scanned.Value = text.front() == '-' ? -magnitude : magnitude;
    }
    return scanned;
}

// A limit as the daemon wrote it, however large: a number beyond the range of
// a double is kept as an infinity, "inf" and "nan" as they are, so that the
// tracker can say what is wrong with it instead of calling the reply garbage.
std::optional<double> ParseLimitNumber(std::string_view text)
{
    const ScannedNumber scanned = ScanNumber(text);
    if (scanned.Error != std::errc{} && scanned.Error != std::errc::result_out_of_range)
        return std::nullopt;
    return scanned.Value;
}

} // namespace

std::optional<double> ParseProtocolNumber(std::string_view text)
{
    const ScannedNumber scanned = ScanNumber(text);
    if (scanned.Error != std::errc{} || !std::isfinite(scanned.Value))
        return std::nullopt;
    return scanned.Value;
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
    return HamlibStatusMeaning(code, "rotator");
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

namespace {

// A reply's first lines as far as they have arrived, and whether the reply
// is complete: the reply itself, or nothing while more lines are needed.
using Lines = std::vector<std::string_view>;
struct Completed {
    std::size_t Used = 0; ///< lines taken by the reply
    RotatorReply Reply;
};

Completed Take(std::size_t used, RotatorReply reply)
{
    return {used, std::move(reply)};
}

std::optional<Completed> CompletePosition(const Lines& lines)
{
    std::optional<double> azimuth = ParseProtocolNumber(lines[0]);
    if (!azimuth)
        return Take(1, Garbage(lines[0]));
    if (lines.size() < 2)
        return std::nullopt;
    std::optional<double> elevation = ParseProtocolNumber(lines[1]);
    if (!elevation)
        return Take(2, Garbage(lines[1]));
    RotatorReply reply;
    reply.Kind = ReplyKind::Position;
    reply.Position = {*azimuth, *elevation};
    return Take(2, reply);
}

RotatorReply LimitsReply(const RotatorLimits& limits)
{
    RotatorReply reply;
    reply.Kind = ReplyKind::Limits;
    reply.Limits = limits;
    return reply;
}

// The older form: version, model, then the four limits in order.
std::optional<Completed> CompleteStateVersion0(const Lines& lines)
{
    if (lines.size() < 6)
        return std::nullopt;
    RotatorLimits limits;
    std::array<double*, 4> fields = {&limits.MinAzimuth, &limits.MaxAzimuth, &limits.MinElevation,
                                     &limits.MaxElevation};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::optional<double> value = ParseLimitNumber(lines[2 + i]);
        if (!value)
            return Take(6, Garbage(lines[2 + i]));
        *fields[i] = *value;
    }
    return Take(6, LimitsReply(limits));
}

// The newer form: version, model, "key=value" lines up to "done".
std::optional<Completed> CompleteStateVersion1(const Lines& lines)
{
    const auto done = std::find(lines.begin() + 1, lines.end(), std::string_view("done"));
    if (done == lines.end()) {
        if (lines.size() > MaxStateLines)
            return Take(lines.size(), Garbage(lines.back()));
        return std::nullopt;
    }
    const std::size_t used = static_cast<std::size_t>(done - lines.begin()) + 1;
    RotatorLimits limits;
    for (auto line = std::min(lines.begin() + 2, done); line != done; ++line) {
        const std::size_t equals = line->find('=');
        if (equals == std::string_view::npos)
            continue; // lines without a key are the daemon's business
        const std::string_view key = line->substr(0, equals);
        const std::string_view value = line->substr(equals + 1);
        double* field = key == "min_az"   ? &limits.MinAzimuth
                        : key == "max_az" ? &limits.MaxAzimuth
                        : key == "min_el" ? &limits.MinElevation
                        : key == "max_el" ? &limits.MaxElevation
                                          : nullptr;
        if (field) {
            std::optional<double> number = ParseLimitNumber(value);
            if (!number)
                return Take(used, Garbage(*line));
            *field = *number;
        } else if (key == "rot_type") {
            limits.AzimuthOnly = value == "Az";
        }
    }
    return Take(used, LimitsReply(limits));
}

std::optional<Completed> CompleteReply(CommandKind command, const Lines& lines)
{
    if (std::optional<int> code = ParseStatus(lines[0]))
        return Take(1, Status(*code));
    switch (command) {
    case CommandKind::SetPosition:
    case CommandKind::Stop: return Take(1, Garbage(lines[0]));
    case CommandKind::GetPosition: return CompletePosition(lines);
    case CommandKind::DumpState:
        if (lines[0] == "0")
            return CompleteStateVersion0(lines);
        if (lines[0] == "1")
            return CompleteStateVersion1(lines);
        return Take(1, Garbage(lines[0]));
    }
    return Take(1, Garbage(lines[0]));
}

} // namespace

std::optional<RotatorReply> ReplyAssembler::TryComplete()
{
    // The complete lines so far, and how many bytes they take.
    Lines lines;
    std::vector<std::size_t> ends;
    const std::string_view view = buffer_;
    std::size_t consumed = 0;
    for (std::size_t newline; (newline = view.find('\n', consumed)) != std::string_view::npos;) {
        lines.push_back(Trim(view.substr(consumed, newline - consumed)));
        consumed = newline + 1;
        ends.push_back(consumed);
    }
    if (buffer_.size() - consumed > MaxLineLength) {
        RotatorReply reply = Garbage(view.substr(consumed));
        buffer_.clear();
        return reply;
    }
    if (lines.empty())
        return std::nullopt;

    std::optional<Completed> completed = CompleteReply(command_, lines);
    if (!completed)
        return std::nullopt;
    // The reply's lines leave the buffer; what follows waits for the next command.
    RotatorReply reply = std::move(completed->Reply);
    buffer_.erase(0, ends[completed->Used - 1]);
    return reply;
}
