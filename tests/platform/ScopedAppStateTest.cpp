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
    // The flag belongs to the test and must outlive the printer, whose destructor writes to it.
    explicit WatchedPrinter(bool& deleted) : deleted_(deleted) {}
    ~WatchedPrinter() override { deleted_ = true; }

private:
    bool& deleted_;
};


// Sets up a known state under an outer guard, then changes one piece of it per case under an inner
// guard. After the inner guard has gone, the whole state is compared and not just the piece that
// was changed, so a guard that repairs one thing and upsets another is caught too.
TEST(ScopedAppStateTest, PutsBackWhatATestChanged)
{
    ScopedAppState outer;
    AppContext& context = outer.Context();
    QTemporaryDir before;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(before.isValid() && elsewhere.isValid());
    ASSERT_TRUE(QDir::setCurrent(before.path()));
    // Read back instead of using before.path(), because the system may report the directory under
    // another spelling, for instance with symbolic links resolved.
    const QString beforeDir = QDir::currentPath();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FakeClock clock;
    FakeClock otherClock;
    context.clock = &clock;
    QStringList errors;
    // The reporters collect into local lists, which is how a restored reporter is recognised
    // further down.
    context.errorReporter = [&](const QString& m) { errors << m; };
    QStringList notices;
    context.printNoticeReporter = [&](const QString& m) { notices << m; };
    FakeFrame frame;
    FakeFrame otherFrame;
    context.frame = &frame;
    auto owned = std::make_unique<RecordingPrinter>();
    // SetPrinter takes the ownership, so the plain pointer is kept to recognise the printer later.
    RecordingPrinter* printer = owned.get();
    SetPrinter(std::move(owned));
    TForm form(nullptr, context);
    TForm otherForm(nullptr, context);
    NoteActiveForm(&form);
    context.ephemeris.Latitude1 = 12.5;
    QStandardPaths::setTestModeEnabled(true);

    struct Case {
        const char* name;
        std::function<void(AppContext&)> change;
    };
    // The lambdas capture the other clock, frame, form and directory by reference; all of these
    // outlive the loop. The ASSERT in the first one leaves just that lambda, not the test.
    const Case cases[] = {
        {"working directory", [&](AppContext&) { ASSERT_TRUE(QDir::setCurrent(elsewhere.path())); }},
        {"locale", [](AppContext&) { QLocale::setDefault(QLocale::c()); }},
        {"clock", [&](AppContext& c) { c.clock = &otherClock; }},
        {"error reporter", [](AppContext& c) { c.errorReporter = [](const QString&) {}; }},
        {"print notice reporter", [](AppContext& c) { c.printNoticeReporter = [](const QString&) {}; }},
        {"frame", [&](AppContext& c) { c.frame = &otherFrame; }},
        {"active form", [&](AppContext&) { NoteActiveForm(&otherForm); }},
        {"no active form", [](AppContext&) { NoteActiveForm(nullptr); }},
        {"ephemeris state", [](AppContext& c) { c.ephemeris.Latitude1 = -40; }},
        {"windows", [](AppContext& c) { c.windows.emplace_back(); }},
        {"standard paths test mode", [](AppContext&) { QStandardPaths::setTestModeEnabled(false); }},
        {"printer", [](AppContext&) { SetPrinter(std::make_unique<RecordingPrinter>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The guard must end with this block: its destructor does the work that the checks
            // below look at.
            ScopedAppState guard;
            c.change(guard.Context());
        }
        EXPECT_EQ(&App(), &context);
        EXPECT_EQ(QDir::currentPath(), beforeDir);
        // A default-constructed QLocale takes the current default, so its name shows which one is
        // installed.
        EXPECT_EQ(QLocale().name(), QStringLiteral("de_DE"));
        EXPECT_EQ(&CurrentClock(), &clock);
        EXPECT_EQ(MainFrame(), &frame);
        EXPECT_EQ(ActiveForm(), &form);
        // A tolerance of 0.0 asks for exactly the stored value.
        EXPECT_NEAR(context.ephemeris.Latitude1, 12.5, 0.0);
        EXPECT_TRUE(context.windows.empty());
        EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
        EXPECT_EQ(context.Printer(), printer);
        // Two std::function objects cannot be compared, so the reporter is called and the message
        // must arrive in this test's list. The reporter of the changed case would swallow it.
        errors.clear();
        ReportError(QStringLiteral("E"));
        EXPECT_EQ(errors, QStringList{QStringLiteral("E")});
        notices.clear();
        // Calling an empty std::function throws, so a reporter that was lost is caught here first.
        ASSERT_TRUE(context.printNoticeReporter);
        context.printNoticeReporter(QStringLiteral("N"));
        EXPECT_EQ(notices, QStringList{QStringLiteral("N")});
    }
    // The forms are destroyed before the outer guard, so the program must stop pointing at one of
    // them while it still exists.
    NoteActiveForm(nullptr);
}

// The other half of the guard's work: inside it the state is fresh, with nothing of the clock,
// frame, form, latitude and printer that the enclosing code had set.
TEST(ScopedAppStateTest, StartsTheTestWithNothingOfTheOneBefore)
{
    ScopedAppState outer;
    FakeClock clock;
    FakeFrame frame;
    TForm form(nullptr, outer.Context());
    outer.Context().clock = &clock;
    outer.Context().frame = &frame;
    NoteActiveForm(&form);
    outer.Context().ephemeris.Latitude1 = 12.5;
    auto owned = std::make_unique<RecordingPrinter>();
    RecordingPrinter* printer = owned.get();
    SetPrinter(std::move(owned));
    {
        ScopedAppState guard;
        EXPECT_EQ(&CurrentClock(), &SystemClock());
        EXPECT_EQ(MainFrame(), nullptr);
        EXPECT_EQ(ActiveForm(), nullptr);
        EXPECT_NEAR(guard.Context().ephemeris.Latitude1, 0.0, 0.0);
        EXPECT_EQ(SetPrinter(nullptr), nullptr);
        EXPECT_EQ(&guard.Context(), &App());
    }
    // The SetPrinter(nullptr) inside the guard must not have cost the outer state its printer.
    EXPECT_EQ(outer.Context().Printer(), printer);
    NoteActiveForm(nullptr);
}

TEST(ScopedAppStateTest, DeletesThePrinterATestInstalled)
{
    ScopedAppState outer;
    bool deleted = false;
    {
        ScopedAppState guard;
        SetPrinter(std::make_unique<WatchedPrinter>(deleted));
        // Still alive inside the block, so the deletion seen afterwards comes from the guard's end
        // and not from installing the printer.
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

} // namespace
