/*
 * Checks how received WSJT-X datagrams turn into a state to follow, and how that state decides
 * when a rotator may move. The follower tests build a datagram, parse it with Message and feed the
 * result with a time in seconds to WsjtxFollower, whose answers depend on what it received before.
 * The grid, quiet window and move-seconds tests call plain functions with tables of cases. The
 * gate test skips the datagrams: State fills a WsjtxState by hand and a RotatorGate is asked at
 * rising times. No clock is read, so the times in the tables decide every result.
 */
#include "../WsjtxDatagram.h"
#include "wsjtx/core/Following.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT rather than ASSERT because a gtest ASSERT can only stand in a function that returns
// void. A datagram that fails to parse is reported with the parser's error, and the test goes on
// with an empty message.
WsjtxMessage Message(const WsjtxDatagram& datagram)
{
    std::string error;
    std::optional<WsjtxMessage> message = ParseWsjtxDatagram(datagram.Bytes(), error);
    EXPECT_TRUE(message) << error;
    return message.value_or(WsjtxMessage{});
}

TEST(FollowingTest, DxGridBecomesStation2)
{
    // One moment in a case: a Status may arrive first, then station 2 is looked at with the same
    // time.
    struct Step {
        double at;                       // seconds
        std::optional<std::string> grid; // the Status's DX grid (nothing: null); "-" no Status, only a look
        std::optional<std::string> station2;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A new grid has to stand for 2 s before it becomes station 2. In the typing case JO62 comes
    // at 0 and JO62qm at 1.5, so at 3 only 1.5 s have passed and nothing is taken; at 3.5 the 2 s
    // are full. A null, an empty or an incomplete grid of 3 or 5 characters never becomes station
    // 2, and an empty one also drops a grid that is still waiting.
    const Case cases[] = {
        {"taken after 2 s unchanged", {{0, "JO62", std::nullopt}, {1.9, "-", std::nullopt}, {2, "-", "JO62"}}},
        {"typing restarts the settle time",
         {{0, "JO62", std::nullopt}, {1.5, "JO62qm", std::nullopt}, {3, "-", std::nullopt}, {3.5, "-", "JO62qm"}}},
        {"the same grid again does not restart it",
         {{0, "FN20", std::nullopt}, {1.5, "FN20", std::nullopt}, {2, "-", "FN20"}}},
        {"null and empty keep station 2",
         {{0, "FN20", std::nullopt}, {2, std::nullopt, "FN20"}, {3, "", "FN20"}, {10, "-", "FN20"}}},
        {"empty while a new one waits: the old one stays",
         {{0, "FN20", std::nullopt}, {2, "JO62", "FN20"}, {3, "", "FN20"}, {6, "-", "FN20"}}},
        {"a grid being typed is not one",
         {{0, "JO6", std::nullopt}, {5, "-", std::nullopt}, {6, "JO62q", std::nullopt}, {9, "-", std::nullopt}}},
        {"back to the grid in use cancels the change",
         {{0, "FN20", std::nullopt}, {2, "JO62", "FN20"}, {3, "FN20", "FN20"}, {5, "-", "FN20"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh follower for each case, as the waiting grid and the one in use carry over from
        // step to step.
        WsjtxFollower follower;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            // A null grid compares unequal to "-", so it does send a Status, one with a null DX
            // grid. Only "-" leaves the follower without a message.
            if (step.grid != "-") {
                StatusFields f;
                f.DxGrid = step.grid;
                follower.Receive(Message(StatusDatagram(f)), step.at);
            }
            // Asked after the Status of the same step, so a grid whose time is full at that very
            // second already counts.
            EXPECT_EQ(follower.Station2Grid(step.at), step.station2);
        }
    }
}

TEST(FollowingTest, GridCentres)
{
    struct Case {
        const char* grid;
        double latitude;
        double longitude;
    };
    // The result is the middle of the square, not its corner. JO32 starts at 6 degrees east and 52
    // north and is 2 by 1 degrees, which gives 7.0 and 52.5. With kt the square shrinks to 5 by
    // 2.5 minutes, and small letters are read like capitals.
    const Case cases[] = {
        {"JO32", 52.5, 7.0},
        {"jo32kt", 52.8125, 6.875},
        {"AA00aa", -89.979167, -179.958333},
        {"RR99xx", 89.979167, 179.958333},
        {"FN20", 40.5, -75.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        const std::optional<GridCentre> centre = CentreOfGrid(c.grid);
        ASSERT_TRUE(centre);
        EXPECT_NEAR(centre->LatitudeDeg, c.latitude, 1e-6);
        EXPECT_NEAR(centre->LongitudeDeg, c.longitude, 1e-6);
    }
    // Refused are lengths other than 4 or 6, a first pair beyond R, a last pair beyond X, and a
    // digit where a letter belongs.
    for (const char* bad : {"", "JO3", "JO32k", "SO32", "JS32kt", "JO32ky", "JO32kt1", "1O32"})
        EXPECT_FALSE(CentreOfGrid(bad)) << bad;
}

TEST(FollowingTest, PeriodFromStatusModeOrFallback)
{
    struct Case {
        const char* mode;
        std::uint32_t trPeriod;
        double period;
        bool fallback;
    };
    // A period in the Status wins over the one known for the mode: JT65 alone gives 60, but with
    // 120 in the Status it gives 120. The fallback is left for a mode without a known period, and
    // a period of 0 counts as none.
    const Case cases[] = {
        {"FT8", WsjtxNotApplicable, 15, false},
        {"FT4", WsjtxNotApplicable, 7.5, false},
        {"JT65", WsjtxNotApplicable, 60, false},
        {"JT4", WsjtxNotApplicable, 60, false},
        {"JT9", WsjtxNotApplicable, 60, false},
        {"Q65", 30, 30, false},
        {"FST4", 120, 120, false},
        {"MSK144", 15, 15, false},
        {"JT65", 120, 120, false},
        {"ISCAT", WsjtxNotApplicable, 45, true},
        {"", 0, 45, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The fallback of 45 s equals no other period in the table, so it can't be mistaken for
        // one that came from the mode or the Status.
        WsjtxFollower follower(FollowSettings{2, 45});
        StatusFields f;
        f.Mode = c.mode;
        f.TrPeriod = c.trPeriod;
        follower.Receive(Message(StatusDatagram(f)), 0);
        ASSERT_TRUE(follower.State());
        EXPECT_DOUBLE_EQ(follower.State()->PeriodSeconds, c.period);
        EXPECT_EQ(follower.State()->PeriodFromFallback, c.fallback);
        const std::vector<std::string> notices = follower.TakeNotices();
        // The user is pointed to --period exactly when the fallback was used; other notices may be
        // there and don't matter.
        const bool told = std::any_of(notices.begin(), notices.end(),
                                      [](const std::string& n) { return n.find("--period") != std::string::npos; });
        EXPECT_EQ(told, c.fallback);
    }
}

// Replay on the first Heartbeat of each id (again after its Close); the
// state waits for a Status and ends with the sender's Close.
TEST(FollowingTest, LateStartAndClose)
{
    WsjtxFollower follower;
    const std::optional<std::vector<std::uint8_t>> replay = follower.Receive(Message(HeartbeatDatagram("A")), 0);
    ASSERT_TRUE(replay);
    EXPECT_EQ(*replay, BuildWsjtxReplay("A"));
    // The id was already asked for a Replay at 0, so a later Heartbeat of A gives none. B is a new
    // id and gets its own.
    EXPECT_FALSE(follower.Receive(Message(HeartbeatDatagram("A")), 15));
    EXPECT_TRUE(follower.Receive(Message(HeartbeatDatagram("B")), 15));
    EXPECT_FALSE(follower.State());
    follower.Receive(Message(StatusDatagram({}, "A")), 16);
    ASSERT_TRUE(follower.State());
    // Type 6 is a Close. The state came from A's Status, so only A's Close may end it.
    follower.Receive(Message(WsjtxDatagram(6, "B")), 17);
    EXPECT_TRUE(follower.State()) << "another sender's Close";
    follower.Receive(Message(WsjtxDatagram(6, "A")), 18);
    EXPECT_FALSE(follower.State());
    EXPECT_TRUE(follower.Receive(Message(HeartbeatDatagram("A")), 30)) << "a new start is asked again";
}

TEST(FollowingTest, QuietWindowsOfTheModes)
{
    struct Case {
        const char* mode;
        double period;
        std::optional<double> start; // nothing: no gap
        double end;
    };
    // Each window here ends 1 s before the period does: 59 of 60, 14 of 15. Q65 has a gap at 60 s
    // but none at 15 s, so the mode alone doesn't settle it.
    const Case cases[] = {
        {"JT65", 60, 49.81, 59},      {"JT4", 60, 50.09, 59},          {"Q65", 60, 54.0, 59},
        {"FST4", 15, 12.6, 14},       {"FT8", 15, std::nullopt, 0},    {"FT4", 7.5, std::nullopt, 0},
        {"Q65", 15, std::nullopt, 0}, {"MSK144", 15, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::optional<double> signal = SignalSecondsOf(c.mode, c.period);
        // No window can come about in two ways: the mode has no known signal length, or the length
        // leaves no gap in the period.
        const std::optional<MoveWindow> window = signal ? QuietWindow(*signal, c.period) : std::nullopt;
        // Stops the test on a mismatch, so the start below is read only when the case has one.
        ASSERT_EQ(window.has_value(), c.start.has_value());
        if (window) {
            EXPECT_NEAR(window->StartSeconds, *c.start, 1e-9);
            EXPECT_NEAR(window->EndSeconds, c.end, 1e-9);
        }
    }
}

TEST(FollowingTest, MoveSecondsAcrossTheBoundary)
{
    struct Case {
        const char* text;
        double period;
        double utc;
        std::optional<bool> inside; // nothing: the text is refused
    };
    // The last second counts in full: 50-59 still holds at 59.99 and ends at 60. A first number
    // above the last runs over the boundary, so 55-4 holds at 57 and at 4.5 of the next period,
    // but not at 5. In a 7.5 s period, 6-0 covers second 6 to the end and then second 0. A number
    // must lie below the period, which is why 50-60 is refused.
    const Case cases[] = {
        {"50-59", 60, 3600 + 49.9, false},   {"50-59", 60, 3600 + 50, true},  {"50-59", 60, 3600 + 59.99, true},
        {"50-59", 60, 3600 + 60, false},     {"55-4", 60, 57, true},          {"55-4", 60, 120 + 4.5, true},
        {"55-4", 60, 120 + 5, false},        {"55-4", 60, 54.9, false},       {"12-13", 15, 15 * 100 + 12.5, true},
        {"12-13", 15, 15 * 100 + 14, false}, {"6-0", 7.5, 7.5 * 9 + 7, true}, {"6-0", 7.5, 7.5 * 9 + 0.5, true},
        {"6-0", 7.5, 7.5 * 9 + 1, false},    {"50-60", 60, 0, std::nullopt},  {"50", 60, 0, std::nullopt},
        {"a-5", 60, 0, std::nullopt},        {"-5-9", 60, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.utc));
        const std::optional<MoveWindow> window = ReadMoveSeconds(c.text, c.period);
        ASSERT_EQ(window.has_value(), c.inside.has_value());
        if (window) {
            EXPECT_EQ(InWindow(*window, c.period, c.utc), *c.inside);
        }
    }
}

// Takes the signal length from the same function as the quiet window test, so the gate sees the
// real gap of the mode.
WsjtxState State(const char* mode, double period, bool transmitting)
{
    WsjtxState state;
    state.Mode = mode;
    state.PeriodSeconds = period;
    state.Transmitting = transmitting;
    state.SignalSeconds = SignalSecondsOf(mode, period);
    return state;
}

// Each case asks the gate at a series of UTC seconds, as the ticks would
// while a move is wanted, and lists its answers.
TEST(FollowingTest, RotatorGate)
{
    const GateAnswer M = GateAnswer::Move;
    const GateAnswer W = GateAnswer::Wait;
    const GateAnswer A = GateAnswer::MoveAnyway;
    struct Case {
        const char* name;
        GateSettings settings;
        std::optional<WsjtxState> state;
        std::vector<double> at;
        std::vector<GateAnswer> answers;
    };
    const GateSettings plain{};
    const GateSettings seconds{ReadMoveSeconds("50-59", 60), 60, 2};
    // The wait is counted from the first refused ask, and reaching the limit is enough: FT8 asked
    // from 0 moves anyway at 30, two periods of 15 s, and waits anew at 32. After the pause from
    // 10 to 25 the count starts at 25, so 30 still waits and 55 gives in. Steps of 8 s don't break
    // the count. The Move at 56 ends it too, or 60 would have reached the limit of one period.
    const Case cases[] = {
        {"nothing restricts", plain, std::nullopt, {1, 30, 59}, {M, M, M}},
        {"JT65 quiet seconds", plain, State("JT65", 60, false), {49, 50, 58.9, 59}, {W, M, M, W}},
        {"transmitting never moves", plain, State("JT65", 60, true), {50, 55, 170, 300}, {W, W, W, W}},
        {"move-seconds without WSJT-X", seconds, std::nullopt, {10, 49, 50, 59.5, 60}, {W, W, M, M, W}},
        {"FT8 pending past two periods",
         plain,
         State("FT8", 15, false),
         {0, 5, 10, 15, 20, 25, 30, 32},
         {W, W, W, W, W, W, A, W}},
        {"a pause ends the pending move",
         plain,
         State("FT8", 15, false),
         {0, 5, 10, 25, 30, 35, 40, 45, 50, 55},
         {W, W, W, W, W, W, W, W, W, A}},
        {"pending limit in periods of the mode",
         GateSettings{std::nullopt, 60, 1},
         State("JT65", 60, false),
         {0, 8, 16, 24, 32, 40, 48, 56, 60},
         {W, W, W, W, W, W, W, M, W}},
        {"pending limit past a refused window",
         GateSettings{std::nullopt, 60, 0.5},
         State("JT65", 60, false),
         {0, 8, 16, 24, 30},
         {W, W, W, W, A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One gate for the whole series, since it remembers since when a move has been waiting.
        RotatorGate gate(c.settings);
        ASSERT_EQ(c.at.size(), c.answers.size());
        for (std::size_t i = 0; i < c.at.size(); ++i) {
            SCOPED_TRACE(c.at[i]);
            const GateAnswer answer = gate.Ask(c.at[i], c.state);
            EXPECT_EQ(int(answer), int(c.answers[i]));
            // The notice belongs to the latest answer: it is there after MoveAnyway and empty
            // again after the next ask.
            EXPECT_EQ(gate.Notice().empty(), answer != A) << gate.Notice();
        }
    }
}

} // namespace
