// Masked entries: what the user types, as Text() gives it back.
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include "common/Errors.h"
#include "platform/LocaleText.h"
#include "platform/MaskEdit.h"

namespace {

// The three fields are the pattern, whether Text() keeps the literals (1) or drops them (0), and
// the blank character. In the pattern a 9 is an optional digit and a 0 a required one. The leading
// '!' moves a short entry to the right end of its field, so a typed "5" reads " 5".
const char* const DateMask = "!90/90/0000;1;_";
const char* const TimeMask = "!90:00:00;1;_";

// Qt's digit codes are the other way round: the optional classic 9 becomes Qt's 0, and the
// required classic 0 becomes Qt's 9.
TEST(MaskEditTest, ClassicMasksBecomeQtInputMasks)
{
    struct Case {
        const char* classic;
        const char* qt;
    };
    // Without a third field the blank is '_', so "00;1" gives "99;_". The pair "<>" ends case
    // conversion and becomes Qt's '!', while the classic leading '!' has no Qt counterpart and
    // disappears. Escaped literals keep their backslash, and an empty mask stays empty instead of
    // turning into ";_".
    const Case cases[] = {
        {"!90/90/0000;1;_", "09.09.9999;_"},
        {"!90:00:00;1;_", "09:99:99;_"},
        {"00.00.0000;1", "99.99.9999;_"},
        {"00:00;1", "99:99;_"},
        {"00;1", "99;_"},
        {"\\0\\9-00;1;*", "\\0\\9-99;*"},
        {">LL<ll;0;#", ">AA<aa;#"},
        {"<>cC#;1", "!xX#;_"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classic);
        EXPECT_EQ(TMaskEdit::QtInputMask(QString::fromLatin1(c.classic)), QString::fromLatin1(c.qt));
    }
}

TEST(MaskEditTest, TypedKeysGiveTheClassicText)
{
    struct Case {
        const char* name;
        const char* mask;
        const char* keys;
        const char* text;
    };
    // A separator key ends a short field: in "5.3.2024" the first '.' jumps to the month and the
    // unused day position reads as a blank on the left. A field with nothing typed keeps its '_'
    // marks, and so does a missing required digit ("7_"). A rejected key does not advance the
    // cursor, which is why "ab12" puts 12 into the day. Without '!' the blank stays behind the
    // digit, as in "5 .30".
    const Case cases[] = {
        {"full date", DateMask, "05032024", "05.03.2024"},
        {"short day and month", DateMask, "5.3.2024", " 5. 3.2024"},
        {"date without a year", DateMask, "0503", "05.03.____"},
        {"nothing typed", DateMask, "", "__.__.____"},
        {"letters rejected", DateMask, "ab12", "12.__.____"},
        {"full time", TimeMask, "235959", "23:59:59"},
        {"short hour", TimeMask, "9:0503", " 9:05:03"},
        {"hours only", TimeMask, "12", "12:__:__"},
        {"print date", "00.00.0000;1", "01022024", "01.02.2024"},
        {"print date partly typed", "00.00.0000;1", "0102", "01.02.____"},
        {"print time", "00:00;1", "0930", "09:30"},
        {"hours of a span", "00;1", "42", "42"},
        {"one required digit missing", "00;1", "7", "7_"},
        {"literals dropped", "!90:00:00;0;_", "235959", "235959"},
        {"trailing blanks without '!'", "90.00;1;_", "5.30", "5 .30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMaskEdit edit;
        edit.SetEditMask(QString::fromLatin1(c.mask));
        // EditMask() gives back the classic mask, not its Qt translation.
        EXPECT_EQ(edit.EditMask(), QString::fromLatin1(c.mask));
        edit.show();
        edit.setFocus();
        // Focus may leave the cursor elsewhere; the expected texts assume that the first key lands
        // on the first position.
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.text));
    }
}

TEST(MaskEditTest, SetTextFillsPositionsOneForOne)
{
    struct Case {
        const char* name;
        const char* mask;
        const char* given;
        const char* text;
    };
    // The given text is laid over the mask character by character, separators included. A
    // character the position refuses leaves a blank there, so "x5.03.2024" becomes " 5.03.2024"
    // with the rest in place. A text that is too short leaves its tail untyped: "01.02.20" reads
    // "01.02.20__". With 0 in the second mask field the text carries no separators in either
    // direction.
    const Case cases[] = {
        {"local date", DateMask, "05.03.2024", "05.03.2024"},
        {"leading blank", DateMask, " 5.03.2024", " 5.03.2024"},
        {"rejected character", DateMask, "x5.03.2024", " 5.03.2024"},
        {"optional digit moves to the right", DateMask, "3_.02.2024", " 3.02.2024"},
        {"untyped field kept", DateMask, "__.02.2024", "__.02.2024"},
        {"year cut short", DateMask, "01.02.20", "01.02.20__"},
        {"empty", DateMask, "", "__.__.____"},
        {"time", TimeMask, "09:05:03", "09:05:03"},
        {"short text", TimeMask, "12", "12:__:__"},
        {"literals not in the text", "!90:00:00;0;_", "120000", "120000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMaskEdit edit;
        edit.SetEditMask(QString::fromLatin1(c.mask));
        edit.SetText(QString::fromLatin1(c.given));
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.text));
    }
}

TEST(MaskEditTest, WithoutAMaskTheTextIsPlain)
{
    TMaskEdit edit;
    // Blanks at both ends must survive, since no mask is there to give them a meaning.
    edit.SetText(QStringLiteral(" 48,1375 "));
    EXPECT_EQ(edit.Text(), QStringLiteral(" 48,1375 "));
    edit.SetEditMask(QStringLiteral("00;1"));
    // Taking the mask away must also lift its restrictions: "00;1" would refuse the letters of
    // "abc".
    edit.SetEditMask(QString());
    edit.SetText(QStringLiteral("abc"));
    EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
}

// What is typed into the date and time entries converts as the entries are
// taken: a short day is a date, an untyped position or a missing day is not.
TEST(MaskEditTest, TypedDatesAndTimesConvert)
{
    TMaskEdit date;
    date.SetEditMask(QString::fromLatin1(DateMask));
    date.show();
    date.setCursorPosition(0);
    QTest::keyClicks(&date, QStringLiteral("5.3.2024"));
    // Dates are day numbers, 45356 for 5 March 2024. The text converted here is " 5. 3.2024", so
    // the blanks that the mask leaves in short fields have to be accepted.
    EXPECT_NEAR(StrToDate(date.Text()), 45356.0, 1e-9);

    struct Bad {
        const char* keys;
        const char* message;
    };
    // The first entry is complete but no calendar date, the second leaves two year positions
    // untyped. The message quotes the text as Text() gives it, '_' marks included.
    const Bad dates[] = {
        {"31022024", "'31.02.2024' is not a valid date"},
        {"290220", "'29.02.20__' is not a valid date"},
    };
    for (const Bad& bad : dates) {
        SCOPED_TRACE(bad.keys);
        // The same entry serves both cases, so the earlier digits and the cursor position have to
        // go first.
        date.clear();
        date.setCursorPosition(0);
        QTest::keyClicks(&date, QString::fromLatin1(bad.keys));
        try {
            StrToDate(date.Text());
            // Reached when the conversion returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), bad.message);
        }
    }

    TMaskEdit time;
    time.SetEditMask(QString::fromLatin1(TimeMask));
    time.show();
    time.setCursorPosition(0);
    QTest::keyClicks(&time, QStringLiteral("9:0503"));
    // Times are fractions of a day: 9:05:03 is 32703 seconds, and 32703 / 86400 is about 0.3785.
    EXPECT_NEAR(StrToTime(time.Text()), (9 * 3600 + 5 * 60 + 3) / 86400.0, 1e-12);
    time.clear();
    time.setCursorPosition(0);
    // The mask checks digits, not ranges, so 24:00:00 can be typed and it is the conversion that
    // has to refuse it.
    QTest::keyClicks(&time, QStringLiteral("240000"));
    EXPECT_THROW(StrToTime(time.Text()), ConversionError);
}

} // namespace
