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
    AppContext* const before = InstallAppContext(&first);
    FakeClock clock;
    FakeFrame frame;
    QStringList errors;
    InstallClock(&clock);
    SetMainFrame(&frame);
    InstallErrorReporter([&](const QString& message) { errors << message; });
    auto* printer = new RecordingPrinter;
    delete SetPrinter(printer);
    TForm form;
    NoteActiveForm(&form);
    Ephemeris().Latitude1 = 12.5;

    EXPECT_EQ(first.clock, &clock);
    EXPECT_EQ(first.frame, &frame);
    EXPECT_EQ(first.printer.get(), printer);
    EXPECT_EQ(first.activeForm.data(), &form);
    EXPECT_NEAR(first.ephemeris.Latitude1, 12.5, 0.0);
    EXPECT_EQ(&form.Context(), &first);

    EXPECT_EQ(InstallAppContext(&second), &first);
    EXPECT_EQ(&CurrentClock(), &SystemClock());
    EXPECT_EQ(MainFrame(), nullptr);
    EXPECT_EQ(ActiveForm(), nullptr);
    EXPECT_NEAR(Ephemeris().Latitude1, 0.0, 0.0);
    EXPECT_NE(Printer(), printer);
    EXPECT_NEAR(Ephemeris().DegPerRad, 57.2957795131, 1e-10);

    InstallAppContext(&first);
    EXPECT_EQ(&CurrentClock(), &clock);
    EXPECT_EQ(Printer(), printer);
    ReportError(QStringLiteral("E"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("E")});
    EXPECT_EQ(&Ephemeris(), &Ephemeris());

    NoteActiveForm(nullptr);
    InstallAppContext(before);
}

TEST(AppContextTest, AContextThatGoesAwayIsNoLongerCurrent)
{
    AppContext& programs = App();
    {
        AppContext passing;
        InstallAppContext(&passing);
        EXPECT_EQ(&App(), &passing);
    }
    EXPECT_EQ(&App(), &programs);
}

} // namespace
