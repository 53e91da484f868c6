/*
 * Plays the rotator's side of the conversation by hand: the tests pass replies, times and Moon
 * positions into a Tracker and check the command it returns and the events it queues. A
 * conversation starts with Connected, a limits reply and a position reply; only then can a Tick
 * command a move, and a move is followed by a status reply and a position read-back. Times are
 * plain seconds given by the test, so hours pass without waiting. Azimuth choice, park position
 * parsing and the conversion from wall clock to Moon position are checked directly, without that
 * conversation.
 */
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tracking/core/MoonSource.h"
#include "tracking/core/Tracker.h"

namespace {

// Absorbs rounding from adding or taking off whole turns, and is far below the 0.1 degree steps
// used in the cases.
constexpr double Tolerance = 1e-9;

// The defaults give an ordinary elevation travel of 0 to 90, so most cases need name only the
// azimuth ends. The ends are passed on unchecked, which lets the tests build reversed, empty or
// infinite travels.
RotatorLimits Range(double minAz, double maxAz, double minEl = 0, double maxEl = 90, bool azimuthOnly = false)
{
    return {minAz, maxAz, minEl, maxEl, azimuthOnly};
}

// Only the field that belongs to the reply's kind is filled in; the others keep their defaults.
// The same holds for the two builders below.
RotatorReply LimitsReply(const RotatorLimits& limits)
{
    RotatorReply reply;
    reply.Kind = ReplyKind::Limits;
    reply.Limits = limits;
    return reply;
}

RotatorReply PositionReply(AzEl position)
{
    RotatorReply reply;
    reply.Kind = ReplyKind::Position;
    reply.Position = position;
    return reply;
}

// Code 0 acknowledges a command; a negative code is an error, the number that follows RPRT in the
// messages.
RotatorReply StatusReply(int code)
{
    RotatorReply reply;
    reply.Kind = ReplyKind::Status;
    reply.Code = code;
    return reply;
}

// A tracker that has connected, read the limits and the rotator's position.
Tracker Ready(TrackerSettings settings, const RotatorLimits& limits, AzEl reported)
{
    // The whole handshake happens at time 0, so poll times in the tests count from there. The
    // checks are EXPECT and not ASSERT because a fatal assertion can only be used in a function
    // returning void.
    Tracker tracker(settings);
    EXPECT_EQ(tracker.Connected().Kind, CommandKind::DumpState);
    std::optional<RotatorCommand> next = tracker.Reply(LimitsReply(limits), 0);
    EXPECT_TRUE(next && next->Kind == CommandKind::GetPosition);
    // The position reply ends the handshake: no further command follows and the tracker is idle,
    // ready for a tick.
    EXPECT_FALSE(tracker.Reply(PositionReply(reported), 0));
    EXPECT_TRUE(tracker.Idle());
    // Drops the events of the handshake, so that a test can count just those it causes itself.
    tracker.TakeEvents();
    return tracker;
}

// Ignores order and number, for tests where other events may stand in the same list.
bool HasEvent(const std::vector<TrackerEvent>& events, TrackerEventKind kind)
{
    for (const TrackerEvent& event : events)
        if (event.Kind == kind)
            return true;
    return false;
}

// An empty expectation means "no move", not "no command": a position read passes as well. Tests
// that need complete silence check the result of Tick themselves.
void ExpectMove(const std::optional<RotatorCommand>& command, std::optional<AzEl> expected)
{
    if (!expected) {
        EXPECT_FALSE(command && command->Kind == CommandKind::SetPosition)
            << "unexpected " << (command ? CommandText(*command) : "");
        return;
    }
    // A fatal failure leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(command && command->Kind == CommandKind::SetPosition) << "no move";
    EXPECT_NEAR(command->Target.Azimuth, expected->Azimuth, Tolerance);
    EXPECT_NEAR(command->Target.Elevation, expected->Elevation, Tolerance);
}

struct FirstMoveCase {
    const char* name;
    RotatorLimits limits;
    TrackerSettings settings;
    AzEl reported;              // where the rotator says it is at connect
    AzEl moon;
    std::optional<AzEl> move;   // the command of the first tick, or no move
};

// One tick after connecting: what the rules command for the Moon.
TEST(TrackerTest, FirstMoveFollowsTheRules)
{
    // Default settings. The cases bracket the default deadband: 0.3 degrees off holds, 0.8 degrees
    // off moves.
    const TrackerSettings plain;
    TrackerSettings minFive;
    minFive.MinElevationDeg = 5;
    TrackerSettings parked;
    parked.Park = AzEl{180, 0};
    TrackerSettings minTen;
    minTen.MinElevationDeg = 10;

    // With travel -180..450 most azimuths can be reached in two ways. From 400 a Moon at 45 is 5
    // away as 405 but 355 away as 45, so 405 wins. Below the horizon the middle of the travel,
    // 135, decides instead: a rotator at 420 goes to 60, which is 75 from the middle rather than
    // 285, and keeps its elevation of 10. With travel 0..180 a Moon at 200 is 20 past one end and
    // 160 from the other, so 180 is chosen.
    const FirstMoveCase cases[] = {
        {"within the deadband", Range(0, 360), plain, {100, 30}, {100.3, 30.2}, std::nullopt},
        {"beyond the deadband", Range(0, 360), plain, {100, 30}, {100.8, 30}, AzEl{100.8, 30}},
        {"wide travel: the equivalent near the present 400", Range(-180, 450), plain, {400, 20}, {45, 20},
         AzEl{405, 20}},
        {"wide travel: the equivalent near the present -170", Range(-180, 450), plain, {-170, 20}, {185, 20},
         AzEl{-175, 20}},
        {"wide travel: the plain azimuth near the present 60", Range(-180, 450), plain, {60, 20}, {45, 20},
         AzEl{45, 20}},
        {"one turn: across north the long way", Range(0, 360), plain, {350, 20}, {10, 20}, AzEl{10, 20}},
        {"450 degrees: across north by the overlap", Range(0, 450), plain, {350, 20}, {10, 20}, AzEl{370, 20}},
        {"elevation above the travel is clamped", Range(0, 360, 0, 80), plain, {100, 70}, {100, 85},
         AzEl{100, 80}},
        {"elevation below the travel is clamped", Range(0, 360, 10, 90), plain, {100, 40}, {100, 5},
         AzEl{100, 10}},
        {"azimuth-only rotator commands elevation 0", Range(0, 360, 0, 90, true), plain, {100, 0}, {120, 40},
         AzEl{120, 0}},
        {"azimuth-only rotator: elevation is no reason to move", Range(0, 360, 0, 90, true), plain, {120, 0},
         {120.2, 45}, std::nullopt},
        {"below the minimum elevation it holds", Range(0, 360), minFive, {90, 10}, {100, 3}, std::nullopt},
        {"below the horizon it parks, unwound", Range(-180, 450), parked, {100, 30}, {100, -10}, AzEl{180, 0}},
        {"below the horizon a wound cable is taken back", Range(-180, 450), plain, {420, 10}, {60, -5},
         AzEl{60, 10}},
        {"below the horizon an unwound rotator holds", Range(-180, 450), plain, {60, 10}, {70, -5}, std::nullopt},
        {"above the horizon, below the minimum: no unwinding", Range(-180, 450), minTen, {420, 10}, {60, 5},
         std::nullopt},
        {"narrow travel: the nearer end", Range(0, 180), plain, {170, 20}, {200, 20}, AzEl{180, 20}},
        {"narrow travel: the nearer end across north", Range(0, 180), plain, {10, 20}, {340, 20}, AzEl{0, 20}},
    };
    for (const FirstMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tracker for each case, because a commanded move leaves a reply outstanding and a
        // new position to measure from.
        Tracker tracker = Ready(c.settings, c.limits, c.reported);
        ExpectMove(tracker.Tick(10, c.moon), c.move);
    }
}

struct WrapCase {
    const char* name;
    RotatorLimits limits;
    double azimuth;
    WrapRule rule;
    // Matters to NearestTo only. The Unwound cases pass references that would favour the other
    // equivalent: 300 seen from 0 would give -60, and 330 seen from 400 would give 330.
    double reference;
    double expected;
};

TEST(TrackerTest, ChooseAzimuthPicksTheEquivalentByRule)
{
    // The candidates are the azimuth plus or minus whole turns that lie inside the travel, ends
    // included. Over -180..450 the middle is 135: 300 is 165 from it and -60 is 195, so unwound
    // gives 300; for 330 the distances are 195 and 165, so -30 wins. An input beyond a turn is
    // reduced too: 725 becomes 5. On 0..360 north can be either end, and the reference settles
    // which.
    const WrapCase cases[] = {
        {"nearest to 300 over -180..450", Range(-180, 450), -60, WrapRule::NearestTo, 300, 300},
        {"nearest to -100 over -180..450", Range(-180, 450), 300, WrapRule::NearestTo, -100, -60},
        {"unwound: 300 lies nearer the middle 135 than -60", Range(-180, 450), 300, WrapRule::Unwound, 0, 300},
        {"unwound: -30 lies nearer the middle than 330", Range(-180, 450), 330, WrapRule::Unwound, 400, -30},
        {"azimuth given beyond a turn", Range(0, 360), 725, WrapRule::NearestTo, 0, 5},
        {"north on one turn stays 0 near 0", Range(0, 360), 0, WrapRule::NearestTo, 10, 0},
        {"north on one turn is 360 near 350", Range(0, 360), 0, WrapRule::NearestTo, 350, 360},
        {"south-centred travel -180..180", Range(-180, 180), 270, WrapRule::NearestTo, 0, -90},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ChooseAzimuth(c.azimuth, c.limits, c.rule, c.reference), c.expected, Tolerance);
    }
}

// A pass across north on a wide rotator goes on past 360 instead of turning
// back through a full circle, step after step.
TEST(TrackerTest, PassAcrossNorthNeverUnwindsWhileTheMoonIsUp)
{
    Tracker tracker = Ready({}, Range(-180, 450), {340, 30});
    double previous = 340;
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE(step);
        // The Moon's azimuth wraps at north: 358 at step 4 is followed by 2 at step 5. The command
        // must go from 358 to 362 there, not back to 2.
        const double moonAz = std::fmod(342.0 + 4 * step, 360.0);
        std::optional<RotatorCommand> command = tracker.Tick(step * 2.0, {moonAz, 30});
        ASSERT_TRUE(command && command->Kind == CommandKind::SetPosition);
        // The first step is 2 degrees, from the reported 340 to 342; the later ones follow the
        // Moon's 4 degrees. A turn back would show up here as -356.
        EXPECT_NEAR(command->Target.Azimuth - previous, step == 0 ? 2.0 : 4.0, 1e-6);
        previous = command->Target.Azimuth;
        // The status reply is answered with a position read, and the reply to that completes the
        // exchange. Both must be given before the next tick, since no new command is sent while a
        // reply is awaited.
        ASSERT_TRUE(tracker.Reply(StatusReply(0), step * 2.0));
        tracker.Reply(PositionReply(command->Target), step * 2.0);
    }
    // 342 plus 11 steps of 4 degrees: the Moon stands at 26, the rotator one turn further on.
    EXPECT_NEAR(previous, 386, 1e-6);
}

// The deadband is measured from the last command, not from the last tick:
// a slow drift accumulates until it exceeds the deadband.
TEST(TrackerTest, SlowDriftMovesOnceTheDeadbandIsExceeded)
{
    Tracker tracker = Ready({}, Range(0, 360), {100, 30});
    // Successive values differ by just 0.2, which alone would not cause a move. Nothing has been
    // commanded yet, so the drift is measured from the position read at connect, 100, and the
    // third value is 0.6 away.
    const double drift[] = {100.2, 100.4, 100.6};
    const bool moves[] = {false, false, true};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(drift[i]);
        std::optional<RotatorCommand> command = tracker.Tick(2.0 * static_cast<double>(i), {drift[i], 30});
        EXPECT_EQ(command && command->Kind == CommandKind::SetPosition, moves[i]);
    }
}

TEST(TrackerTest, MoonsetHoldsAndMoonriseResumes)
{
    TrackerSettings settings;
    settings.MinElevationDeg = 2;
    Tracker tracker = Ready(settings, Range(0, 360), {250, 3});

    // Setting: still above the minimum, then below it.
    ExpectMove(tracker.Tick(0, {250.1, 2.8}), std::nullopt);
    // The azimuth is now a full degree off, beyond the deadband, so it is the elevation of 1.5
    // against the minimum of 2 that prevents the move.
    ExpectMove(tracker.Tick(2, {251, 1.5}), std::nullopt);
    // Taking the events also empties the list, so each count covers only what happened since the
    // previous call.
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TrackerEventKind::Holding);
    EXPECT_NE(events[0].Message.find("holding"), std::string::npos) << events[0].Message;

    // Hours later the Moon rises in the east: one message and a move there.
    ExpectMove(tracker.Tick(40000, {80, 1}), std::nullopt);
    // Still below the minimum of 2 at elevation 1: the hold was announced once and is not
    // announced again.
    EXPECT_TRUE(tracker.TakeEvents().empty());
    ExpectMove(tracker.Tick(40002, {80.2, 2.1}), AzEl{80.2, 2.1});
    events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TrackerEventKind::Resumed);
}

// A position of the user's own is commanded at the next tick and held while
// the Moon moves on; following again goes back to the Moon.
TEST(TrackerTest, HeldPositionReplacesTheMoonUntilFollowed)
{
    TrackerSettings settings;
    // Set above the elevation of 5 held below, so the test can tell a held position from a Moon
    // position, which would be refused there.
    settings.MinElevationDeg = 10;
    Tracker tracker = Ready(settings, Range(-180, 450), {250, 30});
    ExpectMove(tracker.Tick(0, {251, 30}), AzEl{251, 30});
    tracker.Reply(StatusReply(0), 0);
    tracker.Reply(PositionReply({251, 30}), 0);
    tracker.TakeEvents();

    // Sends nothing by itself; it records the position and queues one event, and the next tick
    // issues the command.
    tracker.Hold({100, 5});
    ASSERT_TRUE(tracker.Held());
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TrackerEventKind::Manual);
    // Below the minimum elevation and far from the Moon, yet commanded; the
    // azimuth is the equivalent nearest to the present one.
    ExpectMove(tracker.Tick(2, {252, 31}), AzEl{100, 5});
    tracker.Reply(StatusReply(0), 2);
    tracker.Reply(PositionReply({100, 5}), 2);
    ExpectMove(tracker.Tick(4, {260, 35}), std::nullopt);
    ExpectMove(tracker.Tick(6, {270, 8}), std::nullopt);
    EXPECT_FALSE(HasEvent(tracker.TakeEvents(), TrackerEventKind::Holding)) << "the minimum plays no part";

    // Queues the same kind of event as Hold. The next tick then starts from 100: the Moon at 271
    // is 171 away, its equivalent -89 is 189 away, so 271 is commanded.
    tracker.Follow();
    EXPECT_FALSE(tracker.Held());
    EXPECT_TRUE(HasEvent(tracker.TakeEvents(), TrackerEventKind::Manual));
    ExpectMove(tracker.Tick(8, {271, 12}), AzEl{271, 12});
}

TEST(TrackerTest, ParkWhileDownAndBackAtMoonrise)
{
    TrackerSettings settings;
    settings.Park = AzEl{0, 90};
    Tracker tracker = Ready(settings, Range(0, 360, 0, 90), {250, 3});
    // Azimuth 0 could also be reached as 360, which is nearer to the present 250. Parking with the
    // Moon down goes by the middle of the travel, 180, from which both are equally far, and 0 is
    // expected.
    ExpectMove(tracker.Tick(0, {251, -0.5}), AzEl{0, 90});
    EXPECT_TRUE(HasEvent(tracker.TakeEvents(), TrackerEventKind::Holding));
    tracker.Reply(StatusReply(0), 0);
    tracker.Reply(PositionReply({0, 90}), 0);
    // Parked: no new command while the Moon stays down.
    ExpectMove(tracker.Tick(2, {252, -1}), std::nullopt);
    // Rising above the horizon ends the parking without any call from outside; the next tick moves
    // to the Moon.
    ExpectMove(tracker.Tick(30000, {70, 0.5}), AzEl{70, 0.5});
}

// The rotator reports the same position after the move: reported once the
// settle time has passed, and again only after it arrives.
TEST(TrackerTest, RotatorThatDoesNotFollowIsReportedOnce)
{
    TrackerSettings settings;
    settings.SettleSeconds = 60;
    Tracker tracker = Ready(settings, Range(0, 360), {0, 0});

    ExpectMove(tracker.Tick(0, {100, 30}), AzEl{100, 30});
    std::optional<RotatorCommand> readBack = tracker.Reply(StatusReply(0), 0.1);
    ASSERT_TRUE(readBack && readBack->Kind == CommandKind::GetPosition);
    // Reading back the old position right after the move is no error yet: the event is Moved, with
    // the commanded and the reported position side by side.
    tracker.Reply(PositionReply({0, 0}), 0.2);
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TrackerEventKind::Moved);
    ASSERT_TRUE(events[0].Reported.has_value());
    EXPECT_NEAR(events[0].Reported->Azimuth, 0, Tolerance);
    EXPECT_NEAR(events[0].Commanded.Azimuth, 100, Tolerance);

    struct Poll {
        double time;
        AzEl reported;
        std::optional<TrackerEventKind> event;
    };
    // The move was commanded at time 0 with 60 seconds to settle. At 30 the unchanged position is
    // still accepted, at 61 it is told, at 63 it is not repeated, and at 65 a position 0.5 from
    // the target counts as arrived.
    const Poll polls[] = {
        {30, {0, 0}, std::nullopt},
        {61, {0, 0}, TrackerEventKind::NotFollowing},
        {63, {0, 0}, std::nullopt},
        {65, {99.5, 30}, TrackerEventKind::Following},
    };
    for (const Poll& poll : polls) {
        SCOPED_TRACE(poll.time);
        // The Moon stays 0.1 from the commanded 100, so the tick has no move to make and reads the
        // position instead.
        std::optional<RotatorCommand> command = tracker.Tick(poll.time, {100.1, 30});
        ASSERT_TRUE(command && command->Kind == CommandKind::GetPosition);
        tracker.Reply(PositionReply(poll.reported), poll.time);
        events = tracker.TakeEvents();
        if (poll.event) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].Kind, *poll.event);
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
    // Arrived: no more polling.
    EXPECT_FALSE(tracker.Tick(67, {100.1, 30}));
}

TEST(TrackerTest, RotatorThatArrivesInTimeIsNotReported)
{
    Tracker tracker = Ready({}, Range(0, 360), {0, 0});
    tracker.Tick(0, {100, 30});
    tracker.Reply(StatusReply(0), 0);
    // Barely under way at the first read-back, so the tick at 30 reads again and finds it near the
    // target.
    tracker.Reply(PositionReply({1.8, 1.8}), 0);
    tracker.Tick(30, {100, 30});
    tracker.Reply(PositionReply({99.2, 30}), 30); // 0.8 away: within twice the deadband
    tracker.TakeEvents();
    // Having arrived, the rotator is no longer watched: the tick neither moves nor reads.
    EXPECT_FALSE(tracker.Tick(90, {100, 30}));
    EXPECT_FALSE(HasEvent(tracker.TakeEvents(), TrackerEventKind::NotFollowing));
}

// After a reconnect nothing moves until the limits and the position are read
// again; a Moon within the deadband of the read-back position is no reason
// to command the move once more.
TEST(TrackerTest, ReconnectReadsBeforeMovingAgain)
{
    Tracker tracker = Ready({}, Range(0, 360), {0, 0});
    ExpectMove(tracker.Tick(0, {100, 30}), AzEl{100, 30});
    // Also ends the wait for the lost reply, which would otherwise block further commands.
    tracker.Disconnected(); // the reply to the move never came

    RotatorCommand first = tracker.Connected();
    EXPECT_EQ(first.Kind, CommandKind::DumpState);
    // Connected but without limits, a tick sends nothing. The same goes below, with the limits
    // read and the position still outstanding.
    EXPECT_FALSE(tracker.Tick(2, {100, 30}));
    std::optional<RotatorCommand> next = tracker.Reply(LimitsReply(Range(0, 360)), 2);
    ASSERT_TRUE(next && next->Kind == CommandKind::GetPosition);
    EXPECT_FALSE(tracker.Tick(2, {100, 30}));
    // The position read back replaces the unconfirmed command as the point to measure from: the
    // Moon at 100.2 is 0.1 away and holds, at 101 it is 0.9 away and moves.
    tracker.Reply(PositionReply({100.1, 30.1}), 2);
    EXPECT_FALSE(tracker.Tick(4, {100.2, 30}));
    ExpectMove(tracker.Tick(6, {101, 30}), AzEl{101, 30});
}

TEST(TrackerTest, RefusedMoveIsReportedWithItsMeaningAndNotRepeated)
{
    Tracker tracker = Ready({}, Range(0, 360), {100, 30});
    ExpectMove(tracker.Tick(0, {110, 30}), AzEl{110, 30});
    // A refusal is followed by a position read just as an acceptance is, so the exchange ends the
    // same way. Only the error is queued, with no Moved event.
    std::optional<RotatorCommand> next = tracker.Reply(StatusReply(-1), 0);
    ASSERT_TRUE(next && next->Kind == CommandKind::GetPosition);
    tracker.Reply(PositionReply({100, 30}), 0);
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TrackerEventKind::RotatorError);
    EXPECT_NE(events[0].Message.find("RPRT -1: invalid parameter"), std::string::npos) << events[0].Message;
    // Neither retried nor watched until the Moon has moved on.
    EXPECT_FALSE(tracker.Tick(2, {110.2, 30}));
    // The deadband is measured from the refused target, 110, although the rotator still stands at
    // 100. That is why 110.2 sent nothing and 111, a degree further on, is tried.
    ExpectMove(tracker.Tick(200, {111, 30}), AzEl{111, 30});
}

TEST(TrackerTest, LimitsThatCannotBeReadAreAssumed)
{
    Tracker tracker({});
    tracker.Connected();
    // An error in reply to the limits request does not stop the handshake: it is told in words, a
    // full turn is assumed and the position is read next.
    std::optional<RotatorCommand> next = tracker.Reply(StatusReply(-4), 0);
    ASSERT_TRUE(next && next->Kind == CommandKind::GetPosition);
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].Message.find("function not implemented"), std::string::npos) << events[0].Message;
    ASSERT_TRUE(tracker.Limits().has_value());
    EXPECT_NEAR(tracker.Limits()->MaxAzimuth, 360, Tolerance);
}

// Limits that cannot be used are told in words; nothing moves (nor parks on
// exit) until a reconnect reads usable ones.
TEST(TrackerTest, UnusableLimitsAreToldAndNothingMoves)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        RotatorLimits limits;
        const char* problem;
    };
    // The bound of 10000 is itself allowed; -10000.5 exceeds it. Infinite limits are reported as
    // not finite rather than as too large, and NaN needs that test of its own because comparisons
    // with it are false. Equal ends count as no travel, as reversed ones do.
    const Case cases[] = {
        {"far beyond any travel", Range(1e70, 2e70), "azimuth 1e+70 to 2e+70 lies beyond ±10000°"},
        {"just beyond", Range(-10000.5, 10000), "azimuth -10000.5 to 10000 lies beyond ±10000°"},
        {"no azimuth travel", Range(10, 10), "azimuth 10 to 10 leaves no travel"},
        {"azimuth reversed", Range(360, 0), "azimuth 360 to 0 leaves no travel"},
        {"no elevation travel", Range(0, 360, 10, 10), "elevation 10 to 10 leaves no travel"},
        {"infinite", Range(-inf, 360), "azimuth -inf to 360 is not finite"},
        {"not a number", Range(0, 360, std::nan(""), 90), "elevation nan to 90 is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerSettings settings;
        settings.Park = AzEl{180, 0};
        Tracker tracker(settings);
        tracker.Connected();
        std::optional<RotatorCommand> next = tracker.Reply(LimitsReply(c.limits), 0);
        // The position is still asked for, so the handshake runs to its end even with limits that
        // rule out a move.
        ASSERT_TRUE(next && next->Kind == CommandKind::GetPosition);
        tracker.Reply(PositionReply({5, 5}), 0);
        EXPECT_TRUE(tracker.LimitsUnusable());
        std::vector<TrackerEvent> events = tracker.TakeEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Kind, TrackerEventKind::UnusableLimits);
        // Compared as a whole, so a change to the wording or to the number format must be made
        // here too.
        EXPECT_EQ(events[0].Message, std::string("the rotator's limits cannot be used: ") + c.problem
                                         + "; no move until a reconnect reads usable ones");
        ExpectMove(tracker.Tick(1, {100, 30}), std::nullopt);
        // The Moon is down and a park position is set, yet nothing is commanded: the park needs
        // usable limits as well.
        ExpectMove(tracker.Tick(2, {100, -30}), std::nullopt);
        // The one command left is the stop, which needs no limits.
        EXPECT_EQ(tracker.ExitCommands(true).size(), 1u) << "parks without limits";

        // A reconnect that reads usable limits moves again.
        tracker.Connected();
        tracker.Reply(LimitsReply(Range(0, 360)), 3);
        tracker.Reply(PositionReply({5, 5}), 3);
        EXPECT_FALSE(tracker.LimitsUnusable());
        ExpectMove(tracker.Tick(4, {100, 30}), AzEl{100, 30});
    }
}

// An azimuth-only rotator (rot_type=Az) needs no elevation travel.
TEST(TrackerTest, AzimuthOnlyRotatorNeedsNoElevationTravel)
{
    // The same empty elevation travel makes an ordinary rotator's limits unusable. Here the
    // elevation is commanded as 0 whatever the Moon's is.
    Tracker tracker = Ready({}, Range(0, 360, 0, 0, true), {5, 0});
    EXPECT_FALSE(tracker.LimitsUnusable());
    ExpectMove(tracker.Tick(1, {100, 30}), AzEl{100, 0});
}

// While nothing moves the position is still read every PollSeconds, so that
// a daemon that has gone away is noticed; an error in reading it is told
// once, not at every reading.
TEST(TrackerTest, PositionIsPolledWhileNothingMoves)
{
    TrackerSettings settings;
    settings.PollSeconds = 3;
    settings.MinElevationDeg = 10;
    Tracker tracker = Ready(settings, Range(0, 360), {100, 30});
    // The last reading was at time 0, so the next is due at 3. At 2.9 nothing is sent; exactly at
    // 3 it is.
    EXPECT_EQ(tracker.NextPollSeconds(), std::optional<double>(3));
    EXPECT_FALSE(tracker.Tick(1, {100, 5})) << "holding: nothing to send";
    EXPECT_FALSE(tracker.Poll(2.9));
    std::optional<RotatorCommand> poll = tracker.Poll(3);
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->Kind, CommandKind::GetPosition);
    EXPECT_FALSE(tracker.Poll(3)) << "a reply is awaited";
    EXPECT_FALSE(tracker.Reply(StatusReply(-5), 3.5));
    // Counted from the arrival of the reply at 3.5, not from the request at 3. A failed reading
    // sets the next time like a good one.
    EXPECT_EQ(tracker.NextPollSeconds(), std::optional<double>(6.5));
    ASSERT_TRUE(tracker.Poll(7));
    tracker.Reply(StatusReply(-5), 7);
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    int errors = 0;
    // Counted by kind, because the list also covers the tick at time 1, which began a hold.
    for (const TrackerEvent& event : events)
        errors += event.Kind == TrackerEventKind::RotatorError;
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(tracker.Poll(10));
    tracker.Reply(PositionReply({101, 30}), 10);
    ASSERT_TRUE(tracker.Reported());
    EXPECT_NEAR(tracker.Reported()->Azimuth, 101, Tolerance);
}

// The park position as typed: one reader for the window and the command line.
TEST(TrackerTest, ParkPositionIsReadWithBlanksAroundTheNumbers)
{
    struct Case {
        const char* text;
        std::optional<AzEl> park;
    };
    // Blanks are allowed around a number but not inside it. Signs, decimals and exponents are
    // read; infinity and hexadecimal are refused, though the C library's strtod would accept both.
    // There must be exactly two numbers separated by one comma.
    const Case cases[] = {
        {"180,0", AzEl{180, 0}},
        {"180, 0", AzEl{180, 0}},
        {" -90.5 , 10 ", AzEl{-90.5, 10}},
        {"\t+12\t,\t3e1", AzEl{12, 30}},
        {"180", std::nullopt},
        {"180,", std::nullopt},
        {",0", std::nullopt},
        {"180,0,0", std::nullopt},
        {"north,0", std::nullopt},
        {"1 80,0", std::nullopt},
        {"180;0", std::nullopt},
        {"inf,0", std::nullopt},
        {"0x10,0", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<AzEl> park = ReadParkPosition(c.text);
        ASSERT_EQ(park.has_value(), c.park.has_value());
        if (park) {
            EXPECT_NEAR(park->Azimuth, c.park->Azimuth, Tolerance);
            EXPECT_NEAR(park->Elevation, c.park->Elevation, Tolerance);
        }
    }
    // Both ends of the ranges are included: azimuth -360 to 720, elevation -90 to 180.
    EXPECT_TRUE(ParkPositionInRange({-360, -90}));
    EXPECT_TRUE(ParkPositionInRange({720, 180}));
    EXPECT_FALSE(ParkPositionInRange({720.1, 0}));
    EXPECT_FALSE(ParkPositionInRange({0, -90.1}));
}

TEST(TrackerTest, GarbageIsAProtocolError)
{
    Tracker tracker = Ready({}, Range(0, 360), {100, 30});
    // Leaves a move awaiting its status, so the garbage arrives where an answer is expected. It
    // brings no follow-up command, and its text is quoted in the message.
    tracker.Tick(0, {110, 30});
    RotatorReply garbage;
    garbage.Kind = ReplyKind::Garbage;
    garbage.Text = "hello";
    EXPECT_FALSE(tracker.Reply(garbage, 0));
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TrackerEventKind::ProtocolError);
    EXPECT_NE(events[0].Message.find("\"hello\""), std::string::npos) << events[0].Message;
}

TEST(TrackerTest, ExitStopsThenParksNearThePresentWrap)
{
    TrackerSettings settings;
    settings.Park = AzEl{10, 0};
    Tracker tracker = Ready(settings, Range(-180, 450), {400, 20});
    // Asking for the exit commands leaves the tracker as it was, so the same one can be asked
    // again with parking.
    std::vector<RotatorCommand> stopOnly = tracker.ExitCommands(false);
    ASSERT_EQ(stopOnly.size(), 1u);
    EXPECT_EQ(stopOnly[0].Kind, CommandKind::Stop);
    std::vector<RotatorCommand> withPark = tracker.ExitCommands(true);
    ASSERT_EQ(withPark.size(), 2u);
    EXPECT_EQ(withPark[0].Kind, CommandKind::Stop);
    // On exit the park goes by the present azimuth: from 400, 370 is 30 away and 10 is 390 away.
    // By the middle of the travel, 135, it would have been 10.
    ExpectMove(withPark[1], AzEl{370, 0});
}


TEST(MoonSourceTest, WallClockBecomesDayNumbers)
{
    using namespace std::chrono;
    struct Case {
        const char* name;
        system_clock::time_point time;
        double dayNumber;
        double timeOfDay;
    };
    // Day 25569 is 1970-01-01. 946728000 seconds are 10957.5 days, giving day 36526 and half a
    // day. Times before the epoch must round down, not towards zero: -21600 seconds are -0.25
    // days, which is day 25568 at 0.75.
    const Case cases[] = {
        {"the Unix epoch", system_clock::time_point{}, 25569, 0},
        {"J2000.0", system_clock::time_point{seconds{946728000}}, 36526, 0.5},
        {"2026-12-16 18:30", system_clock::time_point{sys_days{year{2026} / 12 / 16} + hours{18} + minutes{30}},
         46372, 18.5 / 24},
        {"before the epoch", system_clock::time_point{seconds{-21600}}, 25568, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UtcInstant at = InstantOf(c.time);
        EXPECT_NEAR(at.DayNumber, c.dayNumber, 1e-9);
        EXPECT_NEAR(at.TimeOfDay, c.timeOfDay, 1e-9);
    }
}

TEST(MoonSourceTest, TheTrackedStationIsTheChosenOne)
{
    using namespace std::chrono;
    // Far apart and in opposite hemispheres, so that a mixed-up index would give a clearly
    // different Moon.
    const std::array<Station, 2> stations{Station{52.8, -6.4, 0}, Station{-33.9, -151.2, 0}};
    const system_clock::time_point time{sys_days{year{2026} / 12 / 16} + hours{18}};
    const Sky sky = ComputeSky({}, InstantOf(time), stations);
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        const AzEl moon = MoonFor({}, stations, which, time);
        EXPECT_NEAR(moon.Azimuth, sky.Stations[static_cast<std::size_t>(which)].Moon.Azimuth, 1e-12);
        EXPECT_NEAR(moon.Elevation, sky.Stations[static_cast<std::size_t>(which)].Moon.Elevation, 1e-12);
    }
}


// Limits as a daemon may report them, however odd: the choice stays quick
// and within the travel.
TEST(TrackerTest, HugeTravelIsHandledAtOnce)
{
    // Stepping through this travel turn by turn would take over five million million steps, so the
    // equivalent has to be calculated. Near 1e15 neighbouring doubles are 0.125 apart, so a result
    // worked out from an end of the travel could miss the tolerance. Expected are 10 plus two
    // turns near 725, and 10 itself near the middle, 0.
    const RotatorLimits huge{-1e15, 1e15, 0, 90, false};
    EXPECT_NEAR(ChooseAzimuth(10, huge, WrapRule::NearestTo, 725), 730, 1e-3);
    EXPECT_NEAR(ChooseAzimuth(10, huge, WrapRule::Unwound, 0), 10, 1e-3);
}


// A rotator that answers "p" with an error: the moves go on, the error is
// told after each move and the position is not polled every tick.
TEST(TrackerTest, PositionThatCannotBeReadIsNotPolled)
{
    Tracker tracker({});
    tracker.Connected();
    tracker.Reply(LimitsReply(Range(0, 360)), 0);
    // The handshake completes even though the position stays unknown. Ready cannot be used here
    // because it supplies a position.
    tracker.Reply(StatusReply(-11), 0);
    ASSERT_TRUE(tracker.Idle());
    EXPECT_EQ(tracker.TakeEvents().size(), 2u); // limits, then the position error

    ExpectMove(tracker.Tick(0, {100, 30}), AzEl{100, 30});
    tracker.Reply(StatusReply(0), 0);
    // The read-back fails after an accepted move: the error is queued first, then Moved without a
    // reported position.
    tracker.Reply(StatusReply(-11), 0);
    std::vector<TrackerEvent> events = tracker.TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, TrackerEventKind::RotatorError);
    EXPECT_EQ(events[1].Kind, TrackerEventKind::Moved);
    EXPECT_FALSE(events[1].Reported.has_value());

    // With no position to compare, arrival cannot be judged, so the tick does not read again as it
    // would for a rotator still on its way.
    EXPECT_FALSE(tracker.Tick(2, {100.1, 30}));
    EXPECT_TRUE(tracker.TakeEvents().empty());
}

// A move gate: asked only at ticks that want a move; a closed gate keeps
// the move pending (and the rotator unpolled while it has arrived), an open
// one lets the pending move go with the Moon of that tick.
TEST(TrackerTest, MoveWaitsForTheGate)
{
    Tracker tracker = Ready({}, Range(0, 360), {100, 30});
    std::vector<double> asked;
    bool open = false;
    // Captures by reference, so setting open further down changes the answer without installing a
    // new gate.
    tracker.SetMoveGate([&](double now) {
        asked.push_back(now);
        return open;
    });
    EXPECT_FALSE(tracker.Tick(0, {100.2, 30})) << "within the deadband: the gate is not asked";
    EXPECT_FALSE(tracker.Tick(2, {101, 30}));
    EXPECT_FALSE(tracker.Tick(4, {101.5, 30}));
    // The gate gets the time of the tick. The tick at 0 is absent because it wanted no move; the
    // refusal at 2 did not stop it from being asked again at 4.
    EXPECT_EQ(asked, (std::vector<double>{2, 4}));
    open = true;
    const std::optional<RotatorCommand> command = tracker.Tick(6, {102, 30});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Kind, CommandKind::SetPosition);
    // The target is the Moon of the tick that was let through, not 101 or 101.5 from the ticks
    // held back.
    EXPECT_NEAR(command->Target.Azimuth, 102, Tolerance);
}

} // namespace
