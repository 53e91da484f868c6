/*
 * Covers the text side of the rotctld protocol with tables of cases and no socket: commands turned
 * into bytes, reply bytes turned into typed replies, and the small readers for numbers, status
 * codes and host names. Replies go through a ReplyAssembler, which is told by Start which command
 * was sent and then takes bytes through Feed until a complete reply comes out. That order matters,
 * because the same bytes mean different things after different commands. Each table row is traced
 * by its name or text, so a failure shows which one broke.
 */
#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tracking/core/RotctldClient.h"
#include "tracking/core/RotctldProtocol.h"

namespace {

// Absolute bound in degrees for numbers that went through decimal text, wide enough for rounding
// in the last binary digits and far below the protocol's two decimals.
constexpr double Tolerance = 1e-9;

TEST(ProtocolTest, CommandsAreEncodedWithAPointWhateverTheLocale)
{
    // A locale with a decimal comma, where the machine has one.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    struct Case {
        RotatorCommand command;
        std::string bytes;
    };
    // Positions carry two decimals: 123.456 becomes 123.46 and 405.004 becomes 405.00. A value
    // that rounds to zero from below loses its sign, so -0.001 is sent as 0.00 and not -0.00. The
    // last row is 2 to the power of 250, which a double holds exactly; its 76 digits before the
    // point would overrun a small fixed buffer.
    const Case cases[] = {
        {{CommandKind::SetPosition, {123.456, 7.891}}, "P 123.46 7.89\n"},
        {{CommandKind::SetPosition, {-175, 0}}, "P -175.00 0.00\n"},
        {{CommandKind::SetPosition, {405.004, -0.001}}, "P 405.00 0.00\n"},
        {{CommandKind::GetPosition, {}}, "p\n"},
        {{CommandKind::Stop, {}}, "S\n"},
        {{CommandKind::DumpState, {}}, "\\dump_state\n"},
        // The number computed, however long, never a stand-in.
        {{CommandKind::SetPosition, {std::ldexp(1.0, 250), 5}},
         "P 1809251394333065553493296640760748560207343510400633813116524750123642650624.00 5.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(EncodeCommand(c.command), c.bytes);
    }
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one. EXPECT_EQ above does not leave the function on failure, so this line is still reached.
    if (comma)
        std::setlocale(LC_ALL, "C");
}

// Only the fields that belong to the expected kind are compared: code for Status, position for
// Position, limits for Limits. A Garbage row therefore needs none of them.
struct ReplyCase {
    const char* name;
    CommandKind command;
    std::vector<std::string> chunks; // as they arrive
    ReplyKind kind;
    int code = 0;
    AzEl position{};
    RotatorLimits limits{};
};

TEST(ProtocolTest, RepliesAreAssembledFromWhatArrives)
{
    // The first line of a limits reply selects its form. After 0 come the model and four bare
    // numbers in the order azimuth minimum and maximum, then elevation minimum and maximum; after
    // 1 come key=value lines up to "done". Elevation keys left out give 0 to 90, as the row
    // without azimuth travel shows. A RPRT line may answer any of these commands in place of the
    // data. The 5000 digits without a line end must become Garbage, so that the assembler does not
    // gather bytes forever.
    const ReplyCase cases[] = {
        {"move done", CommandKind::SetPosition, {"RPRT 0\n"}, ReplyKind::Status, 0},
        {"move refused", CommandKind::SetPosition, {"RPRT -1\n"}, ReplyKind::Status, -1},
        {"stop in two pieces, CR LF", CommandKind::Stop, {"RPR", "T 0\r\n"}, ReplyKind::Status, 0},
        {"position", CommandKind::GetPosition, {"1.82\n", "-3.64\n"}, ReplyKind::Position, 0, {1.82, -3.64}},
        {"position byte by byte", CommandKind::GetPosition,
         {"4", "5", ".", "5", "\n", "1", "0", "\n"}, ReplyKind::Position, 0, {45.5, 10}},
        {"position refused", CommandKind::GetPosition, {"RPRT -5\n"}, ReplyKind::Status, -5},
        {"limits, newer form", CommandKind::DumpState,
         {"1\n1\nmin_az=-180.000000\nmax_az=450.000000\n", "min_el=0.000000\nmax_el=90.000000\nsouth_zero=0\n"
                                                         "rot_type=AzEl\ndone\n"},
         ReplyKind::Limits, 0, {}, {-180, 450, 0, 90, false}},
        {"limits, older form", CommandKind::DumpState, {"0\n603\n0.000000\n360.000000\n5.000000\n85.000000\n"},
         ReplyKind::Limits, 0, {}, {0, 360, 5, 85, false}},
        {"limits of an azimuth-only rotator", CommandKind::DumpState,
         {"1\n2\nmin_az=0\nmax_az=360\nmin_el=0\nmax_el=90\nrot_type=Az\ndone\n"}, ReplyKind::Limits, 0, {},
         {0, 360, 0, 90, true}},
        // Limits that cannot be used are passed on as they are, for the
        // tracker to tell in words: no travel is no sign of an azimuth-only
        // rotator, a number beyond a double's range is an infinity.
        {"limits without elevation travel", CommandKind::DumpState,
         {"1\n2\nmin_az=0\nmax_az=360\nmin_el=10\nmax_el=10\ndone\n"}, ReplyKind::Limits, 0, {},
         {0, 360, 10, 10, false}},
        {"limits beyond a double", CommandKind::DumpState, {"0\n603\n-1e400\n1e400\n1e-400\n90\n"}, ReplyKind::Limits,
         0, {}, {-HUGE_VAL, HUGE_VAL, 0, 90, false}},
        {"limits refused", CommandKind::DumpState, {"RPRT -11\n"}, ReplyKind::Status, -11},
        {"words for a move", CommandKind::SetPosition, {"hello there\n"}, ReplyKind::Garbage},
        {"words for a position", CommandKind::GetPosition, {"12.5\n", "north\n"}, ReplyKind::Garbage},
        {"a status without a number", CommandKind::Stop, {"RPRT x\n"}, ReplyKind::Garbage},
        {"limits in an unknown form", CommandKind::DumpState, {"7\n"}, ReplyKind::Garbage},
        {"limits with a bad number", CommandKind::DumpState, {"1\n1\nmin_az=west\ndone\n"}, ReplyKind::Garbage},
        {"limits without azimuth travel", CommandKind::DumpState, {"1\n1\nmin_az=10\nmax_az=10\ndone\n"},
         ReplyKind::Limits, 0, {}, {10, 10, 0, 90, false}},
        {"a line without end", CommandKind::GetPosition, {std::string(5000, '7')}, ReplyKind::Garbage},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAssembler assembler;
        assembler.Start(c.command);
        std::optional<RotatorReply> reply;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            reply = assembler.Feed(c.chunks[i]);
            // A reply before the last chunk would mean the assembler took a partial one for
            // complete, such as a position after its azimuth line alone.
            if (i + 1 < c.chunks.size()) {
                ASSERT_FALSE(reply) << "complete after chunk " << i;
            }
        }
        ASSERT_TRUE(reply) << "incomplete";
        EXPECT_EQ(reply->Kind, c.kind);
        if (c.kind == ReplyKind::Status) {
            EXPECT_EQ(reply->Code, c.code);
        }
        if (c.kind == ReplyKind::Position) {
            EXPECT_NEAR(reply->Position.Azimuth, c.position.Azimuth, Tolerance);
            EXPECT_NEAR(reply->Position.Elevation, c.position.Elevation, Tolerance);
        }
        if (c.kind == ReplyKind::Limits) {
            // The azimuth limits can be infinite here, and the difference of two equal infinities
            // is not a number, so a check by distance is unsuited. EXPECT_DOUBLE_EQ accepts an
            // infinity as equal to itself.
            EXPECT_DOUBLE_EQ(reply->Limits.MinAzimuth, c.limits.MinAzimuth);
            EXPECT_DOUBLE_EQ(reply->Limits.MaxAzimuth, c.limits.MaxAzimuth);
            EXPECT_NEAR(reply->Limits.MinElevation, c.limits.MinElevation, Tolerance);
            EXPECT_NEAR(reply->Limits.MaxElevation, c.limits.MaxElevation, Tolerance);
            EXPECT_EQ(reply->Limits.AzimuthOnly, c.limits.AzimuthOnly);
        }
    }
}

// Two replies in one read: the second waits for the next command.
TEST(ProtocolTest, BytesBeyondOneReplyAreKeptForTheNext)
{
    ReplyAssembler assembler;
    assembler.Start(CommandKind::SetPosition);
    // The status ends at the first line feed; "10.00\n20.00\n" stays in the assembler, as no
    // command is yet waiting for it.
    std::optional<RotatorReply> first = assembler.Feed("RPRT 0\n10.00\n20.00\n");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Kind, ReplyKind::Status);
    // Start changes the expected form of the reply but must not clear the bytes already received,
    // or the position would be lost.
    assembler.Start(CommandKind::GetPosition);
    // An empty feed adds nothing and only makes the assembler look at what it holds, which is
    // already a whole position.
    std::optional<RotatorReply> second = assembler.Feed("");
    ASSERT_TRUE(second);
    ASSERT_EQ(second->Kind, ReplyKind::Position);
    EXPECT_NEAR(second->Position.Elevation, 20, Tolerance);
}

TEST(ProtocolTest, StatusCodesHaveTheirMeaning)
{
    struct Case {
        int code;
        const char* meaning;
    };
    // A code without a meaning of its own keeps its number in the text, so that the user can still
    // look it up.
    const Case cases[] = {
        {0, "success"},
        {-1, "invalid parameter"},
        {-5, "communication with the rotator timed out"},
        {-9, "command rejected by the rotator"},
        {-11, "function not available"},
        {-99, "unknown error -99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(StatusMeaning(c.code), c.meaning);
    }
}

TEST(ProtocolTest, NumbersAreReadStrictly)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The point is the only decimal sign, spaces around the number and a leading plus are allowed,
    // and the whole text has to be used up: "12abc" is refused, not read as 12. A number too large
    // for a double is refused here, whereas the limits above turn it into an infinity.
    const Case cases[] = {
        {"123.450000", 123.45}, {"-1.82", -1.82}, {"+5", 5.0}, {" 7.5 ", 7.5},
        {"", std::nullopt},     {"7,5", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> value = ParseProtocolNumber(c.text);
        // An ASSERT, because the loop goes on to read both optionals and may do so only when they
        // agree on having a value.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_NEAR(*value, *c.value, Tolerance);
        }
    }
}

TEST(ProtocolTest, HostAndPortAreRead)
{
    struct Case {
        const char* text;
        // No host means that the text has to be refused as a whole. The port keeps the default in
        // rows whose text gives none.
        std::optional<std::string> host;
        int port = DefaultRotctldPort;
    };
    // A single colon parts host and port, but the several colons of a bare "::1" belong to the
    // address, so an IPv6 address needs brackets to carry a port. Ports run from 1 to 65535, and a
    // colon with nothing after it is an error, not a request for the default.
    const Case cases[] = {
        {"localhost", "localhost"},
        {"127.0.0.1:4599", "127.0.0.1", 4599},
        {"shack.example:1", "shack.example", 1},
        {"[::1]:4533", "::1", 4533},
        {"[::1]", "::1"},
        {"::1", "::1"},
        {"", std::nullopt},
        {":4533", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:45x", std::nullopt},
        {"[::1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<HostAndPort> parsed = ParseHostAndPort(c.text);
        ASSERT_EQ(parsed.has_value(), c.host.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->Host, *c.host);
            EXPECT_EQ(parsed->Port, c.port);
        }
    }
}

} // namespace
