/*
 * Drives the AZ/EL window through its handlers and through simulated clicks and keys, then checks
 * the captions, the entries, the ephemeris state in the context and the bytes of the station file.
 * The fixture builds a new window for each test, in a temporary directory and on a clock that
 * moves only when told to. It does not activate the window: a test first writes the station file
 * and sets the clock, then calls FormActivate, which reads both. Messages meant for the user are
 * collected in a list, so a test can check their wording as well as their absence.
 */
#include "azel/DERErid.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iostream>
#include <memory>

#include "FakeClock.h"
#include "FakeFrame.h"
#include "FileSizeLimit.h"
#include "ScopedAppState.h"
#include "azel/core/StationFile.h"
#include "common/Errors.h"
#include "ephemeris/Ephemeris.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/LocaleText.h"
#include "platform/MainFrame.h"
#include "platform/MaskEdit.h"
#include "platform/Panel.h"

namespace {

QDateTime Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// The AZ/EL window inside a host of the frame's width, as in the frame's
// client area, working in a temporary directory on a stepped clock.
class AzElWindow : public ::testing::Test {
protected:
    // The order matters. The directory is checked before it becomes the current one, since station
    // files are written by bare name. The reporter, clock and frame are in the context before the
    // window is constructed on it. The C locale is set anew because some tests switch the default
    // to German.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir::setCurrent(dir.path());
        QLocale::setDefault(QLocale::c());
        saved.Context().errorReporter = [this](const QString& message) { errors << message; };
        saved.Context().clock = &clock;
        saved.Context().frame = &frame;
        SetClock(Utc(2000, 1, 1, 12, 0, 0));

        host = std::make_unique<QWidget>();
        host->resize(frame.width, 720);
        // The host is the parent and so deletes the window; the fixture holds it only through a
        // QPointer.
        form = new TForm2(host.get(), saved.Context());
        form->setGeometry(0, 0, frame.width, 720);
        host->show();
    }

    void TearDown() override
    {
        // Deletes the window while the clock, the frame and the error list still exist. Left to
        // the members' destructors, the list would go before the host, and the reporter captures
        // this fixture to reach it.
        host.reset();
    }

    // UTC and a local time one hour ahead of it.
    void SetClock(const QDateTime& utc)
    {
        clock.utc = utc;
        // Built from a bare date and time, so the local reading is one hour ahead whatever zone
        // the test machine is in. The hour is added to the full instant first, so that the date
        // follows: 23:30 on 31 December gives 00:30 on 1 January.
        clock.local = QDateTime(utc.addSecs(3600).date(), utc.addSecs(3600).time());
    }

    // Moves only the clock. The tests call Timer1Timer themselves afterwards, so a tick does not
    // have to wait for a real second to pass.
    void Advance(int seconds) { SetClock(clock.utc.addSecs(seconds)); }

    void WriteStations(const StationValues& values) { WriteFile(StationFileBytes(values)); }

    void WriteFile(const std::string& bytes)
    {
        // Opening for writing empties an existing file, and the QFile closes at the end of the
        // function, so the window finds exactly these bytes.
        QFile file(QString::fromLatin1(StationFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    std::string FileBytes() const
    {
        // The check follows links, so a link to /dev/zero, whose bytes never end, is not read
        // either. A directory and a link without a target give the same answer as a missing file;
        // tests that must tell them apart compare the file type as well.
        if (!std::filesystem::is_regular_file(StationFileName)) {
            return "<none>"; // a FIFO would block the test
        }
        QFile file(QString::fromLatin1(StationFileName));
        if (!file.open(QIODevice::ReadOnly)) {
            return "<none>";
        }
        return file.readAll().toStdString();
    }

    TPanel* P(int number) const
    {
        auto* panel = form->findChild<TPanel*>(QStringLiteral("Panel%1").arg(number));
        // EXPECT rather than ASSERT, because an ASSERT may only stand in a function returning
        // void. The message names the panel, which the bare pointer would not.
        EXPECT_NE(panel, nullptr) << "Panel" << number;
        return panel;
    }
    QString Caption(int number) const { return P(number)->Caption(); }
    template <typename T = QLineEdit>
    T* Entry(const char* name) const
    {
        auto* entry = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }
    // Replaces an entry's text as the user types it.
    static void Type(QLineEdit* entry, const QString& text)
    {
        // The old text is selected and deleted first, then the cursor goes to the start. That
        // matters for the masked date and time entries, whose separators stay in place: the digits
        // fill the positions from the left, so "31022024" becomes "31.02.2024".
        entry->setFocus();
        entry->selectAll();
        QTest::keyClick(entry, Qt::Key_Backspace);
        entry->home(false);
        QTest::keyClicks(entry, text);
    }
    void Click(int number) const { QTest::mouseClick(P(number), Qt::LeftButton); }
    // Deactivation as the platform runs it: what it raises goes to the box.
    void Deactivate() const { RunGuarded([&] { form->FormDeactivate(); }); }

    std::array<double, 4> Stations() const
    {
        // The same order as the lines of the station file: latitude then longitude, station 1
        // before station 2. Expected arrays can therefore be compared with the state and also be
        // turned into file bytes.
        const EphemerisState& s = saved.Context().ephemeris;
        return {s.Latitude1, s.Longitude1, s.Latitude2, s.Longitude2};
    }
    void ExpectStations(const std::array<double, 4>& expected) const
    {
        const std::array<double, 4> actual = Stations();
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-12) << "station value " << i;
        }
    }

    ScopedAppState saved;
    QTemporaryDir dir;
    FakeClock clock;
    FakeFrame frame;
    std::unique_ptr<QWidget> host;
    // Turns null by itself when the window is deleted, which lets a test check that closing did
    // not destroy it.
    QPointer<TForm2> form;
    QStringList errors;
};

// A panel's number and the caption expected in it, written with a decimal point. The comma-locale
// test uses the same table and swaps the point for a comma.
struct PanelText {
    int panel;
    const char* text;
};

// 1 January 2000 at 12:00 UTC, station 1 at 50 N 10 E, station 2 at 0 / 0.
const PanelText J2000Noon[] = {
    {27, "246.16"}, {29, "4.36"},   {32, "188.80"}, {34, "16.51"},   {37, "58.62"}, {45, "257.26"},
    {47, "30.55"},  {50, "178.06"}, {52, "66.95"},  {55, "87.16"},   {58, "58.03"}, {60, "-10.86"},
    {63, "359.17"}, {65, "-23.03"}, {68, "14.847"}, {70, "402460"},
};

} // namespace

TEST_F(AzElWindow, ShowsEveryValueOfTheMomentWithTheMoonUp)
{
    // Longitudes count west as positive, so the -10 here is 10 degrees east.
    WriteStations({50, -10, 0, 0});
    form->FormActivate();

    const EphemerisState& state = saved.Context().ephemeris;
    // The date and the time of day are held apart. DayCount belongs to the midnight that starts
    // the day, counted from noon of 1 January 2000, hence -0.5; TimeOfDay adds half a day, and the
    // sum is 0 at that noon. The tolerance of 0.0 asks for exact equality.
    EXPECT_NEAR(state.DayCount, -0.5, 0.0);
    EXPECT_NEAR(state.TimeOfDay, 0.5, 0.0);
    for (const PanelText& expected : J2000Noon) {
        SCOPED_TRACE(expected.panel);
        EXPECT_EQ(Caption(expected.panel), QString::fromLatin1(expected.text));
    }
    EXPECT_EQ(Caption(17), QStringLiteral("01.Jan.2000"));
    EXPECT_EQ(Caption(20), QStringLiteral("12:00:00"));
    EXPECT_EQ(Caption(18), TForm2::LiveTitle);
    // The Moon's azimuth and elevation at station 1 (27, 29) and at station 2 (45, 47).
    for (int panel : {27, 29, 45, 47}) {
        EXPECT_EQ(P(panel)->FontColor(), Red) << "Panel" << panel;
    }
    // The Sun keeps the colour of the layout.
    EXPECT_EQ(P(32)->FontColor(), Blue);
    // The Moon's distance from each station is checked for its form only: whole kilometres in six
    // digits. The text "out of range" would fail the match, so this also shows that both distances
    // are really there.
    const QRegularExpression wholeKm(QStringLiteral("^[0-9]{6}$"));
    EXPECT_TRUE(wholeKm.match(Caption(73)).hasMatch()) << Caption(73).toStdString();
    EXPECT_TRUE(wholeKm.match(Caption(75)).hasMatch()) << Caption(75).toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, WorksOnTheContextItWasHandedNotTheCurrentOne)
{
    // A copy, not a reference: it must hold the values from before the second window ran.
    const EphemerisState before = saved.Context().ephemeris;
    WriteStations({50, -10, 0, 0});
    FakeClock ownClock;
    ownClock.utc = Utc(2000, 1, 2, 6, 0, 0);
    ownClock.local = ownClock.utc;
    FakeFrame ownFrame;
    // Declared before the host below, so that it outlives the window: locals are destroyed in
    // reverse order, and the host takes its child window with it.
    AppContext own;
    own.clock = &ownClock;
    own.frame = &ownFrame;
    QWidget ownHost;
    auto* ownForm = new TForm2(&ownHost, own);
    ownForm->FormActivate();
    ownForm->Timer1Timer();

    // The instant and the stations land in the window's own context, from
    // its own clock; the current context keeps its untouched state.
    EXPECT_NEAR(own.ephemeris.DayCount, 0.5, 0.0);
    EXPECT_NEAR(own.ephemeris.TimeOfDay, 0.25, 1e-9);
    EXPECT_NEAR(own.ephemeris.Latitude1, 50.0, 0.0);
    EXPECT_NEAR(saved.Context().ephemeris.DayCount, before.DayCount, 0.0);
    EXPECT_NEAR(saved.Context().ephemeris.TimeOfDay, before.TimeOfDay, 0.0);
    EXPECT_NEAR(saved.Context().ephemeris.Latitude1, before.Latitude1, 0.0);
    EXPECT_EQ(ownForm->findChild<TPanel*>(QStringLiteral("Panel20"))->Caption(), QStringLiteral("06:00:00"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, MoonBelowTheHorizonTurnsBlueAndOutOfRange)
{
    WriteStations({50, -10, 0, 0});
    // Twelve hours before the usual instant, with the same stations, so only the clock accounts
    // for the different picture.
    SetClock(Utc(2000, 1, 1, 0, 0, 0));
    form->FormActivate();

    for (int panel : {27, 29, 45, 47}) {
        EXPECT_EQ(P(panel)->FontColor(), Blue) << "Panel" << panel;
    }
    EXPECT_EQ(Caption(73), QStringLiteral("out of range"));
    EXPECT_EQ(Caption(75), QStringLiteral("out of range"));
    // The elevations are still shown, below zero.
    EXPECT_TRUE(Caption(29).startsWith('-')) << Caption(29).toStdString();
    EXPECT_TRUE(Caption(47).startsWith('-')) << Caption(47).toStdString();

    // The Moon rising again brings back red figures and the distances.
    SetClock(Utc(2000, 1, 1, 12, 0, 0));
    // A tick alone must recompute everything; the window is not activated again.
    form->Timer1Timer();
    EXPECT_EQ(P(27)->FontColor(), Red);
    EXPECT_NE(Caption(73), QStringLiteral("out of range"));
}

TEST_F(AzElWindow, EqualStationsShowEqualBlocks)
{
    WriteStations({-33.9, -18.4, -33.9, -18.4});
    form->FormActivate();
    // Each pair holds the panel of station 1 and its counterpart for station 2, from the
    // coordinates (22/40, 24/42) to the distance (73/75).
    const std::pair<int, int> pairs[] = {{22, 40}, {24, 42}, {27, 45}, {29, 47}, {32, 50},
                                         {34, 52}, {37, 55}, {73, 75}};
    for (const auto& [first, second] : pairs) {
        EXPECT_EQ(Caption(first), Caption(second)) << "Panel" << first << " / Panel" << second;
        // Two empty captions would be equal too, so the comparison above proves something only
        // together with this check.
        EXPECT_FALSE(Caption(first).isEmpty()) << "Panel" << first;
    }
}

TEST_F(AzElWindow, CommaLocaleShowsCommas)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    WriteStations({50, -10, 0, 0});
    form->FormActivate();

    for (const PanelText& expected : J2000Noon) {
        SCOPED_TRACE(expected.panel);
        EXPECT_EQ(Caption(expected.panel), QString::fromLatin1(expected.text).replace('.', ','));
    }
    EXPECT_EQ(Caption(22), QStringLiteral("50,000"));
    EXPECT_EQ(Caption(24), QStringLiteral("-10,000"));
    EXPECT_EQ(Caption(40), QStringLiteral("0,000"));
    EXPECT_EQ(Caption(42), QStringLiteral("0,000"));
    // The entry shows the number as short as it goes, while the panel above always shows three
    // decimals.
    EXPECT_EQ(Entry("Edit1")->text(), QStringLiteral("50"));
    // The data file keeps its points whatever the locale.
    Deactivate();
    EXPECT_EQ(FileBytes(), StationFileBytes({50, -10, 0, 0}));
}

TEST_F(AzElWindow, ClockTickFollowsTheClockOverMidnight)
{
    // The timer already runs before the first activation, at one tick a second.
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);

    // The 999 ms show that fractions are cut, not rounded: rounding would already display midnight
    // here. One second later the clock stands at 00:00:00.999, and ClockTime must still be exactly
    // 0.
    SetClock(Utc(1999, 12, 31, 23, 59, 59, 999));
    form->FormActivate();
    EXPECT_EQ(Caption(20), QStringLiteral("23:59:59"));
    EXPECT_EQ(Caption(17), QStringLiteral("31.Dec.1999"));

    Advance(1);
    form->Timer1Timer();
    EXPECT_EQ(Caption(20), QStringLiteral("00:00:00"));
    EXPECT_EQ(Caption(17), QStringLiteral("01.Jan.2000"));
    // 36526 is the day number of 1 January 2000, so the date has moved on together with the time.
    EXPECT_NEAR(saved.Context().ephemeris.ClockDate, 36526, 0.0);
    EXPECT_NEAR(saved.Context().ephemeris.ClockTime, 0.0, 0.0);
    // The update cycle ran on the new reading.
    EXPECT_NEAR(saved.Context().ephemeris.DayCount, -0.5, 0.0);
    EXPECT_NEAR(saved.Context().ephemeris.TimeOfDay, 0.0, 0.0);
}

TEST_F(AzElWindow, DateEntryOpensWithTheLocalDateAndTimeEntryWithTheClockTime)
{
    // 23:30 UTC on 31 December is already 1 January locally.
    SetClock(Utc(1999, 12, 31, 23, 30, 0));
    form->FormActivate();
    auto* date = Entry<TMaskEdit>("MaskEdit1");
    auto* time = Entry<TMaskEdit>("MaskEdit2");
    EXPECT_FALSE(date->isVisible());
    EXPECT_FALSE(time->isVisible());

    Click(17);
    EXPECT_TRUE(date->isVisible());
    EXPECT_EQ(date->geometry(), P(17)->rect());
    EXPECT_EQ(date->Text(), QStringLiteral("01.01.2000"));
    // Only the entry offers the local date; the panel keeps the UTC one.
    EXPECT_EQ(Caption(17), QStringLiteral("31.Dec.1999"));

    // The clock goes on underneath the open entry.
    Advance(1);
    form->Timer1Timer();
    EXPECT_EQ(Caption(20), QStringLiteral("23:30:01"));

    // Opening the time entry closes the date entry, and the time offered is the clock's reading
    // after the tick, not the one from the activation.
    Click(20);
    EXPECT_FALSE(date->isVisible());
    EXPECT_TRUE(time->isVisible());
    EXPECT_EQ(time->Text(), QStringLiteral("23:30:01"));

    // Opening a station entry closes the time entry without taking it.
    Click(22);
    EXPECT_FALSE(time->isVisible());
    EXPECT_TRUE(Entry("Edit1")->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, InvalidDateOrTimeIsReportedAndLeavesTheEntryOpen)
{
    // The entry typed in, the panel clicked to take it, and the message expected. The title (18)
    // reads the date before the time, the labels 16 and 19 read the time first; the cases with
    // both entries bad make that order visible through the one message that appears.
    struct Case {
        const char* name;
        const char* date; // typed unless empty
        const char* time;
        int clicked;
        const char* error;
    };
    const Case cases[] = {
        {"no 31 February, title", "31022024", "", 18, "'31.02.2024' is not a valid date"},
        {"month 13, Date label", "01132024", "", 16, "'01.13.2024' is not a valid date"},
        {"hour 25, Time-UTC label", "", "250000", 19, "'25:00:00' is not a valid time"},
        {"both bad, title takes the date first", "31022024", "126000", 18, "'31.02.2024' is not a valid date"},
        {"both bad, Date label takes the time first", "31022024", "126000", 16, "'12:60:00' is not a valid time"},
        {"both bad, Time-UTC label takes the time first", "31022024", "126000", 19,
         "'12:60:00' is not a valid time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        form->FormActivate();
        auto* date = Entry<TMaskEdit>("MaskEdit1");
        auto* time = Entry<TMaskEdit>("MaskEdit2");
        // The time is typed before the date, so in the cases with both, opening the date entry
        // hides the time entry. Its text survives that, or the bad time could not be reported
        // afterwards.
        if (*c.time != '\0') {
            Click(20);
            Type(time, QString::fromLatin1(c.time));
        }
        if (*c.date != '\0') {
            Click(17);
            Type(date, QString::fromLatin1(c.date));
        }
        // The entry opened last, which is the one that must still be visible after the failed
        // click.
        TMaskEdit* open = *c.date != '\0' ? date : time;
        Click(c.clicked);
        // Exactly one message: the first bad entry ends the click, and the second one is not
        // looked at. The title and the time checked below show that nothing was taken in part.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.front(), QString::fromLatin1(c.error));
        EXPECT_TRUE(open->isVisible());
        EXPECT_EQ(Caption(18), TForm2::LiveTitle);
        EXPECT_EQ(Caption(20), QStringLiteral("12:00:00"));
    }
}

TEST_F(AzElWindow, TypedDateAndTimeSetTheWindowClock)
{
    struct Case {
        const char* name;
        const char* date; // typed unless empty
        const char* time;
        const char* shownDate;
        const char* shownTime;
    };
    const Case cases[] = {
        {"date only keeps the time shown", "24122023", "", "24.Dec.2023", "12:00:00"},
        {"time only keeps the date shown", "", "081530", "01.Jan.2000", "08:15:30"},
        {"both", "29022024", "235959", "29.Feb.2024", "23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the tick further down moves the clock. The 400 ms must
        // not show up in a time that is kept or typed.
        SetClock(Utc(2000, 1, 1, 12, 0, 0, 400));
        form->FormActivate();
        if (*c.date != '\0') {
            Click(17);
            Type(Entry<TMaskEdit>("MaskEdit1"), QString::fromLatin1(c.date));
        }
        if (*c.time != '\0') {
            Click(20);
            Type(Entry<TMaskEdit>("MaskEdit2"), QString::fromLatin1(c.time));
        }
        // Takes both entries at once. An entry that was never opened contributes the value on
        // display: typing only 08:15:30 keeps 01.Jan.2000, typing only the date keeps 12:00:00.
        Click(18);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_FALSE(Entry<TMaskEdit>("MaskEdit1")->isVisible());
        EXPECT_FALSE(Entry<TMaskEdit>("MaskEdit2")->isVisible());
        EXPECT_EQ(Caption(17), QString::fromLatin1(c.shownDate));
        EXPECT_EQ(Caption(20), QString::fromLatin1(c.shownTime));
        EXPECT_EQ(Caption(18), TForm2::SetTimeTitle);

        // Runs on a second a tick; an activation keeps the set time.
        Advance(1);
        form->Timer1Timer();
        // The expected time is computed instead of listed. QTime wraps at midnight, so the case of
        // 23:59:59 expects 00:00:00 after its tick.
        const QTime shown = QTime::fromString(QString::fromLatin1(c.shownTime), QStringLiteral("HH:mm:ss"));
        EXPECT_EQ(Caption(20), shown.addSecs(1).toString(QStringLiteral("HH:mm:ss")));
        Deactivate();
        form->FormActivate();
        EXPECT_EQ(Caption(20), shown.addSecs(1).toString(QStringLiteral("HH:mm:ss")));
        EXPECT_EQ(Caption(18), TForm2::SetTimeTitle);

        // Taking the entries without typing goes back to UTC.
        Click(18);
        EXPECT_EQ(Caption(18), TForm2::LiveTitle);
        EXPECT_EQ(Caption(17), QStringLiteral("01.Jan.2000"));
        // The live clock has gone on underneath by the one second of Advance, and the hand-set
        // time leaves no offset behind. The window is back on UTC, ready for the next case.
        EXPECT_EQ(Caption(20), QStringLiteral("12:00:01"));
    }
}

TEST_F(AzElWindow, SetTimeDrivesTheComputedValues)
{
    WriteStations({50, -10, 0, 0});
    form->FormActivate();
    ASSERT_EQ(P(27)->FontColor(), Red);
    Click(20);
    Type(Entry<TMaskEdit>("MaskEdit2"), QStringLiteral("000000"));
    // The "Time-UTC" label takes the entry just as the title does. The date was not typed and
    // stays 1 January, so DayCount remains -0.5 while TimeOfDay drops to 0.
    Click(19);
    // The same as the live clock at midnight: the Moon below both horizons.
    EXPECT_EQ(P(27)->FontColor(), Blue);
    EXPECT_EQ(Caption(73), QStringLiteral("out of range"));
    EXPECT_NEAR(saved.Context().ephemeris.TimeOfDay, 0.0, 0.0);
    EXPECT_NEAR(saved.Context().ephemeris.DayCount, -0.5, 0.0);
}

TEST_F(AzElWindow, OpeningAStationEntryRoundsItsValueToFourDecimals)
{
    // The panel to click, the entry it opens, the place of its value in the station array, and the
    // text the entry must then show.
    struct Case {
        int panel;
        const char* entry;
        std::size_t index;
        const char* text;
    };
    const Case cases[] = {
        {22, "Edit1", 0, "48.1376"},
        {24, "Edit2", 1, "-10.1235"},
        {40, "Edit3", 2, "0.0000"},
        {42, "Edit4", 3, "123.0000"},
    };
    // Values with more decimals than an entry shows. 0.00004 rounds away to 0.0000, and 123 gains
    // four zeros.
    const std::array<double, 4> stored{48.13756, -10.12345, 0.00004, 123};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Written anew each time: the previous case left a rounded value in the state, and the
        // activation that follows brings back the full ones from the file.
        WriteStations(stored);
        form->FormActivate();
        Click(c.panel);
        for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"}) {
            EXPECT_EQ(Entry(name)->isVisible(), std::string(name) == c.entry) << name;
        }
        EXPECT_EQ(Entry(c.entry)->geometry(), P(c.panel)->rect());
        EXPECT_EQ(Entry(c.entry)->text(), QString::fromLatin1(c.text));
        std::array<double, 4> expected = stored;
        // The rounding reaches the state, not only the text: after Panel22 is clicked, latitude 1
        // is 48.1376 instead of 48.13756. The other three keep their full digits.
        expected[c.index] = QString::fromLatin1(c.text).toDouble();
        ExpectStations(expected);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, LabelsAndHeadersTakeTheStationEntries)
{
    // The coordinate labels of both stations and three header rows. Edit3 belongs to station 2, so
    // a click on a label of station 1, such as 21, has to take it as well.
    for (int clicked : {21, 23, 39, 41, 2, 7, 12}) {
        SCOPED_TRACE(clicked);
        WriteStations({1, 2, 3, 4});
        form->FormActivate();
        Click(40);
        // The blanks around the number and the exponent must be accepted.
        Type(Entry("Edit3"), QStringLiteral(" -33.25e0 "));
        Click(clicked);
        EXPECT_FALSE(Entry("Edit3")->isVisible());
        ExpectStations({1, 2, -33.25, 4});
        EXPECT_EQ(Caption(40), QStringLiteral("-33.250"));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, CommaTypedInOneEntryTakesEffectWhenTheNextOpens)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    WriteStations({1, 2, 3, 4});
    form->FormActivate();
    Click(22);
    Type(Entry("Edit1"), QStringLiteral("50,5"));
    // Opening Edit2 is what takes Edit1; no label or header is clicked in between. The comma is
    // read by the rules of the German locale set above.
    Click(24);
    ExpectStations({50.5, 2, 3, 4});
    EXPECT_FALSE(Entry("Edit1")->isVisible());
    EXPECT_TRUE(Entry("Edit2")->isVisible());
    EXPECT_EQ(Caption(22), QStringLiteral("50,500"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, BadStationTextIsReportedAndStopsTheRest)
{
    WriteStations({1, 2, 3, 4});
    const std::string file = FileBytes();
    form->FormActivate();
    Click(22);
    Type(Entry("Edit1"), QStringLiteral("9"));
    Click(24);
    Type(Entry("Edit2"), QStringLiteral("abc"));
    Click(42); // opens Edit4, then takes all four: Edit2 fails
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("'abc' is not a valid floating point value"));
    // The 9 was taken when Edit2 opened, before anything failed. The bad text leaves longitude 1
    // at its 2, and the caption agrees with the state.
    ExpectStations({9, 2, 3, 4});
    EXPECT_EQ(Caption(24), QStringLiteral("2.000"));
    EXPECT_TRUE(Entry("Edit4")->isVisible());

    errors.clear();
    Click(2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("'abc' is not a valid floating point value"));
    EXPECT_TRUE(Entry("Edit4")->isVisible()); // nothing hidden

    errors.clear();
    // Deactivating takes the entries before it writes. The bad text therefore stops the save as a
    // whole, and the file keeps even its old latitude 1, although 9 is already in force.
    Deactivate();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("'abc' is not a valid floating point value"));
    EXPECT_EQ(FileBytes(), file);
}

TEST_F(AzElWindow, ActivationReadsTheStationFile)
{
    struct Case {
        const char* name;
        const char* bytes; // nullptr: no file
        std::array<double, 4> expected;
    };
    // A missing file and an empty one differ: the first gives the home position, the second four
    // zeros, as missing lines read as 0. With LF alone there is just one line, because only a CR
    // ends it; its first number counts and the 7 and 8 are never reached.
    const Case cases[] = {
        {"no file: home and 0 / 0", nullptr, {StationHome.Latitude, StationHome.Longitude, 0, 0}},
        {"two lines", "51.5\r\n-0.25\r\n", {51.5, -0.25, 0, 0}},
        {"LF only", "51.5\n-0.25\n7\n8\n", {51.5, 0, 0, 0}},
        {"empty", "", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The deactivation at the end of the previous case has written a file, which would spoil
        // the case without one.
        QFile::remove(QString::fromLatin1(StationFileName));
        if (c.bytes != nullptr) {
            WriteFile(c.bytes);
        }
        // A stale value that none of the cases expects, so the activation must be seen to replace
        // it.
        saved.Context().ephemeris.Latitude2 = 99;
        form->FormActivate();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ExpectStations(c.expected);
        EXPECT_EQ(Caption(40), QStringLiteral("0.000"));
        EXPECT_EQ(Entry("Edit3")->text(), QStringLiteral("0"));
        if (c.bytes == nullptr) {
            EXPECT_EQ(FileBytes(), "<none>"); // nothing written on reading
        }
        // The same values come back out in the program's own form: four lines, even where the file
        // had two, none, or did not exist.
        Deactivate();
        EXPECT_EQ(FileBytes(), StationFileBytes(c.expected));
    }
}

// A station file the program cannot read completely is reported in words
// (where, what, what follows), the window works on with the defaults for what
// the file did not give, and the file is not touched: neither by the
// deactivations that follow nor by later activations, which do not report it
// again.
TEST_F(AzElWindow, StationFileReadOnlyInPartIsReportedAndKept)
{
    const std::string badLine = "48.1375 home\r\n11,5\r\n-33.9\r\n151.2\r\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error; // the start of the message
        std::array<double, 4> expected;
    };
    const std::string name = StationFileName;
    // The first two cases fail line by line: what can be read is used, and each bad line leaves
    // its own default. In the others the file gives nothing, and station 1 gets the home position.
    // Two sizes lie just beyond a limit: 70 digits are quoted as 64 and dots, and 70000 bytes
    // exceed 64 KiB, which is 65536.
    const Case cases[] = {
        {"decimal comma on line 2", [&] { WriteFile(badLine); },
         "EMEData.Dat, line 2: '11,5' is not a number (a decimal point is needed). Station 1's longitude keeps its "
         "default; EMEData.Dat is left as it is until you enter it.",
         {48.1375, StationHome.Longitude, -33.9, 151.2}},
        {"a word on line 3 and too long a number on line 4",
         [&] { WriteFile("1\r\n2\r\nnorth\r\n" + std::string(70, '1') + "\r\n"); },
         "EMEData.Dat, line 3: 'north' is not a number. EMEData.Dat, line 4: '" + std::string(64, '1')
             + "...' is not a number. Station 2 keeps its defaults; EMEData.Dat is left as it is until you enter them.",
         {1, 2, 0, 0}},
        {"a directory of that name", [&] { ASSERT_TRUE(QDir().mkdir(QString::fromStdString(name))); },
         "Cannot open file EMEData.Dat: Is a directory. Both stations keep their defaults; EMEData.Dat is left as it is.",
         {StationHome.Latitude, StationHome.Longitude, 0, 0}},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); },
         "Cannot open file EMEData.Dat: it is a named pipe (FIFO), not a regular file. Both stations keep their "
         "defaults",
         {StationHome.Latitude, StationHome.Longitude, 0, 0}},
        {"a link to a device", [&] { ASSERT_EQ(::symlink("/dev/zero", name.c_str()), 0); },
         "Cannot open file EMEData.Dat: it is a device, not a regular file.",
         {StationHome.Latitude, StationHome.Longitude, 0, 0}},
        {"a link that leads nowhere", [&] { ASSERT_EQ(::symlink("gone/EMEData.Dat", name.c_str()), 0); },
         "Cannot open file EMEData.Dat: it is a link to a file that does not exist.",
         {StationHome.Latitude, StationHome.Longitude, 0, 0}},
        {"larger than any station file", [&] { WriteFile(std::string(70000, '1')); },
         "Cannot read file EMEData.Dat: it is larger than 64 KiB",
         {StationHome.Latitude, StationHome.Longitude, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the last case left, a directory included. For a link it removes the link
        // itself, not its target.
        std::filesystem::remove_all(name);
        c.make();
        // Looks at the link itself rather than at what it points to, so a link replaced by a
        // regular file would be noticed even if the contents read the same.
        const auto before = std::filesystem::symlink_status(name).type();
        const std::string bytesBefore = FileBytes();
        EphemerisState& state = saved.Context().ephemeris;
        // Marks the state with a value no case expects, so that a default must really have been
        // written over it.
        state.Latitude1 = state.Longitude1 = state.Latitude2 = state.Longitude2 = 77;
        errors.clear();
        // A new window for every case, because one window reports a file it cannot read only once.
        // It lives on the stack and is destroyed before the host, which then no longer counts it
        // among its children.
        TForm2 fresh(host.get(), saved.Context());
        fresh.setGeometry(0, 0, frame.width, 720);
        fresh.FormActivate();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().startsWith(QString::fromStdString(c.error))) << errors.front().toStdString();
        ExpectStations(c.expected);
        // The window is complete and usable: results and entries are there.
        EXPECT_NE(fresh.findChild<TPanel*>(QStringLiteral("Panel27"))->Caption(), QString());
        EXPECT_EQ(fresh.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), FloatToStr(c.expected[1]));

        // Two rounds of leaving and returning: no save may touch the file, and the count of
        // messages must stay at the one from the first activation. FormDeactivate is called
        // directly, so an exception would reach the check instead of the error box.
        for (int round = 0; round < 2; ++round) {
            EXPECT_NO_THROW(fresh.FormDeactivate());
            fresh.FormActivate();
        }
        EXPECT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        ExpectStations(c.expected);
        EXPECT_EQ(std::filesystem::symlink_status(name).type(), before);
        EXPECT_EQ(FileBytes(), bytesBefore);
        EXPECT_FALSE(std::filesystem::exists("gone")) << "a link's missing target is not created";
        std::filesystem::remove_all(name);
    }
}

// Once the user has entered what the file could not give, the file is
// written: the values read from it, and the user's.
TEST_F(AzElWindow, FileReadInPartIsWrittenOnlyOnceTheUserEnteredTheRest)
{
    WriteFile("48.1375 home\r\n11,5\r\n-33.9\r\n151.2\r\n");
    const std::string file = FileBytes();
    form->FormActivate();
    ASSERT_EQ(errors.size(), 1);
    errors.clear();

    // Another value of the user's cannot be saved yet without putting the
    // default in place of line 2: said, and nothing written.
    Click(22);
    Type(Entry("Edit1"), QStringLiteral("50"));
    Click(2);
    Deactivate();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(), QStringLiteral("EMEData.Dat was not written: station 1's longitude was not read from it "
                                             "and has not been entered. Enter it to save the stations."));
    EXPECT_EQ(FileBytes(), file);

    // The file still says 48.1375, but the 50 typed earlier stays: an activation after a save that
    // was held back does not read the file over the user's value.
    form->FormActivate();
    ExpectStations({50, StationHome.Longitude, -33.9, 151.2});
    Click(24);
    Type(Entry("Edit2"), QStringLiteral("11.5"));
    errors.clear();
    // Longitude 1 has now been entered, so the save goes through. It joins 50 and 11.5 from the
    // user with -33.9 and 151.2 from the file.
    Deactivate();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(FileBytes(), StationFileBytes({50, 11.5, -33.9, 151.2}));
}

// A save that fails raises from the deactivation, so that whoever ends the
// window's turn (the frame closing the program) can stop and let the user
// mend the entry; the file keeps its old values meanwhile.
TEST_F(AzElWindow, FailedSaveRaisesFromTheDeactivation)
{
    WriteStations({52.812, 2, 3, 4});
    const std::string file = FileBytes();
    form->FormActivate();
    Click(22);
    Type(Entry("Edit1"), QStringLiteral("50.5"));
    Click(40);
    Type(Entry("Edit3"), QStringLiteral("abc"));
    // Called directly and not through the fixture's Deactivate, whose guard would catch the
    // exception and turn it into a message.
    EXPECT_THROW(form->FormDeactivate(), ConversionError);
    EXPECT_EQ(FileBytes(), file);
    {
        // With the entry mended, the next obstacle is the write itself. The block confines the
        // size limit to this one attempt, so that the save after it can succeed.
        Type(Entry("Edit3"), QStringLiteral("3"));
        FileSizeLimit limit(10);
        EXPECT_THROW(form->FormDeactivate(), InOutError);
    }
    EXPECT_EQ(FileBytes(), file);
    // The third attempt needs no new typing: 50.5 and 3 are still there after both failures.
    EXPECT_NO_THROW(form->FormDeactivate());
    EXPECT_EQ(FileBytes(), StationFileBytes({50.5, 2, 3, 4}));
}

TEST_F(AzElWindow, FailedSaveKeepsTheTypedValuesUntilASaveSucceeds)
{
    WriteStations({1, 2, 3, 4});
    const std::string file = FileBytes();
    form->FormActivate();
    Click(22);
    Type(Entry("Edit1"), QStringLiteral("7.5"));
    {
        // The limit must be gone before the later save, hence the block. The guarded call is used
        // here because this test checks the wording of the message.
        FileSizeLimit limit(10);
        Deactivate();
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QString::fromLatin1(StationFileName))) << errors.front().toStdString();
    EXPECT_EQ(errors.front(), QStringLiteral("Cannot write file EMEData.Dat: File too large. The stations as entered "
                                             "stay in force until a save succeeds."));
    EXPECT_EQ(FileBytes(), file);

    // The next activation keeps what was typed rather than the older file.
    form->FormActivate();
    ExpectStations({7.5, 2, 3, 4});
    EXPECT_EQ(Entry("Edit1")->text(), QStringLiteral("7.5"));
    EXPECT_TRUE(Entry("Edit1")->isVisible()); // an open station entry stays open

    // A save that succeeds ends that: the file is read again.
    Deactivate();
    EXPECT_EQ(FileBytes(), StationFileBytes({7.5, 2, 3, 4}));
    // Changes the file behind the window's back. That the next activation shows these values
    // proves that the typed ones no longer take precedence.
    WriteStations({-1, -2, -3, -4});
    form->FormActivate();
    ExpectStations({-1, -2, -3, -4});
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(AzElWindow, PanelsTakeTheirWidthsFromTheFrame)
{
    struct Case {
        int frameWidth;
        int rowHeight;
        int w1;
        int wl;
        int wv;
    };
    // The widths agree with a sixth, a quarter and 5/24 of the frame, rounded: 1366 gives 227.67,
    // 341.5 and 284.58, hence 228, 342 and 285.
    const Case cases[] = {
        {1024, 46, 171, 256, 213},
        {1280, 62, 213, 320, 267},
        {1366, 46, 228, 342, 285},
    };
    // Panels grouped by the width they share: the outer fields of the top bar, the labels, the
    // values, and the units at the right.
    const int topBar[] = {16, 17, 19, 20};
    const int labels[] = {21, 23, 26, 28, 31, 33, 36, 39, 41, 44, 46, 49, 51, 54, 57, 59, 62, 64, 67, 69, 72, 74};
    const int values[] = {22, 24, 27, 29, 32, 34, 37, 40, 42, 45, 47, 50, 52, 55, 58, 60, 63, 65, 68, 70, 73, 75};
    const int units[] = {25, 30, 35, 38, 43, 48, 53, 56, 61, 66, 71};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        // The window asks the frame for these figures when it is activated, so they are set first,
        // and the window itself is resized to match.
        frame.width = c.frameWidth;
        frame.rowHeight = c.rowHeight;
        form->resize(c.frameWidth, 720);
        form->FormActivate();
        for (int n : topBar) {
            EXPECT_EQ(P(n)->width(), c.w1) << "Panel" << n;
        }
        // The title takes what the four outer fields leave, so rounding never opens a gap: 1024 -
        // 4 * 171 = 340. The units column does the same in its rows, with 1024 - 2 * 256 - 2 * 213
        // = 86.
        EXPECT_EQ(P(18)->width(), c.frameWidth - 4 * c.w1);
        EXPECT_EQ(P(18)->x(), 2 * c.w1);
        EXPECT_EQ(P(19)->x(), c.frameWidth - c.w1); // "Time-UTC" at the right end
        for (int n : labels) {
            EXPECT_EQ(P(n)->width(), c.wl) << "Panel" << n;
        }
        for (int n : values) {
            EXPECT_EQ(P(n)->width(), c.wv) << "Panel" << n;
        }
        for (int n : units) {
            EXPECT_EQ(P(n)->width(), c.frameWidth - 2 * c.wl - 2 * c.wv) << "Panel" << n;
            EXPECT_EQ(P(n)->x(), 2 * c.wl + 2 * c.wv) << "Panel" << n;
        }
        // Fifteen rows, top to bottom, each RowHeight high.
        const int rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10, 12, 13, 14, 15};
        // A list and not a counter, because Panel11 is the ninth row, above Panel9 and Panel10. At
        // a row height of 46 it starts at 8 * 46 = 368.
        for (int i = 0; i < 15; ++i) {
            EXPECT_EQ(P(rows[i])->geometry(), QRect(0, i * c.rowHeight, c.frameWidth, c.rowHeight))
                << "Panel" << rows[i];
        }
        EXPECT_EQ(P(27)->height(), c.rowHeight);
    }
}

TEST_F(AzElWindow, StationEntryOpenAtDeactivationIsOpenAndRefilledAfter)
{
    WriteStations({1, 2, 3, 4});
    form->FormActivate();
    Click(42);
    Type(Entry("Edit4"), QStringLiteral("-12.50"));
    // No click takes the entry first: deactivating must read the open entry itself. On return the
    // text comes from the stored number, so "-12.50" has become "-12.5".
    Deactivate();
    EXPECT_EQ(FileBytes(), StationFileBytes({1, 2, 3, -12.5}));
    form->FormActivate();
    EXPECT_TRUE(Entry("Edit4")->isVisible());
    EXPECT_EQ(Entry("Edit4")->text(), QStringLiteral("-12.5"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, ClosingInsideTheFrameSavesAndMinimises)
{
    WriteStations({1, 2, 3, 4});
    QMdiArea area;
    // The area takes the window over from the fixture's host and deletes it when the test body
    // ends; the host then has nothing left to delete.
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.resize(1024, 720);
    area.show();
    sub->showMaximized();
    form->FormActivate();
    Click(22);
    Type(Entry("Edit1"), QStringLiteral("33"));

    // A refused close returns false. The window has used the request to save and to minimise
    // itself, and the checks below make sure that it still exists and is still listed in the area.
    EXPECT_FALSE(sub->close());
    EXPECT_EQ(FileBytes(), StationFileBytes({33, 2, 3, 4}));
    EXPECT_TRUE(sub->isMinimized());
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(AzElWindow, EveryCaptionFitsItsPanelOnTheSmallestScreen)
{
    // 1024 wide is the narrowest frame the window is laid out for; the
    // longest texts are the hand-set title, the long labels and "out of range".
    WriteStations({50, -10, -89.9999, 179.9999});
    // At midnight the Moon is below both horizons, which brings up the "out of range" texts. The
    // time typed below is only a second later, so they stay while the longer title appears.
    SetClock(Utc(2000, 1, 1, 0, 0, 0));
    form->FormActivate();
    Click(20);
    Type(Entry<TMaskEdit>("MaskEdit2"), QStringLiteral("000001"));
    Click(18);
    // These two make sure that the long texts are really on display; otherwise the measuring below
    // could pass on shorter ones.
    ASSERT_EQ(Caption(18), TForm2::SetTimeTitle);
    ASSERT_EQ(Caption(73), QStringLiteral("out of range"));
    for (TPanel* panel : form->findChildren<TPanel*>()) {
        if (panel->Caption().isEmpty()) {
            continue;
        }
        // The frame takes its width on both sides, so only the space between counts for the text.
        const int room = panel->width() - 2 * panel->FrameWidth();
        EXPECT_LE(QFontMetrics(panel->font()).horizontalAdvance(panel->Caption()), room)
            << panel->objectName().toStdString() << " \"" << panel->Caption().toStdString() << "\"";
        EXPECT_LE(QFontMetrics(panel->font()).height(), panel->height())
            << panel->objectName().toStdString();
    }
}
