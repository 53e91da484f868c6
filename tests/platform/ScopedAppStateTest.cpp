// The guard of the window tests puts every piece of program-wide state back,
// whatever a test changed while it lived.
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeFrame.h"
#include "QStringPrinter.h"
#include "RecordingPrinter.h"
#include "ScopedAppState.h"
#include "ephemeris/Ephemeris.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/MainFrame.h"
#include "platform/printer/Printer.h"
#include "print/EMEPrint.h"

namespace {

// A printer that tells when it is deleted.
class WatchedPrinter : public RecordingPrinter {
public:
    explicit WatchedPrinter(bool& deleted) : deleted_(deleted) {}
    ~WatchedPrinter() override { deleted_ = true; }

private:
    bool& deleted_;
};


TEST(ScopedAppStateTest, PutsBackWhatATestChanged)
{
    ScopedAppState outer;
    QTemporaryDir before;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(before.isValid() && elsewhere.isValid());
    ASSERT_TRUE(QDir::setCurrent(before.path()));
    const QString beforeDir = QDir::currentPath();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FakeClock clock;
    FakeClock otherClock;
    InstallClock(&clock);
    QStringList errors;
    InstallErrorReporter([&](const QString& m) { errors << m; });
    QStringList notices;
    InstallPrintNoticeReporter([&](const QString& m) { notices << m; });
    FakeFrame frame;
    FakeFrame otherFrame;
    SetMainFrame(&frame);
    auto* printer = new RecordingPrinter;
    delete SetPrinter(printer);
    TForm form;
    TForm otherForm;
    NoteActiveForm(&form);
    Ephemeris().Latitude1 = 12.5;
    QStandardPaths::setTestModeEnabled(true);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"working directory", [&] { ASSERT_TRUE(QDir::setCurrent(elsewhere.path())); }},
        {"locale", [] { QLocale::setDefault(QLocale::c()); }},
        {"clock", [&] { InstallClock(&otherClock); }},
        {"system clock", [] { InstallClock(nullptr); }},
        {"error reporter", [] { InstallErrorReporter([](const QString&) {}); }},
        {"print notice reporter", [] { InstallPrintNoticeReporter([](const QString&) {}); }},
        {"frame", [&] { SetMainFrame(&otherFrame); }},
        {"no frame", [] { SetMainFrame(nullptr); }},
        {"active form", [&] { NoteActiveForm(&otherForm); }},
        {"no active form", [] { NoteActiveForm(nullptr); }},
        {"ephemeris state", [] { Ephemeris().Latitude1 = -40; }},
        {"standard paths test mode", [] { QStandardPaths::setTestModeEnabled(false); }},
        {"printer", [] { delete SetPrinter(new RecordingPrinter); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ScopedAppState guard;
            c.change();
        }
        EXPECT_EQ(QDir::currentPath(), beforeDir);
        EXPECT_EQ(QLocale().name(), QStringLiteral("de_DE"));
        EXPECT_EQ(&CurrentClock(), &clock);
        EXPECT_EQ(MainFrame(), &frame);
        EXPECT_EQ(ActiveForm(), &form);
        EXPECT_NEAR(Ephemeris().Latitude1, 12.5, 0.0);
        EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
        EXPECT_EQ(Printer(), printer);
        errors.clear();
        ReportError(QStringLiteral("E"));
        EXPECT_EQ(errors, QStringList{QStringLiteral("E")});
        notices.clear();
        const PrintNoticeReporter notice = InstallPrintNoticeReporter(nullptr);
        ASSERT_TRUE(notice);
        notice(QStringLiteral("N"));
        InstallPrintNoticeReporter(notice);
        EXPECT_EQ(notices, QStringList{QStringLiteral("N")});
    }
}

TEST(ScopedAppStateTest, StartsTheTestWithNothingOfTheOneBefore)
{
    ScopedAppState outer;
    FakeClock clock;
    FakeFrame frame;
    TForm form;
    InstallClock(&clock);
    SetMainFrame(&frame);
    NoteActiveForm(&form);
    Ephemeris().Latitude1 = 12.5;
    auto* printer = new RecordingPrinter;
    delete SetPrinter(printer);
    {
        ScopedAppState guard;
        EXPECT_EQ(&CurrentClock(), &SystemClock());
        EXPECT_EQ(MainFrame(), nullptr);
        EXPECT_EQ(ActiveForm(), nullptr);
        EXPECT_NEAR(Ephemeris().Latitude1, 0.0, 0.0);
        EXPECT_EQ(SetPrinter(nullptr), nullptr);
        EXPECT_EQ(&guard.Context(), &App());
    }
    EXPECT_EQ(Printer(), printer);
    NoteActiveForm(nullptr);
}

TEST(ScopedAppStateTest, DeletesThePrinterATestInstalled)
{
    ScopedAppState outer;
    bool deleted = false;
    {
        ScopedAppState guard;
        delete SetPrinter(new WatchedPrinter(deleted));
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

} // namespace
