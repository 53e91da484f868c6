// The whole set of windows as the program creates them, driven through the
// frame's buttons, in a temporary working directory with a fixed clock.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <ostream>

#include "azel/DERErid.h"
#include "conditions/ConditionsWindow.h"
#include "planner/PlannerWindow.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/LocaleText.h"
#include "platform/MainFrame.h"
#include "platform/Panel.h"
#include "print/EMEPrint.h"
#include "shell/QuelmarMain.h"
#include "shell/Startup.h"
#include "shell/Unit4.h"
#include "snr/EME_SN.h"
#include "radio/RadioDopplerWindow.h"
#include "tracking/TrackingWindow.h"

#include "FakeClock.h"
#include "QStringPrinter.h"
#include "ScopedAppState.h"
#include "WaitFor.h"

namespace {

// Hidden widgets and child widgets are counted as well, so a window that was created but not yet
// shown is included. qobject_cast also accepts subclasses of T.
template <typename T>
int CountOf()
{
    int count = 0;
    for (QWidget* w : QApplication::allWidgets()) {
        count += qobject_cast<T*>(w) != nullptr ? 1 : 0;
    }
    return count;
}

// The form has to be a direct child of its sub-window. The result is null for a top-level form, or
// when the parent is some other widget; the form itself must not be null.
QMdiSubWindow* ChildWindowOf(QWidget* form)
{
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

class StartupTest : public ::testing::Test {
protected:
    // The order matters: directory, settings, recorder and clock are all set before CreateWindows,
    // because the windows read their files, their stored choices and the time while they start. A
    // message raised at that point is then recorded as well.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        // The windows keep choices in the user's settings: the tests' are their own.
        QStandardPaths::setTestModeEnabled(true);
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                           QStringLiteral("Quelmar"));
        for (const char* group : {"AzEl", "Planner", "Tracking"}) {
            // Removing a group name deletes all keys below it, so choices stored by an earlier
            // test do not decide how the windows open here.
            settings.remove(QString::fromLatin1(group));
        }
        settings.sync();
        saved_.Context().errorReporter = [this](const QString& m) { errors_ << m; };
        saved_.Context().clock = &clock_;
        CreateWindows(saved_.Context());
        // The ticking clock must not interfere with what the tests drive.
        Form2->Timer1->stop();
    }

    // The windows are destroyed before the fixture's members, since the context points to clock_
    // and its reporter writes to errors_.
    void TearDown() override
    {
        DestroyWindows();
    }

    // A missing or unreadable file gives the same empty result as an empty one, so callers that
    // need a file to exist check its size or content. It is opened without text translation, which
    // keeps the \r\n line ends for byte comparisons.
    QByteArray ReadFile(const QString& name) const
    {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ScopedAppState saved_;
    QTemporaryDir dir_;
    // The two times lie an hour apart, so a panel that shows the wrong one is noticed: the
    // start-up test expects 12:00:00, the UTC one.
    FakeClock clock_{QDateTime(QDate(2000, 1, 1), QTime(12, 0, 0), Qt::UTC), QDateTime(QDate(2000, 1, 1), QTime(13, 0, 0))};
    QStringList errors_;
};

TEST_F(StartupTest, EachWindowOnceWithTheAzElWindowActiveInFront)
{
    EXPECT_EQ(CountOf<TForm1>(), 1);
    EXPECT_EQ(CountOf<TForm2>(), 1);
    EXPECT_EQ(CountOf<TForm3>(), 1);
    EXPECT_EQ(CountOf<TForm4>(), 1);
    EXPECT_EQ(CountOf<TForm7>(), 1);
    // These are assertions that stop the test, because the pointers are dereferenced from here on.
    ASSERT_NE(Form1, nullptr);
    ASSERT_NE(Form2, nullptr);
    ASSERT_NE(Form3, nullptr);
    ASSERT_NE(Form4, nullptr);
    ASSERT_NE(Form7, nullptr);
    EXPECT_EQ(MainFrame(), Form1);

    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(Form1->isMaximized());
    // The S/N window exists from the start but stays hidden until its button is pressed. Together
    // with the print window it is top-level, while the other two forms live inside the frame's MDI
    // area.
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_TRUE(Form7->isVisible());
    EXPECT_TRUE(Form7->isWindow());
    EXPECT_TRUE(Form3->isWindow());

    QMdiSubWindow* emptyChild = ChildWindowOf(Form4);
    QMdiSubWindow* liveChild = ChildWindowOf(Form2);
    ASSERT_NE(emptyChild, nullptr);
    ASSERT_NE(liveChild, nullptr);
    EXPECT_EQ(Form1->MdiArea->subWindowList().size(), 2);
    EXPECT_TRUE(emptyChild->isVisible());
    EXPECT_EQ(Form4->windowTitle(), "Form4");
    EXPECT_TRUE(liveChild->isMaximized());
    EXPECT_EQ(Form1->MdiArea->activeSubWindow(), liveChild);
    // The stacking order runs from bottom to top, so the last entry is the window in front. This
    // is checked apart from the active window, as one does not prove the other.
    EXPECT_EQ(Form1->MdiArea->subWindowList(QMdiArea::StackingOrder).last(), liveChild);
    // Maximised, it has no title bar of its own: its caption joins the
    // frame's, and all fifteen rows fit in the client area.
    EXPECT_EQ(Form1->windowTitle(), "QuelmarMain - [" + Form2->windowTitle() + "]");
    EXPECT_EQ(Form2->mapTo(Form1->MdiArea, QPoint(0, 0)), QPoint(0, 0));
    // With 600 screen lines a row is 36 high, so fifteen rows need 540 and the button bar another
    // 36, 576 in all. The next check takes the bottom edge of the last row in the area's own
    // coordinates, which also catches an offset above the rows.
    EXPECT_GE(Form1->MdiArea->height(), 15 * Form1->RowHeight());
    EXPECT_LE(Form2->Panel15->mapTo(Form1->MdiArea, QPoint(0, Form2->Panel15->height())).y(),
              Form1->MdiArea->height());

    // Activation arrives through events, first for the frame's window and then for the form in it,
    // so both are waited for before the panels are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form1->isActiveWindow(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    // Its activation ran: the panels show the clock's moment.
    EXPECT_EQ(Form2->Panel17->Caption(), DateToStrWithMonthName(36526));
    EXPECT_EQ(Form2->Panel20->Caption(), "12:00:00");
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// The AZ/EL window's menu opens the other windows the program composes, one
// of each over the AZ/EL window, working from the program's context.
TEST_F(StartupTest, AzElMenuOpensTheProgramsOtherWindows)
{
    auto* menu = Form2->findChild<QMenu*>(QStringLiteral("AzElContextMenu"));
    ASSERT_NE(nullptr, menu);
    QStringList texts;
    // Separators have no text of their own and are written as a dash, so the comparison covers the
    // grouping as well as the order of the entries.
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(QStringList({"Classic series", "Precise (ERFA)", "-", "Rotator tracking…", "Planner…", "EME conditions…",
                           "Radio Doppler…"}),
              texts);

    // The first round opens the windows and the second triggers the same actions while they exist.
    // A count of 1 in the second round proves that a window is reused and not created again.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        Form2->findChild<QAction*>(QStringLiteral("PlannerAction"))->trigger();
        Form2->findChild<QAction*>(QStringLiteral("RotatorTrackingAction"))->trigger();
        Form2->findChild<QAction*>(QStringLiteral("ConditionsAction"))->trigger();
        // The search is limited to direct children, so the windows must have the AZ/EL window as
        // their parent, which also ties their lifetime to it.
        const QList<ConditionsWindow*> conditions =
            Form2->findChildren<ConditionsWindow*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(1, conditions.size());
        EXPECT_TRUE(conditions[0]->isVisible());
        // Addresses are compared, not values: the window has to work on the program's one context,
        // since a copy would miss later changes.
        EXPECT_EQ(&saved_.Context(), &conditions[0]->Context());
        Form2->findChild<QAction*>(QStringLiteral("RadioDopplerAction"))->trigger();
        const QList<PlannerWindow*> planners =
            Form2->findChildren<PlannerWindow*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(1, planners.size());
        EXPECT_TRUE(planners[0]->isVisible());
        EXPECT_EQ(&saved_.Context(), &planners[0]->Context());
        const QList<TrackingWindow*> trackers =
            Form2->findChildren<TrackingWindow*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(1, trackers.size());
        EXPECT_TRUE(trackers[0]->isVisible());
        const QList<RadioDopplerWindow*> radios =
            Form2->findChildren<RadioDopplerWindow*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(1, radios.size());
        EXPECT_TRUE(radios[0]->isVisible());
    }
    // The planner may still be computing after it was opened. The test waits for it to finish so
    // that TearDown does not destroy the windows in the middle of that work.
    ASSERT_WITHIN(5000, !Form2->findChild<PlannerWindow*>()->Busy());
}

// The model chosen in the AZ/EL window's menu is the one the other windows
// show when they open; the Planner's own choice holds until the AZ/EL window's
// model is chosen again.
TEST_F(StartupTest, OtherWindowsOpenWithTheAzElModel)
{
    // On the first call neither window exists yet, so the null check lets the loop pass and the
    // actions simply open them. Later calls close both first, because the model is taken over on
    // opening.
    const auto reopen = [] {
        for (QWidget* window :
             std::initializer_list<QWidget*>{Form2->findChild<PlannerWindow*>(), Form2->findChild<TrackingWindow*>()}) {
            if (window != nullptr) {
                window->close();
            }
        }
        Form2->findChild<QAction*>(QStringLiteral("PlannerAction"))->trigger();
        Form2->findChild<QAction*>(QStringLiteral("RotatorTrackingAction"))->trigger();
    };
    // The boxes are looked up afresh on each use, so no pointer is kept across a reopen, whether
    // the window was reused or built anew.
    const auto planner = [] { return Form2->findChild<PlannerWindow*>()->findChild<QComboBox*>("modelBox"); };
    const auto tracking = [] { return Form2->findChild<TrackingWindow*>()->findChild<QComboBox*>("model"); };
    const auto choose = [](const char* action) { Form2->findChild<QAction*>(QString::fromLatin1(action))->trigger(); };

    choose("PreciseModelAction");
    EXPECT_EQ(EphemerisModel::Precise, saved_.Context().model);
    reopen();
    EXPECT_EQ(QStringLiteral("Precise"), planner()->currentText());
    EXPECT_EQ(QStringLiteral("precise"), tracking()->currentText());

    planner()->setCurrentIndex(0);
    choose("ClassicSeriesAction");
    EXPECT_EQ(EphemerisModel::Series, saved_.Context().model);
    reopen();
    EXPECT_EQ(QStringLiteral("Series"), planner()->currentText());
    EXPECT_EQ(QStringLiteral("classic series"), tracking()->currentText());

    // Index 1 is Precise while the context still holds Series. After the reopen the Planner keeps
    // its own choice and the tracking window follows the context, so the two differ.
    planner()->setCurrentIndex(1);
    reopen();
    EXPECT_EQ(QStringLiteral("Precise"), planner()->currentText()) << "the Planner's own choice";
    EXPECT_EQ(QStringLiteral("classic series"), tracking()->currentText());

    // The model is already Series at this point, so choosing it alone would change nothing. Going
    // through Precise makes it a real change, and that is what overrides the Planner's own choice.
    choose("PreciseModelAction");
    choose("ClassicSeriesAction");
    reopen();
    EXPECT_EQ(QStringLiteral("Series"), planner()->currentText()) << "the AZ/EL window's model chosen again";
    ASSERT_WITHIN(5000, !Form2->findChild<PlannerWindow*>()->Busy());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(StartupTest, ButtonsShowTheWindowsThatExist)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    // The pointer is kept so that the loop can show that the button brings up the same object and
    // does not replace it.
    TForm3* const sn = Form3;
    // The first press shows a hidden window, the second one that is already visible and active.
    // Both must end in the same state.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        QTest::mouseClick(Form1->SpeedButton2, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(sn); }));
        EXPECT_EQ(Form3, sn);
        EXPECT_EQ(CountOf<TForm3>(), 1);
        EXPECT_TRUE(Form3->isVisible());
        EXPECT_EQ(Form3->windowTitle(), Form1->SpeedButton2Caption());
    }

    QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    // The AZ/EL form lives inside the frame, so making it active has to bring the frame's window
    // back in front of the S/N window.
    EXPECT_TRUE(Form1->isActiveWindow());

    QTest::mouseClick(Form1->SpeedButton5, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form7); }));
    EXPECT_EQ(CountOf<TForm7>(), 1);
    EXPECT_EQ(CountOf<TForm2>(), 1);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(StartupTest, ClosedAzElWindowComesBackThroughItsButton)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    QMdiSubWindow* liveChild = ChildWindowOf(Form2);
    // The close is refused and the window minimised instead. The form therefore survives with its
    // state, and the button only has to restore it.
    EXPECT_FALSE(liveChild->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveChild->isMinimized(); }));
    EXPECT_EQ(CountOf<TForm2>(), 1);

    QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    EXPECT_TRUE(liveChild->isMaximized());
    EXPECT_EQ(Form1->MdiArea->activeSubWindow(), liveChild);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(StartupTest, ClosingTheFrameKeepsAStationBeingEdited)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    Form2->Panel22Click();
    ASSERT_TRUE(Form2->Edit1->isVisible());
    // The text is set while the editor is still open and nothing confirms it, so the value reaches
    // the file only if closing the frame also ends the edit.
    Form2->Edit1->setText("12.5");

    EXPECT_TRUE(Form1->close());
    const QByteArray file = ReadFile("EMEData.Dat");
    // The file holds four lines of 25 bytes: 23 characters for the number and 2 for the line end.
    // 12.5 is written as 1.25 times ten to the first, with a leading blank in the place of the
    // sign.
    ASSERT_EQ(file.size(), 100);
    EXPECT_EQ(file.left(25), QByteArray(" 1.25000000000000E+0001\r\n"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

TEST_F(StartupTest, ClosingTheFrameKeepsTheLinkParameters)
{
    QTest::mouseClick(Form1->SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form3); }));
    // The file is deleted once the S/N window is active, so its presence after closing must come
    // from the save on the way out and not from an earlier one.
    QFile::remove(dir_.filePath("SNData.Dat"));

    EXPECT_TRUE(Form1->close());
    EXPECT_FALSE(ReadFile("SNData.Dat").isEmpty());
    EXPECT_EQ(ActiveForm(), nullptr);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// Closing with an entry that is no number keeps the program open after the
// error box, with the values already applied still to be saved; once the
// entry is mended, closing saves them.
TEST_F(StartupTest, ClosingWithAnInvalidEntryStaysOpenUntilItIsMended)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    // The content is kept for comparison; it is empty if no file has been written yet, and the
    // check below then means that still none exists.
    const QByteArray before = ReadFile("EMEData.Dat");
    Form2->Panel22Click();
    Form2->Edit1->setText("50.5");
    // Clicking the second panel moves the edit on, which applies 50.5 to the station. The invalid
    // entry thus meets a value that is accepted but not yet written.
    Form2->Panel40Click();
    Form2->Edit3->setText("abc");

    EXPECT_FALSE(Form1->close());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(errors_, QStringList{"'abc' is not a valid floating point value"});
    // A save halfway through would leave 50.5 in the file beside the old values. Nothing may be
    // written until all the entries are valid.
    EXPECT_EQ(ReadFile("EMEData.Dat"), before);
    EXPECT_EQ(ActiveForm(), static_cast<TForm*>(Form2));

    Form2->Edit3->setText("-33.9");
    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadFile("EMEData.Dat").left(25), QByteArray(" 5.05000000000000E+0001\r\n"));
    // Lines start at 0, 25, 50 and 75, so offset 50 is the third one. It holds the value of Edit3,
    // -33.9, with the minus sign in the place of the blank.
    EXPECT_EQ(ReadFile("EMEData.Dat").mid(50, 25), QByteArray("-3.39000000000000E+0001\r\n"));
    EXPECT_EQ(errors_.size(), 1);
}

// Station values whose save failed when the user switched to another window
// are not dropped by closing from there: the AZ/EL window comes back with the
// box, and once the file can be written, closing saves them.
TEST_F(StartupTest, ClosingFromAnotherWindowKeepsTheAzElWindowsUnsavedValues)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    Form2->Panel22Click();
    Form2->Edit1->setText("12.5");
    // Something that is no regular file has taken the station file's name.
    QFile::remove(dir_.filePath("EMEData.Dat"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("EMEData.Dat"));
    // Leaving the AZ/EL window triggers its save, which fails because a directory has the file's
    // name. The switch still goes through, so the unsaved value now belongs to a window that is
    // not active.
    QTest::mouseClick(Form1->SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form3); }));
    ASSERT_FALSE(errors_.isEmpty());
    // The messages from the switch are dropped so that the count below covers the attempt to close
    // alone.
    errors_.clear();

    EXPECT_FALSE(Form1->close());
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().startsWith("Cannot create file EMEData.Dat: Is a directory")) << errors_.front().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));

    // With the directory gone the name is free again. The value has not been typed a second time,
    // so finding 12.5 in the file proves that it was kept through both failed saves.
    ASSERT_TRUE(QDir(dir_.path()).rmdir("EMEData.Dat"));
    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadFile("EMEData.Dat").left(25), QByteArray(" 1.25000000000000E+0001\r\n"));
}

// The program started over a station file with a bad line: one message that
// says where and what follows, and neither the start-up's changes of focus,
// nor a switch to another window, nor the end of the program touch the file.
TEST_F(StartupTest, StationFileWithABadLineSurvivesStartAndEnd)
{
    // SetUp has already started the windows without a station file. They are taken down and the
    // record of the active form is cleared, so the start below runs from the beginning and the
    // later wait is about the new Form2.
    DestroyWindows();
    NoteActiveForm(nullptr);
    // The comma in the second line makes it the bad one. The first line has text after its number,
    // and since exactly one message is expected, that must be accepted. The lines are also shorter
    // than those the program writes, so a rewritten file could not match byte for byte.
    const QByteArray file("48.1375 home\r\n11,5\r\n-33.9\r\n151.2\r\n");
    {
        // The inner block closes the file, and so flushes it, before CreateWindows reads it.
        QFile out(dir_.filePath("EMEData.Dat"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(file), file.size());
    }
    errors_.clear();
    CreateWindows(saved_.Context());
    Form2->Timer1->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    // A short wait lets late focus changes run, which could otherwise add a second message after
    // the count was checked.
    QTest::qWait(50);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_EQ(errors_.front(), "EMEData.Dat, line 2: '11,5' is not a number (a decimal point is needed). Station 1's "
                               "longitude keeps its default; EMEData.Dat is left as it is until you enter it.");
    // The value comes from the third line, so the bad second line neither ends the reading nor
    // shifts the lines after it.
    EXPECT_EQ(Form2->Panel40->Caption(), "-33.900");

    // Going to the S/N window and back makes the AZ/EL window lose the focus, the moment at which
    // it normally saves. Closing gives it one more chance, and the file must still be unchanged
    // afterwards.
    QTest::mouseClick(Form1->SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form3); }));
    QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(Form2); }));
    EXPECT_TRUE(Form1->close());
    EXPECT_EQ(ReadFile("EMEData.Dat"), file);
    EXPECT_EQ(errors_.size(), 1) << errors_.join('\n').toStdString();
}

// What a save killed before its rename left behind is gone once the program
// has started; files that only look alike stay.
TEST_F(StartupTest, StaleTemporaryCopiesOfTheDataFilesAreRemoved)
{
    DestroyWindows();
    NoteActiveForm(nullptr);
    // A temporary copy is recognised by the name of a data file, a dot and exactly six letters or
    // digits.
    const QStringList stale{"EMEData.Dat.aB3dE9", "SNData.Dat.Zz9Yy8"};
    // Each name breaks the pattern in one way: a suffix of three characters, one of seven, a name
    // that is no data file's, and six characters with an underscore among them. A looser match
    // would delete files that belong to the user.
    const QStringList kept{"EMEData.Dat.bak", "SNData.Dat.1234567", "Other.Dat.abcdef", "EMEData.Dat.ab_de9"};
    for (const QString& name : stale + kept) {
        QFile out(dir_.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("1\r\n");
    }
    // The copies exist before this start, and their removal is checked without waiting, so the
    // clean-up has to be finished when CreateWindows returns.
    CreateWindows(saved_.Context());
    Form2->Timer1->stop();
    for (const QString& name : stale) {
        EXPECT_FALSE(QFile::exists(dir_.filePath(name))) << name.toStdString();
    }
    for (const QString& name : kept) {
        EXPECT_TRUE(QFile::exists(dir_.filePath(name))) << name.toStdString();
    }
}

} // namespace
