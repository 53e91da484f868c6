/*
 * Checks the text protocol spoken with the rig daemon without any socket: commands are encoded to
 * exact bytes, and replies are fed to an assembler that was told which command they answer. Most
 * checks are table rows, so a new command or reply form usually needs just another row.
 */
#include <gtest/gtest.h>

#include "radio/core/RigctldProtocol.h"

namespace {

TEST(RigctldProtocol, EncodesCommandsWithAndWithoutTheVfoArgument)
{
    // A row gives the command's kind, its frequency and whether the VFO argument is wanted. The
    // argument stands right after the command letter, ahead of any values, as in "S currVFO 1
    // VFOB"; \chk_vfo never takes it, even with the flag on.
    struct Case {
        RigCommand Command;
        const char* Plain;
    } const cases[] = {
        {{RigCommandKind::SetFrequency, 1295998500, false}, "F 1295998500\n"},
        {{RigCommandKind::SetFrequency, 1295998500, true}, "F currVFO 1295998500\n"},
        {{RigCommandKind::SetSplit, 0, false}, "S 1 VFOB\n"},
        {{RigCommandKind::SetSplit, 0, true}, "S currVFO 1 VFOB\n"},
        {{RigCommandKind::SetSplitFrequency, 1296001500, true}, "I currVFO 1296001500\n"},
        {{RigCommandKind::GetFrequency, 0, true}, "f currVFO\n"},
        {{RigCommandKind::GetPtt, 0, false}, "t\n"},
        {{RigCommandKind::CheckVfo, 0, true}, "\\chk_vfo\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeRigCommand(c.Command), c.Plain);
}

TEST(RigctldProtocol, ReadsEachReplyForm)
{
    // Value counts only for Value and Split replies and Code only for Status; in other rows their
    // zeros are fillers that are not compared.
    struct Case {
        const char* Name;
        RigCommandKind Command;
        const char* Bytes;
        RigReplyKind Kind;
        std::int64_t Value;
        int Code;
    } const cases[] = {
        {"frequency", RigCommandKind::GetFrequency, "1296000000\n", RigReplyKind::Value, 1296000000, 0},
        {"frequency with decimals", RigCommandKind::GetFrequency, "1296000000.000000\n", RigReplyKind::Value,
         1296000000, 0},
        {"refused", RigCommandKind::GetPtt, "RPRT -11\n", RigReplyKind::Status, 0, -11},
        {"set", RigCommandKind::SetFrequency, "RPRT 0\n", RigReplyKind::Status, 0, 0},
        {"chk_vfo 4.5", RigCommandKind::CheckVfo, "1\n", RigReplyKind::Value, 1, 0},
        {"chk_vfo older", RigCommandKind::CheckVfo, "CHKVFO 0\n", RigReplyKind::Value, 0, 0},
        {"chk_vfo older, on", RigCommandKind::CheckVfo, "CHKVFO 1\r\n", RigReplyKind::Value, 1, 0},
        {"ptt down", RigCommandKind::GetPtt, "1\n", RigReplyKind::Value, 1, 0},
        {"split", RigCommandKind::GetSplit, "1\nVFOB\n", RigReplyKind::Split, 1, 0},
        {"garbage for a frequency", RigCommandKind::GetFrequency, "hello\n", RigReplyKind::Garbage, 0, 0},
        {"a frequency of zero", RigCommandKind::GetFrequency, "0\n", RigReplyKind::Garbage, 0, 0},
        {"a number for a set", RigCommandKind::SetFrequency, "145000000\n", RigReplyKind::Garbage, 0, 0},
        {"chk_vfo out of range", RigCommandKind::CheckVfo, "CHKVFO 7\n", RigReplyKind::Garbage, 0, 0},
        {"split without a VFO", RigCommandKind::GetSplit, "1\n\n", RigReplyKind::Garbage, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RigReplyAssembler assembler;
        // The command decides how the bytes are read: a bare number is a value after GetFrequency
        // but garbage after SetFrequency, and a split reply needs two lines.
        assembler.Start(c.Command);
        const std::optional<RigReply> reply = assembler.Feed(c.Bytes);
        // Garbage is a finished reply too, so each row must yield one; stopping here also keeps
        // the lines below from reading an empty optional.
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Kind, c.Kind);
        if (c.Kind == RigReplyKind::Value || c.Kind == RigReplyKind::Split) {
            EXPECT_EQ(reply->Value, c.Value);
        }
        if (c.Kind == RigReplyKind::Status) {
            EXPECT_EQ(reply->Code, c.Code);
        }
    }
}

TEST(RigctldProtocol, WaitsForTheWholeReplyInPieces)
{
    RigReplyAssembler assembler;
    assembler.Start(RigCommandKind::GetSplit);
    // No line end yet, so nothing can be decided.
    EXPECT_FALSE(assembler.Feed("1"));
    // The first line is now complete, but the VFO name on the second is still cut short.
    EXPECT_FALSE(assembler.Feed("\nVF"));
    const std::optional<RigReply> reply = assembler.Feed("OB\n");
    ASSERT_TRUE(reply);
    // Text holds the second line, joined from two pieces and without its line end.
    EXPECT_EQ(reply->Text, "VFOB");
}

TEST(RigctldProtocol, StatusCodesInWordsNameTheRig)
{
    EXPECT_EQ(RigStatusMeaning(-11), "function not available");
    EXPECT_EQ(RigStatusMeaning(-9), "command rejected by the rig");
    // A code without a wording of its own keeps its number in the text.
    EXPECT_EQ(RigStatusMeaning(-99), "unknown error -99");
}

} // namespace
