#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text protocol of the rotator daemon (default port 4533), without any
// I/O: commands are encoded into the bytes to send, and the bytes received are
// fed in until the reply to the command in flight is complete.
//
// Replies as the daemon writes them (one command at a time, each line ended
// by '\n'):
//   P az el       -> "RPRT 0" or "RPRT -n"
//   S             -> "RPRT 0" or "RPRT -n"
//   p             -> two lines "az" and "el", or "RPRT -n"
//   \dump_state   -> protocol 1: "1", model, then "key=value" lines, "done";
//                    protocol 0: "0", model, min_az, max_az, min_el, max_el;
//                    or "RPRT -n"

inline constexpr int DefaultRotctldPort = 4533;

// An azimuth and elevation pair, degrees.
struct AzEl {
    double Azimuth = 0;   ///< degrees from north through east; may lie outside [0, 360) on a rotator with cable wrap
    double Elevation = 0; ///< degrees above the horizon
};

enum class CommandKind {
    DumpState,   ///< the rotator's limits
    GetPosition, ///< "p"
    SetPosition, ///< "P az el"
    Stop,        ///< "S"
};

struct RotatorCommand {
    CommandKind Kind = CommandKind::GetPosition;
    AzEl Target; ///< for SetPosition only
};

// The rotator's travel as it reports it.
struct RotatorLimits {
    double MinAzimuth = 0;    ///< degrees
    double MaxAzimuth = 360;  ///< degrees
    double MinElevation = 0;  ///< degrees
    double MaxElevation = 90; ///< degrees
    bool AzimuthOnly = false; ///< the rotator turns in azimuth only (rot_type=Az, or no elevation travel)
};

enum class ReplyKind {
    Status,   ///< "RPRT n": Code holds n
    Position, ///< the answer to "p"
    Limits,   ///< the answer to "\dump_state"
    Garbage,  ///< bytes that are no reply to the command in flight; Text holds them
};

struct RotatorReply {
    ReplyKind Kind = ReplyKind::Status;
    int Code = 0;          ///< for Status: 0 success, negative an error
    AzEl Position;         ///< for Position
    RotatorLimits Limits;  ///< for Limits
    std::string Text;      ///< for Garbage: the offending line
};

// "P 123.45 12.30\n" and so on; numbers with '.' as the decimal point
// whatever the process locale, two decimals (the daemon's own resolution).
std::string EncodeCommand(const RotatorCommand& command);

// The command as the user sees it in a dry run: the encoded text without the
// newline.
std::string CommandText(const RotatorCommand& command);

// The meaning of a status code of the daemon: "invalid parameter" for -1,
// "command rejected by the rotator" for -9; "success" for 0.
std::string StatusMeaning(int code);

// Collects the bytes of one reply. Start() names the command sent; Feed()
// takes whatever arrived and returns the reply once it is complete (the
// rest, if any, stays buffered), or nothing while more is needed.
class ReplyAssembler {
public:
    void Start(CommandKind command);
    std::optional<RotatorReply> Feed(std::string_view bytes);
    // Forgets everything buffered (after a lost connection).
    void Reset();

private:
    std::optional<RotatorReply> TryComplete();

    CommandKind command_ = CommandKind::GetPosition;
    bool active_ = false;
    std::string buffer_;
};

// A number as the daemon writes it ("123.450000", "-1.82"); nothing for any
// other text. Exposed for the tests of odd inputs.
std::optional<double> ParseProtocolNumber(std::string_view text);
