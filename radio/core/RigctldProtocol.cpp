/*
 * Turns rig commands into text lines and received bytes back into typed replies. Bytes gather in
 * the assembler's buffer, which may hold a line in pieces or several lines at once, and one reply
 * is taken out when enough lines are complete. The command given to Start decides how a line is
 * read, so Start has to come before the bytes of its reply. Text that does not fit that command
 * comes back as Garbage instead of a guessed value.
 */
#include "radio/core/RigctldProtocol.h"

#include "hamlib/core/HamlibStatus.h"

#include <charconv>
#include <cmath>

namespace {

// A line that runs on without an end is not the daemon talking.
constexpr std::size_t MaxLineLength = 4096;

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// Reads the whole trimmed text or nothing: "12abc" gives no number. An integer parse that stops
// early leaves the text to the real-number parse, so "1296000000.6" stops at the point and then
// rounds to 1296000001.
std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    text = Trim(text);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{})
        return std::nullopt;
    if (end == text.data() + text.size())
        return value;
    // "1296000000.000000": a frequency with decimals, to the nearest hertz.
    double real = 0;
    auto [realEnd, realError] = std::from_chars(text.data(), text.data() + text.size(), real);
    // Up to 9e15 a double still holds each whole hertz exactly (the limit is 2^53, about
    // 9.007e15), and llround stays well inside 64 bits.
    if (realError != std::errc{} || realEnd != text.data() + text.size() || !std::isfinite(real)
        || std::fabs(real) > 9e15)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(real));
}

std::optional<int> StatusOf(std::string_view line)
{
    constexpr std::string_view prefix = "RPRT ";
    if (line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::optional<std::int64_t> code = WholeNumber(line.substr(prefix.size()));
    // WholeNumber rounds decimals, so without the search for a point "RPRT 0.4" would pass as
    // status 0, a success.
    if (!code || *code < -1000 || *code > 1000 || Trim(line.substr(prefix.size())).find('.') != std::string_view::npos)
        return std::nullopt;
    return static_cast<int>(*code);
}

RigReply Garbage(std::string_view line)
{
    RigReply reply;
    reply.Kind = RigReplyKind::Garbage;
    reply.Text = std::string(line.substr(0, 80));
    return reply;
}

RigReply Value(std::int64_t value)
{
    RigReply reply;
    reply.Kind = RigReplyKind::Value;
    reply.Value = value;
    return reply;
}

bool TakesStatusOnly(RigCommandKind kind)
{
    return kind == RigCommandKind::SetFrequency || kind == RigCommandKind::SetSplitFrequency
           || kind == RigCommandKind::SetSplit || kind == RigCommandKind::SetVfo;
}

} // namespace

std::string EncodeRigCommand(const RigCommand& command)
{
    return RigCommandText(command) + "\n";
}

std::string RigCommandText(const RigCommand& command)
{
    const std::string vfo = command.VfoMode ? " currVFO" : "";
    switch (command.Kind) {
    case RigCommandKind::CheckVfo: return "\\chk_vfo";
    case RigCommandKind::GetFrequency: return "f" + vfo;
    case RigCommandKind::SetFrequency: return "F" + vfo + " " + std::to_string(command.Frequency);
    case RigCommandKind::GetSplitFrequency: return "i" + vfo;
    case RigCommandKind::SetSplitFrequency: return "I" + vfo + " " + std::to_string(command.Frequency);
    case RigCommandKind::GetSplit: return "s" + vfo;
    case RigCommandKind::SetSplit: return "S" + vfo + " 1 VFOB";
    case RigCommandKind::SetVfo: return "V VFOA";
    case RigCommandKind::GetPtt: return "t" + vfo;
    }
    return "f";
}

std::string RigStatusMeaning(int code)
{
    return HamlibStatusMeaning(code, "rig");
}

void RigReplyAssembler::Start(RigCommandKind command)
{
    command_ = command;
}

void RigReplyAssembler::Reset()
{
    buffer_.clear();
}

std::optional<RigReply> RigReplyAssembler::Feed(std::string_view bytes)
{
    buffer_.append(bytes);
    return TryComplete();
}

std::optional<RigReply> RigReplyAssembler::TryComplete()
{
    const std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) {
        if (buffer_.size() > MaxLineLength) {
            RigReply reply = Garbage(buffer_);
            buffer_.clear();
            return reply;
        }
        return std::nullopt;
    }
    const std::string first(Trim(std::string_view(buffer_).substr(0, end)));
    // Tried before the command is looked at, since a query may also be answered by an error status
    // in place of its value.
    if (const std::optional<int> code = StatusOf(first)) {
        buffer_.erase(0, end + 1);
        RigReply reply;
        reply.Code = *code;
        return reply;
    }
    if (TakesStatusOnly(command_)) {
        buffer_.erase(0, end + 1);
        return Garbage(first);
    }
    // The split state takes two lines, so nothing is removed from the buffer until the second has
    // arrived: after a lone "1" line the next Feed starts again from that same first line.
    if (command_ == RigCommandKind::GetSplit) {
        const std::size_t second = buffer_.find('\n', end + 1);
        if (second == std::string::npos)
            return buffer_.size() > MaxLineLength ? std::optional<RigReply>(Garbage(first)) : std::nullopt;
        const std::string vfo(Trim(std::string_view(buffer_).substr(end + 1, second - end - 1)));
        buffer_.erase(0, second + 1);
        const std::optional<std::int64_t> on = WholeNumber(first);
        if (!on || (*on != 0 && *on != 1) || vfo.empty())
            return Garbage(first + " " + vfo);
        RigReply reply;
        reply.Kind = RigReplyKind::Split;
        reply.Value = *on;
        reply.Text = vfo;
        return reply;
    }
    buffer_.erase(0, end + 1);
    std::string_view text = first;
    if (command_ == RigCommandKind::CheckVfo && text.substr(0, 7) == "CHKVFO ")
        text.remove_prefix(7);
    const std::optional<std::int64_t> value = WholeNumber(text);
    if (!value)
        return Garbage(first);
    const bool flag = command_ == RigCommandKind::CheckVfo || command_ == RigCommandKind::GetPtt;
    // PTT may be 0 to 3, the VFO mode only 0 or 1, so a 2 passes after "t" and is Garbage after
    // "\chk_vfo".
    if (flag && (*value < 0 || *value > 3 || (command_ == RigCommandKind::CheckVfo && *value > 1)))
        return Garbage(first);
    // What is left are the two frequency queries, and no dial stands at zero hertz or below.
    if (!flag && *value <= 0)
        return Garbage(first);
    return Value(*value);
}
