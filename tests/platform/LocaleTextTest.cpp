// Texts under the locale: every conversion runs once under a comma locale
// and once under a point locale, and the default locale is restored after.
#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include "common/Errors.h"
#include "platform/LocaleText.h"

namespace {

struct LocaleCase {
    // Also becomes the suffix of the test names, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    QLocale locale;
    char separator;
    char other; ///< the separator of the other kind, which must not pass
};

LocaleCase Comma() { return {"comma", QLocale(QLocale::German, QLocale::Germany), ',', '.'}; }
LocaleCase Point() { return {"point", QLocale::c(), '.', ','}; }

class LocaleTextTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale takes the default of that moment, so this has to come
        // before setDefault(). TearDown() runs even when the test body fails, so the change does
        // not reach other tests.
        saved_ = QLocale();
        QLocale::setDefault(GetParam().locale);
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    // "{s}" stands for the locale's separator, "{o}" for the other one.
    static QString Fill(const char* pattern)
    {
        // One table thus serves both locales: "251{s}5" becomes "251,5" under the comma locale and
        // "251.5" under the point locale, while "251{o}5" gives the opposite form. Text without a
        // placeholder is the same in both.
        QString text = QString::fromUtf8(pattern);
        text.replace(QStringLiteral("{s}"), QString(QLatin1Char(GetParam().separator)));
        text.replace(QStringLiteral("{o}"), QString(QLatin1Char(GetParam().other)));
        return text;
    }

private:
    QLocale saved_;
};

TEST_P(LocaleTextTest, DecimalSeparatorFollowsTheLocale)
{
    EXPECT_EQ(LocaleDecimalSeparator(), GetParam().separator);
}

TEST_P(LocaleTextTest, TextToRealAcceptsTheLocaleForm)
{
    struct Case {
        const char* name;
        const char* text;
        double expected;
    };
    // Blanks around the number are ignored, and digits may be lacking on one side of the
    // separator. An exponent shifts the value as usual: 4.81375E1 is 48.1375.
    const Case cases[] = {
        {"path loss", "251{s}5", 251.5},
        {"fraction", "0{s}125", 0.125},
        {"negative", "-10{s}5", -10.5},
        {"zero", "0", 0.0},
        {"blanks around", "  48{s}1375  ", 48.1375},
        {"plus sign", "+22{s}1", 22.1},
        {"exponent", "4{s}81375E1", 48.1375},
        {"small exponent", "2{s}5e-3", 0.0025},
        {"integer", "750", 750.0},
        {"trailing separator", "9{s}", 9.0},
        {"leading separator", "{s}5", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(StrToFloat(Fill(c.text)), c.expected, 1e-12);
    }
}

TEST_P(LocaleTextTest, TextThatIsNoNumberNamesItselfInTheError)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // The other separator must be refused and not skipped as a thousands mark, which would turn
    // "251.5" into 2515 under the comma locale. A separator or sign needs at least one digit
    // beside it, and an exponent needs digits of its own.
    const Case cases[] = {
        {"empty", ""},
        {"blank", " "},
        {"letters", "abc"},
        {"other separator", "251{o}5"},
        {"two separators", "1{s}2{s}3"},
        {"separator alone", "{s}"},
        {"lone minus", "-"},
        {"blank inside", "1 000"},
        {"exponent without digits", "1E"},
        {"non-ASCII", "12\u00b0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = Fill(c.text);
        try {
            StrToFloat(text);
            ADD_FAILURE() << "no error for '" << text.toStdString() << "'";
        } catch (const ConversionError& error) {
            // The message quotes the text as it was entered, without trimming: a single blank
            // appears as ' ' between the quotes.
            EXPECT_EQ(QString::fromStdString(error.what()),
                      QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }
}

TEST_P(LocaleTextTest, DisplayPatternsUseTheLocaleSeparator)
{
    struct Case {
        const char* name;
        const char* pattern;
        double value;
        const char* expected;
    };
    // A 0 in the pattern always yields a digit, a # only where one is needed. So 0.0 under
    // "##0.000" keeps its leading zero, while 0.4 under "#####" rounds to zero and leaves an empty
    // text. Surplus decimals are rounded: 48.13756 with four places becomes 48.1376.
    const Case cases[] = {
        {"station value", "##0.000", 48.1375, "48{s}138"},
        {"station value zero", "##0.000", 0.0, "0{s}000"},
        {"station value negative", "##0.000", -10.5, "-10{s}500"},
        {"station entry", "###0.0000", 48.13756, "48{s}1376"},
        {"link entry", "##0.0", 251.5, "251{s}5"},
        {"link entry tenth", "##0.0", 170.0, "170{s}0"},
        {"whole number", "#####", 2500.7, "2501"},
        {"whole number rounds to zero", "#####", 0.4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatFloat(c.pattern, c.value), Fill(c.expected));
    }
}

TEST_P(LocaleTextTest, GeneralFormUsesTheLocaleSeparator)
{
    struct Case {
        const char* name;
        double value;
        const char* expected;
    };
    // The general form writes only the decimals the value needs, so -10.0 has no separator at all.
    const Case cases[] = {
        {"latitude", 48.1375, "48{s}1375"},
        {"whole", -10.0, "-10"},
        {"half", 0.5, "0{s}5"},
        {"zero", 0.0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatToStr(c.value), Fill(c.expected));
    }
}

TEST_P(LocaleTextTest, GeneralFormReadsBackToTheSameValue)
{
    for (const double value : {48.1375, -0.000123, 12345.6789012345, 1.0 / 3.0}) {
        SCOPED_TRACE(value);
        // The tolerance is relative, since the text may drop the last binary digits. With 15
        // digits, 1/3 reads back as 0.333333333333333, off by about 3.3e-16 where 3.3e-15 is
        // allowed. The absolute value keeps the tolerance positive for negative numbers.
        EXPECT_NEAR(StrToFloat(FloatToStr(value)), value, std::abs(value) * 1e-14);
    }
}

TEST_P(LocaleTextTest, DatesReadAndWritten)
{
    struct Case {
        const char* name;
        const char* text;
        double dayNumber;
    };
    // Day numbers count whole days from 30.12.1899 as 0 and go negative before it. From 31.12.2023
    // at 45291, the 31 days of January and 29 of February lead to 45351 for the leap day. Dates
    // are written with points under both locales, so the texts need no placeholder.
    const Case cases[] = {
        {"epoch of the day numbers", "30.12.1899", 0.0},
        {"before the epoch", "29.12.1899", -1.0},
        {"J2000 date", "01.01.2000", 36526.0},
        {"leap day", "29.02.2024", 45351.0},
        {"year end", "31.12.2023", 45291.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(StrToDate(QString::fromLatin1(c.text)), c.dayNumber, 1e-9);
        EXPECT_EQ(DateToStr(c.dayNumber), QString::fromLatin1(c.text));
    }
    // As a masked entry leaves an optional day or month digit.
    EXPECT_NEAR(StrToDate(QStringLiteral(" 5. 3.2024")), 45356.0, 1e-9);
    // The date of an instant late in the day is still that day.
    EXPECT_EQ(DateToStr(45351.99), QStringLiteral("29.02.2024"));
}

TEST_P(LocaleTextTest, DatesThatDoNotExistNameTheText)
{
    // A day that does not exist is refused and not carried over: 31.02.2024 must not turn into
    // 02.03.2024. An unfilled mask position ("_") and a two-digit year are refused as well.
    for (const char* text : {"31.02.2024", "29.02.2023", "00.01.2024", "01.13.2024", "3_.02.2024", "", "1.1.24"}) {
        SCOPED_TRACE(text);
        try {
            StrToDate(QString::fromLatin1(text));
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid date");
        }
    }
}

TEST_P(LocaleTextTest, DateWithMonthName)
{
    // The separator tells which locale is running and so which column of the table applies.
    const bool comma = GetParam().separator == ',';
    struct Case {
        double dayNumber;
        const char* comma;
        const char* point;
    };
    // Every month: the German reader expects the three-letter standalone
    // forms, never the longer in-phrase ones ("März", "Juni", "Sept").
    const Case cases[] = {
        {36526.0, "01.Jan.2000", "01.Jan.2000"},
        {45338.0, "16.Feb.2024", "16.Feb.2024"},
        {45356.0, "05.M\u00e4r.2024", "05.Mar.2024"},
        {45367.0, "16.M\u00e4r.2024", "16.Mar.2024"},
        {45398.0, "16.Apr.2024", "16.Apr.2024"},
        {45428.0, "16.Mai.2024", "16.May.2024"},
        {45459.0, "16.Jun.2024", "16.Jun.2024"},
        {45489.0, "16.Jul.2024", "16.Jul.2024"},
        {45520.0, "16.Aug.2024", "16.Aug.2024"},
        {45551.0, "16.Sep.2024", "16.Sep.2024"},
        {45581.0, "16.Okt.2024", "16.Oct.2024"},
        {45612.0, "16.Nov.2024", "16.Nov.2024"},
        {45291.5, "31.Dez.2023", "31.Dec.2023"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dayNumber);
        // The expected text is decoded as UTF-8 because of the umlaut in the German March. The
        // last row, 45291.5, is noon and must still give the 31st.
        EXPECT_EQ(DateToStrWithMonthName(c.dayNumber), QString::fromUtf8(comma ? c.comma : c.point));
    }
}

TEST_P(LocaleTextTest, TimesReadAndWritten)
{
    struct Case {
        const char* name;
        const char* text;
        double fraction;
    };
    // Times are fractions of a day: 09:05:03 is 32703 seconds, and 32703 / 86400 is about 0.3785.
    // Writing has to round to the nearest second, as a product that falls just short of 32703
    // would otherwise show 09:05:02.
    const Case cases[] = {
        {"midnight", "00:00:00", 0.0},
        {"noon", "12:00:00", 0.5},
        {"morning", "09:05:03", (9 * 3600 + 5 * 60 + 3) / 86400.0},
        {"last second", "23:59:59", 86399 / 86400.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(StrToTime(QString::fromLatin1(c.text)), c.fraction, 1e-12);
        EXPECT_EQ(TimeToStr(c.fraction), QString::fromLatin1(c.text));
    }
    // A blank in place of the first hour digit is accepted when reading; writing fills that place
    // with a zero, as the morning row shows.
    EXPECT_NEAR(StrToTime(QStringLiteral(" 9:05:03")), (9 * 3600 + 5 * 60 + 3) / 86400.0, 1e-12);
}

TEST_P(LocaleTextTest, TimesOutOfRangeNameTheText)
{
    // The first three texts are each one step past the largest hour, minute or second. So 24:00:00
    // is an error and not the fraction 1.0, and the seconds may not be left out.
    for (const char* text : {"24:00:00", "12:60:00", "12:00:60", "1_:00:00", "12:00", ""}) {
        SCOPED_TRACE(text);
        try {
            StrToTime(QString::fromLatin1(text));
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid time");
        }
    }
}

// Runs each test of the suite once per locale and names the runs after the locale case, so a
// failure shows which separator was in use.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleTextTest, ::testing::Values(Comma(), Point()),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

} // namespace
