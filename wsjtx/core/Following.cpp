/*
 * Turns parsed WSJT-X messages into a followed state, and decides from that state when a rotator
 * may move. Receive first settles any waiting grid, then answers a new sender's Heartbeat,
 * replaces the state from a Status, or drops it on a Close. The mode tables supply the period and
 * signal length stored in WsjtxState; RotatorGate::Ask turns these into a window with QuietWindow
 * and tests the time with InWindow. Time comes in as an argument and no clock is read, so a
 * waiting grid is taken only when Receive or Station2Grid is called.
 */
#include "wsjtx/core/Following.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

std::string Upper(std::string_view text)
{
    std::string upper(text);
    // std::toupper is undefined for negative values, which UTF-8 bytes give where char is signed;
    // hence the cast to unsigned char.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool Near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::optional<int> WholeNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so end must reach the end of the
    // text: "5x", "+5" and " 5" are refused. A minus sign is read, so callers must check for
    // negative values themselves.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> PeriodOfMode(std::string_view mode)
{
    const std::string m = Upper(mode);
    if (m == "FT8")
        return 15.0;
    if (m == "FT4")
        return 7.5;
    if (m == "JT4" || m == "JT9" || m == "JT65" || m == "JT9+JT65")
        return 60.0;
    return std::nullopt;
}

std::optional<double> SignalSecondsOf(std::string_view mode, double periodSeconds)
{
    // Symbols × samples per symbol ÷ sample rate of each mode and period.
    struct Length {
        const char* Mode;
        double Period;
        double Signal;
    };
    static constexpr Length Lengths[] = {
        {"FT8", 15, 12.64},  {"FT4", 7.5, 5.04},     {"JT4", 60, 47.09},    {"JT9", 60, 49.0},
        {"JT65", 60, 46.81}, {"JT9+JT65", 60, 49.0}, {"Q65", 15, 12.75},    {"Q65", 30, 25.5},
        {"Q65", 60, 51.0},   {"Q65", 120, 113.33},   {"Q65", 300, 293.76},  {"FST4", 15, 9.6},
        {"FST4", 30, 22.4},  {"FST4", 60, 51.84},    {"FST4", 120, 109.33}, {"FST4", 300, 286.72},
    };
    const std::string m = Upper(mode);
    // Mode and period must both match: FT8 with a period of 30 finds no row, and the gate then
    // falls back to its configured window.
    for (const Length& length : Lengths)
        if (m == length.Mode && Near(periodSeconds, length.Period))
            return length.Signal;
    return std::nullopt;
}

bool IsGrid(std::string_view grid)
{
    return CentreOfGrid(grid).has_value();
}

std::optional<GridCentre> CentreOfGrid(std::string_view grid)
{
    if (grid.size() != 4 && grid.size() != 6)
        return std::nullopt;
    const std::string g = Upper(grid);
    const auto in = [](char c, char low, char high) { return c >= low && c <= high; };
    if (!in(g[0], 'A', 'R') || !in(g[1], 'A', 'R') || !in(g[2], '0', '9') || !in(g[3], '0', '9'))
        return std::nullopt;
    // The first pair counts fields of 20° by 10°, the digits squares of 2° by 1°, giving the
    // south-west corner. JO32 gives -180 + 180 + 6 = 6 and -90 + 140 + 2 = 52, so its centre is 7°
    // east, 52.5° north.
    double longitude = -180 + (g[0] - 'A') * 20 + (g[2] - '0') * 2;
    double latitude = -90 + (g[1] - 'A') * 10 + (g[3] - '0');
    if (g.size() == 6) {
        if (!in(g[4], 'A', 'X') || !in(g[5], 'A', 'X'))
            return std::nullopt;
        // The added 0.5 moves from the subsquare's corner to its centre: for JO32kt, 6 + 10.5 ×
        // 5/60 = 6.875 and 52 + 19.5 × 2.5/60 = 52.8125.
        longitude += (g[4] - 'A' + 0.5) * (5.0 / 60);
        latitude += (g[5] - 'A' + 0.5) * (2.5 / 60);
    } else {
        longitude += 1;
        latitude += 0.5;
    }
    return GridCentre{latitude, longitude};
}

std::optional<std::vector<std::uint8_t>> WsjtxFollower::Receive(const WsjtxMessage& message, double nowSeconds)
{
    // Called for its side effect: a candidate that has already held long enough is taken before
    // this message can replace or cancel it.
    Station2Grid(nowSeconds);
    if (std::holds_alternative<WsjtxHeartbeat>(message.Body)) {
        // emplace reports true only for an id not yet in the map, so later Heartbeats from the
        // same sender get no further Replay.
        if (heard_.emplace(message.Id, true).second)
            return BuildWsjtxReplay(message.Id);
    } else if (const auto* status = std::get_if<WsjtxStatus>(&message.Body)) {
        TakeStatus(message.Id, *status, nowSeconds);
    } else if (std::holds_alternative<WsjtxClose>(message.Body)) {
        // Its next start is a new sender, to be asked for its state again.
        heard_.erase(message.Id);
        // A Close from a sender other than the one last stored leaves the state alone. The grid
        // and any candidate are kept in both cases, so station 2 outlasts the sender.
        if (state_ && state_->Id == message.Id) {
            state_.reset();
            notices_.push_back("WSJT-X (" + message.Id + ") closed: waiting for WSJT-X status");
        }
    }
    return std::nullopt;
}

void WsjtxFollower::TakeStatus(const std::string& id, const WsjtxStatus& status, double nowSeconds)
{
    // Must be read before state_ is overwritten below. It also guards the dereferences of state_
    // in the fallback test.
    const bool first = !state_;
    WsjtxState state;
    state.Id = id;
    state.Mode = status.Mode.value_or("");
    state.DxCall = status.DxCall.value_or("");
    state.TxEnabled = status.TxEnabled.value_or(false);
    state.Transmitting = status.Transmitting.value_or(false);
    const std::uint32_t period = status.TrPeriodSeconds.value_or(WsjtxNotApplicable);
    if (period != WsjtxNotApplicable && period > 0) {
        state.PeriodSeconds = period;
    } else if (const std::optional<double> implied = PeriodOfMode(state.Mode)) {
        state.PeriodSeconds = *implied;
    } else {
        state.PeriodSeconds = settings_.FallbackPeriodSeconds;
        state.PeriodFromFallback = true;
        // Status messages repeat, so the notice is given only when the fallback begins or the mode
        // changes under it.
        if (first || !state_->PeriodFromFallback || state_->Mode != state.Mode)
            notices_.push_back("WSJT-X mode \"" + state.Mode + "\" gives no T/R period: taking "
                               + Seconds(state.PeriodSeconds) + " (--period)");
    }
    state.SignalSeconds = SignalSecondsOf(state.Mode, state.PeriodSeconds);
    if (first)
        notices_.push_back("following WSJT-X (" + id + "), mode " + (state.Mode.empty() ? "unknown" : state.Mode)
                           + ", T/R period " + Seconds(state.PeriodSeconds));
    // The state is replaced whole, whichever sender it came from: a field absent from this Status
    // becomes empty or false and does not keep its earlier value.
    state_ = state;

    // A null or empty grid (sent while the user types) keeps station 2, and
    // so does a grid that is not one yet; either ends a wait for a new one.
    const std::string grid = status.DxGrid.value_or("");
    if (!IsGrid(grid)) {
        candidate_.reset();
    } else if (grid_ && Upper(*grid_) == Upper(grid)) {
        candidate_.reset();
    } else if (!candidate_ || Upper(*candidate_) != Upper(grid)) {
        // The settle clock starts only when the candidate changes. With a settle time of 2 s, a
        // grid first seen at 10 and repeated at 11 is taken by the first call at 12 or later;
        // restarting on each repeat would keep postponing it.
        candidate_ = grid;
        candidateSince_ = nowSeconds;
    }
}

std::optional<std::string> WsjtxFollower::Station2Grid(double nowSeconds)
{
    if (candidate_ && nowSeconds - candidateSince_ >= settings_.GridSettleSeconds) {
        grid_ = candidate_;
        candidate_.reset();
        notices_.push_back("station 2 from WSJT-X: " + *grid_
                           + (state_ && !state_->DxCall.empty() ? " (" + state_->DxCall + ")" : std::string()));
    }
    return grid_;
}

std::vector<std::string> WsjtxFollower::TakeNotices()
{
    std::vector<std::string> notices;
    notices.swap(notices_);
    return notices;
}

std::optional<MoveWindow> ReadMoveSeconds(std::string_view text, double periodSeconds)
{
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> first = WholeNumber(text.substr(0, dash));
    const std::optional<int> last = WholeNumber(text.substr(dash + 1));
    if (!first || !last || *first < 0 || *last < 0 || *first >= periodSeconds || *last >= periodSeconds)
        return std::nullopt;
    // The last second is included, hence the + 1: "50-59" of 60 gives 50 to 60, and "55-4" gives
    // 55 to 5. The minimum keeps the end inside a fractional period: "5-7" of 7.5 ends at 7.5, not
    // 8.
    return MoveWindow{double(*first), std::min(double(*last) + 1, periodSeconds)};
}

std::optional<MoveWindow> QuietWindow(double signalSeconds, double periodSeconds)
{
    // JT65 gives 49.81 to 59; FT8 would give 15.64 to 14, which is no window.
    const MoveWindow window{signalSeconds + 3, periodSeconds - 1};
    if (!(window.StartSeconds < window.EndSeconds))
        return std::nullopt;
    return window;
}

bool InWindow(const MoveWindow& window, double periodSeconds, double utcSeconds)
{
    // fmod keeps the sign of its first argument, so a negative time needs one period added to land
    // in 0 to period.
    double phase = std::fmod(utcSeconds, periodSeconds);
    if (phase < 0)
        phase += periodSeconds;
    if (window.StartSeconds <= window.EndSeconds)
        return phase >= window.StartSeconds && phase < window.EndSeconds;
    // A window across the boundary is two pieces. For 55 to 5, phases 58 and 3 are inside, while 5
    // is not, as the end is exclusive.
    return phase >= window.StartSeconds || phase < window.EndSeconds;
}

GateAnswer RotatorGate::Ask(double utcSeconds, const std::optional<WsjtxState>& state)
{
    notice_.clear();
    std::optional<MoveWindow> window = settings_.MoveSeconds;
    double period = settings_.PeriodSeconds;
    if (state) {
        if (state->SignalSeconds) {
            if (const std::optional<MoveWindow> quiet = QuietWindow(*state->SignalSeconds, state->PeriodSeconds)) {
                // Window and period change together, since InWindow measures the phase by the
                // period the window belongs to. A mode without a gap keeps both configured values.
                window = quiet;
                period = state->PeriodSeconds;
            }
        }
    } else if (!window) {
        return GateAnswer::Move;
    }
    // Nothing asked for a while: the move wanted now is a new one.
    const double sinceLast = utcSeconds - lastAsked_;
    lastAsked_ = utcSeconds;
    // A negative difference means the time count went back, as one since midnight does; the old
    // start would then give a meaningless wait.
    if (!pendingSince_ || sinceLast > 10 || sinceLast < 0)
        pendingSince_ = utcSeconds;
    // Tested before the window and the limit, so neither can override a transmission. The wait
    // keeps growing meanwhile and may already be over the limit at the first ask afterwards.
    if (state && state->Transmitting)
        return GateAnswer::Wait;
    if (window && InWindow(*window, period, utcSeconds)) {
        pendingSince_.reset();
        return GateAnswer::Move;
    }
    // Modes without a gap (FT8, FT4) have only this way to move.
    const double statePeriod = state ? state->PeriodSeconds : period;
    // The limit follows the mode's own period even when the window is the configured one: FT8 with
    // 2 pending periods waits 30 s.
    const double limit = settings_.PendingPeriods * statePeriod;
    const double waited = utcSeconds - *pendingSince_;
    if (waited >= limit) {
        notice_ = "the move has waited " + Seconds(std::round(waited * 10) / 10) + " (" + Seconds(limit)
                  + " limit) for quiet seconds: moving anyway";
        pendingSince_.reset();
        return GateAnswer::MoveAnyway;
    }
    return GateAnswer::Wait;
}
