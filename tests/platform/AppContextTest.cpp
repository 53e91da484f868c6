// The free functions of the program reach the installed application context,
// and a context that goes away takes nothing of the program with it.
#include "platform/AppContext.h"

#include <QStringList>
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "FakeFrame.h"
#include "RecordingPrinter.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/MainFrame.h"
#include "platform/printer/Printer.h"

namespace {

TEST(AppContextTest, FreeFunctionsWorkOnTheInstalledContextOnly)
{
    AppContext first;
    AppContext second;
    // Installing returns the context that was current until now. It is kept so that the last line
    // can put it back before first and second go out of scope.
    AppContext* const before = InstallAppContext(&first);
    FakeClock clock;
    FakeFrame frame;
    QStringList errors;
    first.clock = &clock;
    first.frame = &frame;
    first.errorReporter = [&](const QString& message) { errors << message; };
    auto owned = std::make_unique<RecordingPrinter>();
    // The raw pointer is taken before the move because owned is null afterwards. The printer then
    // lives in the context, so the pointer stays good for the comparisons below.
    RecordingPrinter* printer = owned.get();
    EXPECT_EQ(SetPrinter(std::move(owned)), nullptr);
    TForm form(nullptr, first);
    NoteActiveForm(&form);

    EXPECT_EQ(first.printer.get(), printer);
    EXPECT_EQ(first.activeForm.data(), &form);
    EXPECT_EQ(&form.Context(), &first);

    // Nothing was set on second, so the free functions fall back to the system clock and to null
    // for frame and form.
    EXPECT_EQ(InstallAppContext(&second), &first);
    EXPECT_EQ(&CurrentClock(), &SystemClock());
    EXPECT_EQ(MainFrame(), nullptr);
    EXPECT_EQ(ActiveForm(), nullptr);
    EXPECT_NE(second.Printer(), printer);
    EXPECT_NEAR(second.ephemeris.DegPerRad, 57.2957795131, 1e-10);

    // Nothing is set again here: clock, frame and form come back because they belong to first.
    InstallAppContext(&first);
    EXPECT_EQ(&CurrentClock(), &clock);
    EXPECT_EQ(MainFrame(), &frame);
    EXPECT_EQ(ActiveForm(), &form);
    ReportError(QStringLiteral("E"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("E")});

    // The form is withdrawn while first is still installed, since this call works on the current
    // context.
    NoteActiveForm(nullptr);
    InstallAppContext(before);
}

TEST(AppContextTest, AContextThatGoesAwayIsNoLongerCurrent)
{
    AppContext& programs = App();
    {
        // The inner block ends the life of passing while it is installed, and App() must then give
        // the earlier context again.
        AppContext passing;
        InstallAppContext(&passing);
        EXPECT_EQ(&App(), &passing);
    }
    EXPECT_EQ(&App(), &programs);
}

} // namespace
