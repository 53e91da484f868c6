// quelmar-cli listen: prints each message WSJT-X sends over UDP, one line
// each, until Ctrl-C or SIGTERM; for checking a set-up.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Options.h"
#include "wsjtx/core/Following.h"
#include "wsjtx/core/WsjtxSocket.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ostream>

#include <signal.h>

int RunListenCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

constexpr OptionDefinition Options[] = {
    {"wsjtx", "HOST:PORT", "where WSJT-X sends its UDP messages (default 127.0.0.1:2237; a multicast group is joined)"},
    {"interface", "NAME", "the network interface to join a multicast group on (default lo)"},
};

constexpr std::string_view Description =
    "Listens for WSJT-X's UDP messages (its Settings, Reporting, UDP Server) and\n"
    "prints one line for each: the UTC time, the type, the sender's id and, for a\n"
    "Status, the mode, DX call, DX grid, transmitting yes/no and the T/R period\n"
    "(n/a when WSJT-X says it does not apply; unknown when a sender such as JTDX\n"
    "leaves it out). A datagram that cannot be read gives one line saying so,\n"
    "and the listening goes on. The first Heartbeat of each sender is answered\n"
    "with a Replay, so that a WSJT-X already running sends its Status at once.\n"
    "Ctrl-C or SIGTERM ends it with status 0.";

constexpr std::string_view Examples = "  quelmar-cli listen\n"
                                      "  quelmar-cli listen --wsjtx 224.0.0.73:2237\n";

// Set by the signal handler and tested by the listening loop before each wait; it is the only
// thing the two share.
std::atomic<bool> Stopping{false};

// C linkage, as sigaction takes a C function pointer. The handler does no more than set the flag,
// since little else is permitted inside a signal handler.
extern "C" void StopListening(int)
{
    Stopping.store(true);
}

// Ctrl-C and SIGTERM end the listening while the command runs. Without
// SA_RESTART, so that the wait for a datagram ends at once.
class ListenSignals {
public:
    ListenSignals()
    {
        // The flag outlives the command, so a stop left from an earlier run in the same process
        // would end this one at once.
        Stopping.store(false);
        struct sigaction action {};
        action.sa_handler = StopListening;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
        // With SIGPIPE ignored, writing to a pipe whose reader has gone fails with EPIPE and is
        // reported as an error; by default the signal would kill the program without a word.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &oldPipe_);
    }
    // Puts back the handlers found at construction, also when the command leaves by an exception.
    ~ListenSignals()
    {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGPIPE, &oldPipe_, nullptr);
    }
    // A copy would restore the old handlers a second time, perhaps while the original still relies
    // on its own.
    ListenSignals(const ListenSignals&) = delete;
    ListenSignals& operator=(const ListenSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldPipe_ {};
};

// Keeps two cases apart: a field the sender left out is unknown, a field sent empty is none.
std::string TextOrNone(const std::optional<std::string>& text)
{
    if (!text)
        return "unknown";
    return text->empty() ? "none" : *text;
}

std::string YesNo(const std::optional<bool>& value)
{
    return !value ? "unknown" : *value ? "yes" : "no";
}

// The special value must be tested before formatting, or it would be printed as a number of
// seconds. An ordinary period of 60 gives "60 s".
std::string Period(const std::optional<std::uint32_t>& period)
{
    if (!period)
        return "unknown";
    return *period == WsjtxNotApplicable ? "n/a" : std::to_string(*period) + " s";
}

// The text after the time stamp, chosen by the type held in Body. The last branch takes for
// granted that only WsjtxOther is left: std::get throws for anything else, so a new message type
// in the variant needs its own branch here.
std::string MessageLine(const WsjtxMessage& message)
{
    std::string line;
    if (const auto* heartbeat = std::get_if<WsjtxHeartbeat>(&message.Body)) {
        line = "Heartbeat  id " + message.Id + "  schema " + std::to_string(message.Schema) + "  version "
               + TextOrNone(heartbeat->Version);
    } else if (const auto* status = std::get_if<WsjtxStatus>(&message.Body)) {
        line = "Status  id " + message.Id + "  mode " + TextOrNone(status->Mode) + "  DX call "
               + TextOrNone(status->DxCall) + "  DX grid " + TextOrNone(status->DxGrid) + "  transmitting "
               + YesNo(status->Transmitting) + "  T/R period " + Period(status->TrPeriodSeconds);
    } else if (std::holds_alternative<WsjtxClose>(message.Body)) {
        line = "Close  id " + message.Id;
    } else {
        line = WsjtxTypeName(std::get<WsjtxOther>(message.Body).Type) + "  id " + message.Id;
    }
    return line;
}

} // namespace

int RunListenCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    const OptionValues values = ParseOptions(arguments, Options);
    if (values.Has("help")) {
        environment.Out << FormatHelp(
            {"quelmar-cli listen [--wsjtx HOST:PORT] [--interface NAME]", Description, Options, Examples});
        return ExitSuccess;
    }
    // Starts with the defaults; --wsjtx replaces the whole address.
    WsjtxAddress address;
    if (const std::optional<std::string> text = values.Value("wsjtx")) {
        const std::optional<WsjtxAddress> given = ParseWsjtxAddress(*text);
        if (!given)
            throw UsageError("--wsjtx: \"" + *text + "\" is not HOST:PORT (an IPv4 address, port 1 to 65535)");
        address = *given;
    }
    // Must follow --wsjtx, whose assignment would overwrite the interface name.
    if (const std::optional<std::string> name = values.Value("interface"))
        address.Interface = *name;

    // In place before the socket is opened, so a Ctrl-C from here on ends the loop in the normal
    // way with status 0.
    ListenSignals signals;
    WsjtxSocket socket;
    std::string error;
    if (!socket.Open(address, error))
        throw WorkError(error);
    environment.Err << "quelmar-cli: listen: listening for WSJT-X on " << address.Host << ":" << address.Port
                    << std::endl;

    WsjtxFollower follower;
    while (!Stopping.load()) {
        const std::optional<WsjtxDatagramIn> in = socket.Receive(0.5, error);
        // An error text means that the socket failed, and ends the command. No datagram and no
        // error is ordinary: the loop goes round and looks at Stopping again.
        if (!error.empty())
            throw WorkError(error);
        if (!in)
            continue;
        // Kept apart from error, which is fatal when set. An unreadable datagram only changes the
        // line that is printed.
        std::string parseError;
        const std::optional<WsjtxMessage> message = ParseWsjtxDatagram(in->Bytes, parseError);
        std::string line = FormatIsoUtcMilliseconds(environment.Now()) + "  ";
        if (message) {
            // The line is completed before the follower sees the message. An answer goes back to
            // the sender of this very datagram, and if it cannot be sent, that is only a warning
            // and the listening continues.
            line += MessageLine(*message);
            // A WSJT-X already running tells its state when asked.
            if (const std::optional<std::vector<std::uint8_t>> answer = follower.Receive(*message, 0))
                if (!socket.SendTo(*answer, *in))
                    environment.Err << "quelmar-cli: listen: cannot send Replay to " << in->Sender << std::endl;
        } else {
            // The size and the sender are given because nothing inside the datagram, such as an
            // id, can be relied on here.
            line += "unreadable datagram of " + std::to_string(in->Bytes.size()) + " bytes from " + in->Sender + ": "
                    + parseError;
        }
        // Cleared so that the message below cannot name the cause of an earlier, unrelated
        // failure; if the stream fails without setting errno, a general text is used.
        errno = 0;
        // Flushed line by line, so messages show as they arrive even through a pipe, and a lost
        // reader is noticed at the next one.
        environment.Out << line << std::endl;
        if (!environment.Out)
            throw WorkError(std::string("cannot write to the standard output (")
                            + (errno != 0 ? std::strerror(errno) : "write failed") + ")");
    }
    return ExitSuccess;
}
