/*
 * Decides, without any I/O, which command a rotator gets next to keep it on the Moon. Connected()
 * asks for the limits, their reply leads to a position query, and the answer to that makes the
 * tracker ready. From then on Tick() commands moves and Poll() reads the position; the caller
 * sends each command and hands its answer to Reply(), which may return a follow-up. `awaiting_`
 * holds the command in flight, and while it is set Tick() and Poll() return nothing. Messages
 * queue up as events until TakeEvents() collects them.
 */
#include "tracking/core/Tracker.h"

#include "ephemeris/Sky.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The difference a - b folded into (-180, 180].
double AzimuthDifference(double a, double b)
{
    // fmod keeps the sign, so d lies between -360 and 360 and one turn is enough to fold it: 350 -
    // 10 gives 340, then -20; 10 - 190 gives -180, then 180.
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

std::string Position(const AzEl& p)
{
    return "az " + FormatDegrees(p.Azimuth) + " el " + FormatDegrees(p.Elevation);
}

// A limit as read, in the fewest digits that give it back ("1e+70", "inf").
std::string LimitText(double value)
{
    std::array<char, 64> text{};
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} ? std::string(text.data(), end) : std::string("?");
}

// "RPRT -1: invalid parameter"
std::string StatusText(const RotatorReply& reply)
{
    return "RPRT " + std::to_string(reply.Code) + ": " + StatusMeaning(reply.Code);
}

bool Finite(const AzEl& p)
{
    return std::isfinite(p.Azimuth) && std::isfinite(p.Elevation);
}

} // namespace

std::string FormatDegrees(double degrees)
{
    // Room for any finite double with one decimal (the largest has 309 digits).
    std::array<char, 320> text{};
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), degrees, std::chars_format::fixed, 1);
    if (error != std::errc{})
        return "?";
    std::string result(text.data(), end);
    // A value such as -0.04 rounds to "-0.0"; the sign is dropped.
    return result == "-0.0" ? "0.0" : result;
}

// Returns the first problem found, azimuth before elevation, or nothing. Limits that pass have
// finite ends and, on an axis that moves, Min below Max; ChooseAzimuth() and the std::clamp in
// Fit() rely on this.
std::optional<std::string> LimitsProblem(const RotatorLimits& limits)
{
    struct Axis {
        const char* Name;
        double Min;
        double Max;
        bool Moves;
    };
    const Axis axes[] = {{"azimuth", limits.MinAzimuth, limits.MaxAzimuth, true},
                         {"elevation", limits.MinElevation, limits.MaxElevation, !limits.AzimuthOnly}};
    for (const Axis& axis : axes) {
        const std::string range = std::string(axis.Name) + " " + LimitText(axis.Min) + " to " + LimitText(axis.Max);
        if (!std::isfinite(axis.Min) || !std::isfinite(axis.Max))
            return range + " is not finite";
        if (std::abs(axis.Min) > MaxLimitDeg || std::abs(axis.Max) > MaxLimitDeg)
            return range + " lies beyond ±" + LimitText(MaxLimitDeg) + "°";
        // An azimuth-only rotator may report elevation 0 to 0, because Fit() does not use that
        // range; its ends must still be finite and within the bound.
        if (axis.Moves && !(axis.Min < axis.Max))
            return range + " leaves no travel";
    }
    return std::nullopt;
}

std::optional<AzEl> ReadParkPosition(std::string_view text)
{
    const std::size_t comma = text.find(',');
    // Exactly one comma is accepted: "180, 45" gives azimuth 180 and elevation 45, while "180,5,
    // 45" is refused rather than guessed at.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return std::nullopt;
    // The protocol's numbers: blanks around them allowed, '.' as the point.
    const std::optional<double> azimuth = ParseProtocolNumber(text.substr(0, comma));
    const std::optional<double> elevation = ParseProtocolNumber(text.substr(comma + 1));
    if (!azimuth || !elevation)
        return std::nullopt;
    return AzEl{*azimuth, *elevation};
}

bool ParkPositionInRange(const AzEl& park)
{
    // Azimuth may lie one full turn outside 0 to 360 on either side. The rotator's own limits are
    // not known here; Fit() applies them later. A NaN fails the comparisons and is refused.
    return park.Azimuth >= -360 && park.Azimuth <= 720 && park.Elevation >= -90 && park.Elevation <= 180;
}

// Picks, from the azimuths a whole number of turns apart, the one within the travel that is
// nearest to the reference (NearestTo) or to the middle of the travel (Unwound). For azimuth 10
// and travel -180 to 540, a reference of 350 gives 370, while Unwound aims at 180 and gives 10.
double ChooseAzimuth(double azimuth, const RotatorLimits& limits, WrapRule rule, double reference)
{
    double base = std::fmod(azimuth, 360.0);
    if (base < 0)
        base += 360;
    const double target = rule == WrapRule::Unwound ? (limits.MinAzimuth + limits.MaxAzimuth) / 2 : reference;

    // The fewest and the most turns that keep base within the travel. With base 300 and travel 0
    // to 180 they come out as 0 and -1, so none fits; the ends are 60 and 120 degrees away, and 0
    // is returned.
    const double first = std::ceil((limits.MinAzimuth - base) / 360.0);
    const double last = std::floor((limits.MaxAzimuth - base) / 360.0);
    if (first > last) {
        // No equivalent within the travel: the nearer end.
        const double toMin = std::abs(AzimuthDifference(base, limits.MinAzimuth));
        const double toMax = std::abs(AzimuthDifference(base, limits.MaxAzimuth));
        return toMin <= toMax ? limits.MinAzimuth : limits.MaxAzimuth;
    }
    // The nearest whole turn to the target, kept within the travel; on a tie
    // the lower one. Computed, not searched: the limits come from outside.
    const double k = std::clamp(std::ceil((target - base) / 360.0 - 0.5), first, last);
    return base + k * 360;
}

double PointingDistance(const AzEl& a, const AzEl& b, bool azimuthOnly)
{
    // Elevation is left out because Fit() commands 0 for such a rotator, whatever elevation it
    // reports.
    if (azimuthOnly)
        return std::abs(AzimuthDifference(a.Azimuth, b.Azimuth));
    return AngularSeparation(a.Azimuth, a.Elevation, b.Azimuth, b.Elevation);
}

Tracker::Tracker(TrackerSettings settings) : settings_(settings) {}

// Clears all that was learned from the previous connection. A held direction and the queued events
// survive, so a manual hold goes on after a reconnect. The caller must send the returned command
// and pass its answer to Reply().
RotatorCommand Tracker::Connected()
{
    limits_.reset();
    reported_.reset();
    commanded_.reset();
    ready_ = false;
    arrived_ = true;
    notFollowingReported_ = false;
    moveLinePending_ = false;
    limitsUnusable_ = false;
    positionErrorReported_ = false;
    positionRead_.reset();
    awaiting_ = CommandKind::DumpState;
    return {CommandKind::DumpState, {}};
}

// The limits and the last positions stay readable until the next Connected(); only the exchange in
// flight and the pending move message are dropped.
void Tracker::Disconnected()
{
    awaiting_.reset();
    ready_ = false;
    moveLinePending_ = false;
}

bool Tracker::Idle() const
{
    return ready_ && !awaiting_;
}

// Each event is a snapshot of the state at this moment, so `lastMoon_`, `commanded_` and
// `reported_` must be updated before the call if the event is to show their new values. Without a
// command so far, Commanded is 0, 0.
void Tracker::Emit(TrackerEventKind kind, std::string message)
{
    TrackerEvent event;
    event.Kind = kind;
    event.Message = std::move(message);
    event.Moon = lastMoon_;
    event.Commanded = commanded_.value_or(AzEl{});
    event.Reported = reported_;
    events_.push_back(std::move(event));
}

std::vector<TrackerEvent> Tracker::TakeEvents()
{
    std::vector<TrackerEvent> events;
    events.swap(events_);
    return events;
}

// Needs `limits_` to be set. Tick() has this from Idle(), since the tracker becomes ready only
// after the limits were answered; ExitCommands() checks it itself.
AzEl Tracker::Fit(const AzEl& direction, WrapRule rule, double reference) const
{
    const RotatorLimits& limits = *limits_;
    AzEl fitted;
    fitted.Azimuth = ChooseAzimuth(direction.Azimuth, limits, rule, reference);
    fitted.Elevation = limits.AzimuthOnly ? 0.0
                                          : std::clamp(direction.Elevation, limits.MinElevation, limits.MaxElevation);
    return fitted;
}

std::optional<RotatorCommand> Tracker::Move(const AzEl& target, double nowSeconds, const AzEl& moon)
{
    // Recorded when the move is handed out, not when it is accepted. Tick() measures the next move
    // from here, so a refused target is not sent again at every tick.
    commanded_ = target;
    // The settle time runs from the first move the rotator has not yet
    // caught up with, so a stuck rotator is reported once, not at every step.
    if (arrived_) {
        moveTime_ = nowSeconds;
        notFollowingReported_ = false;
    }
    lastMoon_ = moon;
    arrived_ = false;
    moveLinePending_ = true;
    awaiting_ = CommandKind::SetPosition;
    return RotatorCommand{CommandKind::SetPosition, target};
}

// Speaks only when the state changes. While `holding_` is unset, a low Moon is announced but a
// high one is not, as there is nothing to resume.
void Tracker::ReportHolding(bool below)
{
    if (below && holding_ != true) {
        Emit(TrackerEventKind::Holding,
             "Moon below " + FormatDegrees(settings_.MinElevationDeg) + "° elevation: " +
                 (settings_.Park ? "parking at " + Position(*settings_.Park) : std::string("holding")));
    } else if (!below && holding_ == true) {
        Emit(TrackerEventKind::Resumed,
             "Moon above " + FormatDegrees(settings_.MinElevationDeg) + "° elevation: tracking resumes");
    }
    holding_ = below;
}

// Where the rules point the rotator for this Moon: the Moon itself, the park
// position, or (holding with the Moon down) the present direction unwound;
// nothing while holding. `unwind` tells that the cable wrap is taken back.
std::optional<AzEl> Tracker::TargetFor(const AzEl& moon, const std::optional<AzEl>& present, bool& unwind) const
{
    const double reference = present ? present->Azimuth : 0.0;
    const bool belowHorizon = moon.Elevation < 0;
    unwind = false;
    // The minimum elevation and the horizon are separate thresholds. With a minimum of 5, a Moon
    // at 3 parks the rotator by the nearest turn or leaves it holding, and at -1 the cable wrap is
    // taken back as well. With a minimum of -2, a Moon at -1 is still followed.
    if (!(moon.Elevation < settings_.MinElevationDeg))
        return Fit(moon, WrapRule::NearestTo, reference);
    if (settings_.Park) {
        unwind = belowHorizon;
        return Fit(*settings_.Park, belowHorizon ? WrapRule::Unwound : WrapRule::NearestTo, reference);
    }
    if (belowHorizon && present) {
        // Holding with the Moon down: the time to take back a cable wrap,
        // pointing the same way.
        unwind = true;
        return Fit(*present, WrapRule::Unwound, reference);
    }
    return std::nullopt;
}

// Returns a move when the target is further away than the deadband or a wrap is to be undone;
// otherwise a position query while a move is under way, or nothing.
std::optional<RotatorCommand> Tracker::Tick(double nowSeconds, const AzEl& moon)
{
    // Limits that cannot be used give no position to command.
    if (!Idle() || limitsUnusable_ || !Finite(moon))
        return std::nullopt;
    lastMoon_ = moon;

    // Where the rotator is or is heading: the last command, else what it said.
    const std::optional<AzEl> present = commanded_ ? commanded_ : reported_;
    bool unwind = false;
    std::optional<AzEl> target;
    if (held_) {
        // A held direction is never unwound, and the Moon's elevation is not reported on
        // meanwhile.
        target = Fit(*held_, WrapRule::NearestTo, present ? present->Azimuth : 0.0);
    } else {
        ReportHolding(moon.Elevation < settings_.MinElevationDeg);
        target = TargetFor(moon, present, unwind);
    }
    if (target && Finite(*target)) {
        const AzEl from = present.value_or(*target);
        // With neither a command nor a reported position there is nothing to measure from, so the
        // move is always made.
        const bool needed = !present || PointingDistance(*target, from, limits_->AzimuthOnly) > settings_.DeadbandDeg;
        // Compares the raw azimuths, not the folded difference: 370 and 10 point the same way, so
        // the deadband alone would never take the wrap back, but here they differ by 360.
        const bool rewrap = unwind && present && std::abs(target->Azimuth - present->Azimuth) > 180;
        // The gate is asked last, only when a move is wanted. If it refuses, `commanded_` stays as
        // it was and a later tick can try again.
        if ((needed || rewrap) && (!gate_ || gate_(nowSeconds))) {
            if (rewrap)
                Emit(TrackerEventKind::Unwinding, "Moon below the horizon: unwinding from az " +
                                                      FormatDegrees(present->Azimuth) + " to az " +
                                                      FormatDegrees(target->Azimuth));
            return Move(*target, nowSeconds, moon);
        }
    }

    // No move: watch a rotator that has not yet arrived.
    CheckArrival(nowSeconds);
    // The check above used the last position read; while it does not show arrival, a fresh one is
    // requested.
    if (!arrived_) {
        awaiting_ = CommandKind::GetPosition;
        return RotatorCommand{CommandKind::GetPosition, {}};
    }
    return std::nullopt;
}

// Sends nothing itself: the next Tick() that finds the tracker idle fits the target to the limits
// and moves there.
void Tracker::Hold(const AzEl& target)
{
    held_ = target;
    Emit(TrackerEventKind::Manual, "going to " + Position(target) + " and holding there; the Moon is not followed");
}

void Tracker::Follow()
{
    if (!held_)
        return;
    held_.reset();
    // Said again where the Moon stands against the minimum elevation.
    holding_.reset();
    Emit(TrackerEventKind::Manual, "following the Moon again");
}

std::optional<double> Tracker::NextPollSeconds() const
{
    if (!ready_)
        return std::nullopt;
    // Counted from the last answer to a position query, even a failed one, so reads made after a
    // move or by Tick() also push the next poll back.
    return positionRead_.value_or(0) + settings_.PollSeconds;
}

std::optional<RotatorCommand> Tracker::Poll(double nowSeconds)
{
    const std::optional<double> due = NextPollSeconds();
    if (!Idle() || !due || nowSeconds < *due)
        return std::nullopt;
    awaiting_ = CommandKind::GetPosition;
    return RotatorCommand{CommandKind::GetPosition, {}};
}

// Arrived means within twice the deadband: with a deadband of 0.5 degrees, a rotator 0.9 away has
// arrived. Beyond that it is reported once as not following when the settle time has passed, and
// its later arrival is then announced; an arrival in time makes no event.
void Tracker::CheckArrival(double nowSeconds)
{
    if (arrived_ || !commanded_ || !reported_)
        return;
    const double away = PointingDistance(*reported_, *commanded_, limits_ && limits_->AzimuthOnly);
    if (away <= 2 * settings_.DeadbandDeg) {
        arrived_ = true;
        if (notFollowingReported_)
            Emit(TrackerEventKind::Following, "the rotator has arrived at " + Position(*commanded_));
        notFollowingReported_ = false;
    } else if (!notFollowingReported_ && nowSeconds - moveTime_ >= settings_.SettleSeconds) {
        notFollowingReported_ = true;
        Emit(TrackerEventKind::NotFollowing,
             "the rotator does not follow: commanded " + Position(*commanded_) + ", it reports " +
                 Position(*reported_) + " after " + FormatDegrees(nowSeconds - moveTime_) + " s");
    }
}

std::optional<RotatorCommand> Tracker::Reply(const RotatorReply& reply, double nowSeconds)
{
    // A reply that nobody waits for is ignored.
    if (!awaiting_)
        return std::nullopt;
    const CommandKind command = *awaiting_;
    // Cleared before the handlers run, because they set it anew for their follow-up command;
    // clearing it afterwards would lose that.
    awaiting_.reset();

    if (reply.Kind == ReplyKind::Garbage) {
        // Garbage gets no follow-up command. During the connect exchange it leaves `ready_` false,
        // so Tick() and Poll() return nothing until Connected() starts over.
        moveLinePending_ = false;
        Emit(TrackerEventKind::ProtocolError,
             "unexpected reply \"" + reply.Text + "\" to \"" + CommandText({command, commanded_.value_or(AzEl{})}) +
                 "\"");
        return std::nullopt;
    }
    switch (command) {
    case CommandKind::DumpState: return ReplyToDumpState(reply);
    case CommandKind::GetPosition: return ReplyToPosition(reply, nowSeconds);
    case CommandKind::SetPosition: return ReplyToMove(reply);
    case CommandKind::Stop: ReplyToStop(reply); return std::nullopt;
    }
    return std::nullopt;
}

std::optional<RotatorCommand> Tracker::ReplyToDumpState(const RotatorReply& reply)
{
    if (reply.Kind == ReplyKind::Limits) {
        limits_ = reply.Limits;
        if (const std::optional<std::string> problem = LimitsProblem(*limits_)) {
            limitsUnusable_ = true;
            Emit(TrackerEventKind::UnusableLimits,
                 "the rotator's limits cannot be used: " + *problem + "; no move until a reconnect reads usable ones");
        } else {
            Emit(TrackerEventKind::Limits,
                 "rotator limits: azimuth " + FormatDegrees(limits_->MinAzimuth) + " to "
                     + FormatDegrees(limits_->MaxAzimuth)
                     + (limits_->AzimuthOnly ? std::string(", azimuth only")
                                             : ", elevation " + FormatDegrees(limits_->MinElevation) + " to "
                                                   + FormatDegrees(limits_->MaxElevation)));
        }
    } else {
        // The assumed limits count as usable, so tracking goes on after this error.
        limits_ = RotatorLimits{};
        Emit(TrackerEventKind::RotatorError, "cannot read the rotator's limits (" + StatusText(reply)
                                                 + "); assuming azimuth 0 to 360, elevation 0 to 90");
    }
    // The position is read even when the limits are unusable: the answer makes the tracker ready,
    // so Poll() keeps working while Tick() commands nothing.
    awaiting_ = CommandKind::GetPosition;
    return RotatorCommand{CommandKind::GetPosition, {}};
}

std::optional<RotatorCommand> Tracker::ReplyToPosition(const RotatorReply& reply, double nowSeconds)
{
    // Any answer to the position query, an error included, completes the connect exchange.
    ready_ = true;
    positionRead_ = nowSeconds;
    if (reply.Kind == ReplyKind::Position) {
        reported_ = reply.Position;
        positionErrorReported_ = false;
    } else if (reply.Code != 0) {
        // A rotator that cannot tell its position cannot be watched: the
        // move is not followed up, and the error is told once until a
        // position is read again, not at every poll.
        reported_.reset();
        arrived_ = true;
        // A pending move brings the error up again even if it was told before, so each such move
        // shows that its result could not be read.
        if (!positionErrorReported_ || moveLinePending_)
            Emit(TrackerEventKind::RotatorError, "cannot read the rotator's position (" + StatusText(reply) + ")");
        positionErrorReported_ = true;
    }
    // Told only now, so that the event carries the position read after the move, and before
    // CheckArrival(), so that the move is listed ahead of what came of it.
    if (moveLinePending_) {
        moveLinePending_ = false;
        Emit(TrackerEventKind::Moved, "move to " + Position(commanded_.value_or(AzEl{})));
    }
    CheckArrival(nowSeconds);
    return std::nullopt;
}

std::optional<RotatorCommand> Tracker::ReplyToMove(const RotatorReply& reply)
{
    if (reply.Kind == ReplyKind::Status && reply.Code < 0) {
        // A refused move is not watched; it is tried again only once the
        // Moon has moved on by the deadband.
        moveLinePending_ = false;
        arrived_ = true;
        Emit(TrackerEventKind::RotatorError, "the rotator refused the move to " + Position(commanded_.value_or(AzEl{}))
                                                 + " (" + StatusText(reply) + ")");
    }
    // Asked after a refusal too. As this query is in flight at once, no tick can come between a
    // move and the reading that follows it.
    awaiting_ = CommandKind::GetPosition;
    return RotatorCommand{CommandKind::GetPosition, {}};
}

// A refusal is only reported; there is no retry and no follow-up query.
void Tracker::ReplyToStop(const RotatorReply& reply)
{
    if (reply.Kind == ReplyKind::Status && reply.Code < 0)
        Emit(TrackerEventKind::RotatorError, "the rotator refused to stop (" + StatusText(reply) + ")");
}

// Changes no state and does not set `awaiting_`, so the answers to these commands are not expected
// through Reply(). The stop goes first; parking follows only if asked for, configured and possible
// within usable limits.
std::vector<RotatorCommand> Tracker::ExitCommands(bool park) const
{
    std::vector<RotatorCommand> commands{{CommandKind::Stop, {}}};
    if (park && settings_.Park && limits_ && !limitsUnusable_) {
        // Unlike in Tick(), the reported position comes first: after the stop the rotator may be
        // short of its last command, and the park azimuth should be the turn nearest to where it
        // really is.
        const std::optional<AzEl> present = reported_ ? reported_ : commanded_;
        commands.push_back({CommandKind::SetPosition,
                            Fit(*settings_.Park, WrapRule::NearestTo, present ? present->Azimuth : 0.0)});
    }
    return commands;
}
