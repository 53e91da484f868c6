/*
 * Checks the parser for WSJT-X datagrams against bytes written by WsjtxDatagram, and the Replay
 * that goes back to the sender. One test compares a one-line Summary of each parsed message, or
 * the start of the error, with a table. Another cuts whole datagrams at each length and uses the
 * field ends noted while writing to tell which cuts must still be read. The last one compares the
 * Replay byte for byte with a datagram written by the helper and then parses it.
 */
#include "../WsjtxDatagram.h"
#include "wsjtx/core/WsjtxMessage.h"

#include <gtest/gtest.h>

namespace {

std::optional<WsjtxMessage> Parse(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    return ParseWsjtxDatagram(bytes, error);
}

// What a parsed message shows, in one line, for the table.
std::string Summary(const WsjtxMessage& m)
{
    // A field the datagram didn't reach shows as "?", while a null string that was sent shows as
    // nothing. The table relies on this to tell the two apart.
    std::string s = "schema " + std::to_string(m.Schema) + " id " + m.Id + ": ";
    if (const auto* h = std::get_if<WsjtxHeartbeat>(&m.Body)) {
        s += "Heartbeat max " + (h->MaxSchema ? std::to_string(*h->MaxSchema) : "?") + " version "
             + h->Version.value_or("?");
    } else if (const auto* st = std::get_if<WsjtxStatus>(&m.Body)) {
        s += "Status " + st->Mode.value_or("?") + " dx " + st->DxCall.value_or("?") + " grid "
             + st->DxGrid.value_or("?") + " tx " + (st->Transmitting ? (*st->Transmitting ? "1" : "0") : "?")
             + " period " + (st->TrPeriodSeconds ? std::to_string(*st->TrPeriodSeconds) : "?") + " config "
             + st->ConfigurationName.value_or("?");
    } else if (std::holds_alternative<WsjtxClose>(m.Body)) {
        s += "Close";
    } else {
        // The last kind left; std::get throws if the body holds something else, so a new kind of
        // body needs its own branch above.
        s += "other " + std::to_string(std::get<WsjtxOther>(m.Body).Type);
    }
    return s;
}

TEST(WsjtxMessageTest, ReadsEachTypeAndSchema)
{
    StatusFields q65;
    q65.Mode = "Q65";
    q65.TrPeriod = 60;
    q65.Transmitting = true;
    StatusFields nulls;
    nulls.DxCall = std::nullopt;
    nulls.DxGrid = std::nullopt;
    // JTDX and MSHV end the Status early: after the DX grid here.
    WsjtxDatagram jtdx(1, "JTDX");
    // Ends with the DX grid, so the period and the configuration name stay unknown while the
    // fields before them are read as usual.
    jtdx.U64(50'313'000).Utf8("FT8").Utf8("K1JT").Utf8("").Utf8("FT8").Bool(true).Bool(false).Bool(true);
    jtdx.U32(1000).U32(1000).Utf8("PA3ABC").Utf8("JO32").Utf8("FN20");
    WsjtxDatagram newer = StatusDatagram();
    newer.Utf8("CQ PA3ABC JO32").U32(77); // fields of a later schema
    // Only a header: a Heartbeat without any field of its own is still valid.
    WsjtxDatagram oldHeartbeat(0, "WSJT-X", 2);
    WsjtxDatagram decode(2);
    // A Decode cut to its first fields. Its type is reported as other and the body isn't looked
    // at, so the missing rest is no error.
    decode.Bool(true).U32(3600000).U32(static_cast<std::uint32_t>(-20));
    WsjtxDatagram nullId(6, std::nullopt);
    std::vector<std::uint8_t> oversizedId = WsjtxDatagram(0, "ab").Bytes();
    // The id's length stands at bytes 12 to 15, behind magic, schema and type of 4 bytes each. It
    // becomes 0xfffffffe, one below the 0xffffffff that means null, so it is read as a real length
    // with only 2 bytes behind it.
    oversizedId[12] = oversizedId[13] = oversizedId[14] = 0xff;
    oversizedId[15] = 0xfe;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected; // the summary, or "error: ..." with the error's start
    };
    // The period 4294967295 is 0xffffffff passed on as sent; the parser doesn't turn it into
    // unknown. In "oversized id length" the 5 stands where the maximum schema belongs, so it is
    // read as that number and not as a length. The DX call claims 9 bytes but only 4 follow, which
    // is refused.
    const Case cases[] = {
        {"heartbeat schema 3", HeartbeatDatagram().Bytes(), "schema 3 id WSJT-X: Heartbeat max 3 version 2.6.1"},
        {"heartbeat schema 2 without maximum", oldHeartbeat.Bytes(), "schema 2 id WSJT-X: Heartbeat max ? version ?"},
        {"status complete", StatusDatagram().Bytes(),
         "schema 3 id WSJT-X: Status JT65 dx DL7APA grid JO62 tx 0 period 4294967295 config EME"},
        {"status Q65 transmitting", StatusDatagram(q65).Bytes(),
         "schema 3 id WSJT-X: Status Q65 dx DL7APA grid JO62 tx 1 period 60 config EME"},
        {"status null call and grid", StatusDatagram(nulls).Bytes(),
         "schema 3 id WSJT-X: Status JT65 dx  grid  tx 0 period 4294967295 config EME"},
        {"status of JTDX ends early", jtdx.Bytes(),
         "schema 3 id JTDX: Status FT8 dx K1JT grid FN20 tx 0 period ? config ?"},
        {"status with newer fields", newer.Bytes(),
         "schema 3 id WSJT-X: Status JT65 dx DL7APA grid JO62 tx 0 period 4294967295 config EME"},
        {"close", WsjtxDatagram(6).Bytes(), "schema 3 id WSJT-X: Close"},
        {"close with null id", nullId.Bytes(), "schema 3 id : Close"},
        {"decode skipped", decode.Bytes(), "schema 3 id WSJT-X: other 2"},
        {"unknown type", WsjtxDatagram(99).U32(1).Bytes(), "schema 3 id WSJT-X: other 99"},
        {"wrong magic", WsjtxDatagram(0, "x", 3, 0xadbccbdb).Bytes(), "error: not a WSJT-X message"},
        {"empty", {}, "error: not a WSJT-X message"},
        {"oversized id", oversizedId, "error: WSJT-X message cut short in id"},
        {"oversized id length", WsjtxDatagram(0).Length(5).Bytes(), "schema 3 id WSJT-X: Heartbeat max 5 version ?"},
        {"oversized version", WsjtxDatagram(0).U32(3).Length(0x7fffffff).Bytes(),
         "error: Heartbeat cut short in version"},
        {"oversized DX call", WsjtxDatagram(1).U64(1).Utf8("FT8").Length(9).U32(0).Bytes(),
         "error: Status cut short in DX call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::optional<WsjtxMessage> message = Parse(c.bytes, error);
        const std::string expected = c.expected;
        if (expected.starts_with("error: ")) {
            EXPECT_FALSE(message);
            // Skips the 7 characters of "error: " and compares only the start, so the parser may
            // add details after it.
            EXPECT_TRUE(error.starts_with(expected.substr(7))) << error;
        } else {
            ASSERT_TRUE(message) << error;
            EXPECT_EQ(Summary(*message), expected);
        }
    }
}

// Cut at every byte: the header and any field cut in its middle are
// refused; a datagram that ends where a field ends is read, with the fields
// before the cut as in the whole one and the rest unknown.
TEST(WsjtxMessageTest, TruncatedAtEveryByte)
{
    StatusFields f;
    // A value other than the default of StatusFields, for the check of the period below.
    f.TrPeriod = 30;
    const WsjtxDatagram datagrams[] = {HeartbeatDatagram(), StatusDatagram(f), WsjtxDatagram(6)};
    for (const WsjtxDatagram& whole : datagrams) {
        std::string error;
        const std::optional<WsjtxMessage> full = Parse(whole.Bytes(), error);
        ASSERT_TRUE(full);
        // Starts with no bytes at all and stops one short of the whole, which was parsed above.
        for (std::size_t size = 0; size < whole.Bytes().size(); ++size) {
            SCOPED_TRACE(Summary(*full) + " cut to " + std::to_string(size));
            const std::vector<std::uint8_t> cut(whole.Bytes().begin(), whole.Bytes().begin() + size);
            // Text left from an earlier cut would otherwise pass for the error of this one.
            error.clear();
            const std::optional<WsjtxMessage> message = Parse(cut, error);
            // Inside the header even a cut between two fields is refused: 12 bytes end after the
            // type, but the header with the id WSJT-X takes 22. The Close is nothing but a header,
            // so each of its cuts is refused. A string counts as ended only after its text, not
            // after its length.
            if (size < whole.HeaderEnd() || !whole.EndsField(size)) {
                EXPECT_FALSE(message);
                EXPECT_FALSE(error.empty());
                continue;
            }
            ASSERT_TRUE(message) << error;
            // The kind of message comes from the header alone, so a cut behind it can't change it.
            EXPECT_EQ(message->Body.index(), full->Body.index());
            if (const auto* status = std::get_if<WsjtxStatus>(&message->Body)) {
                const auto& all = std::get<WsjtxStatus>(full->Body);
                // A field present is the whole one's; after the first missing one, none.
                if (status->DxGrid) {
                    EXPECT_EQ(*status->DxGrid, *all.DxGrid);
                }
                if (status->TrPeriodSeconds) {
                    EXPECT_EQ(*status->TrPeriodSeconds, 30u);
                }
                // Fields are read in the order they are sent, so a later one can't be known
                // without an earlier one: the period comes after the DX grid, the DX call after
                // the mode.
                EXPECT_TRUE(!status->TrPeriodSeconds || status->DxGrid);
                EXPECT_TRUE(!status->DxCall || status->Mode);
            }
        }
    }
}

TEST(WsjtxMessageTest, ReplayAsTheSenderReadsIt)
{
    const std::vector<std::uint8_t> replay = BuildWsjtxReplay("WSJT-X - EME");
    // A Replay is a header of type 7 with the id of the instance it is meant for, and nothing
    // after it.
    const WsjtxDatagram expected(7, "WSJT-X - EME");
    EXPECT_EQ(replay, expected.Bytes());
    std::string error;
    const std::optional<WsjtxMessage> message = ParseWsjtxDatagram(replay, error);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Id, "WSJT-X - EME");
    // The parser has no body of its own for a Replay, so it comes back as other with its type
    // kept.
    EXPECT_EQ(std::get<WsjtxOther>(message->Body).Type, 7u);
}

} // namespace
