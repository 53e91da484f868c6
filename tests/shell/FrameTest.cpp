// The main frame on its own: sizes from the screen and the bar, the button
// bar, the optional icon, the activation of child forms and the end of the
// program. Runs on the offscreen platform, whose screen is 800 x 600.
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

#include "common/Errors.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/MainFrame.h"
#include "platform/Panel.h"
#include "shell/QuelmarMain.h"
#include "shell/Unit4.h"

#include "QStringPrinter.h"
#include "ScopedAppState.h"

namespace {

// The seven expected heights fit (screenHeight - 24) / 16 rounded half to even. For 768 lines that
// is 744 / 16 = 46.5, giving 46, and for 784 it is 760 / 16 = 47.5, giving 48. The ties in the
// table are there to catch a rounding that goes up or down at .5, such as one giving 47 for 768.
TEST(FrameSizes, RowHeightFromScreenHeight)
{
    struct Case {
        const char* name;
        int screenHeight;
        int rowHeight;
    };
    const Case cases[] = {
        {"1024x768: 46.5 rounds to the even 46", 768, 46},
        {"800x600", 600, 36},
        {"1280x1024: 62.5 rounds to the even 62", 1024, 62},
        {"47.5 rounds to the even 48", 784, 48},
        {"1920x1080", 1080, 66},
        {"1366x768", 768, 46},
        {"2160 lines", 2160, 134},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeRowHeight(c.screenHeight), c.rowHeight);
    }
}

// The expected widths are a fifth of the bar and the font heights a forty-second of it. A bar of
// 1029 gives 205.8, so 206, and exactly 24.5, which rounds to the even 24. At 1071 the font comes
// to 25.5 and goes up to 26. The two ties lie on either side, so neither truncation nor plain
// rounding up passes both.
TEST(FrameSizes, ButtonWidthAndFontHeightFromBarWidth)
{
    struct Case {
        const char* name;
        int barWidth;
        int buttonWidth;
        int fontHeight;
    };
    const Case cases[] = {
        {"1016: 203.2 and 24.19", 1016, 203, 24},
        {"800", 800, 160, 19},
        {"1024: 204.8 and 24.38", 1024, 205, 24},
        {"1029: font 24.5 rounds to the even 24", 1029, 206, 24},
        {"1071: font 25.5 rounds to the even 26", 1071, 214, 26},
        {"1280", 1280, 256, 30},
        {"1366: 273.2 and 32.52", 1366, 273, 33},
        {"1920", 1920, 384, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeButtonWidth(c.barWidth), c.buttonWidth);
        EXPECT_EQ(ComputeButtonFontHeight(c.barWidth), c.fontHeight);
    }
}

// The design size of 870 x 640 belongs to 143 dpi, and both sides scale by dpi / 143. At 96 dpi
// the width is 870 * 96 / 143 = 584.06 and the height 640 * 96 / 143 = 429.65, hence 584 x 430.
// Truncation would give 429 and fail.
TEST(FrameSizes, EmptyChildScalesFromItsDesignDensity)
{
    struct Case {
        const char* name;
        double dpi;
        QSize size;
    };
    const Case cases[] = {
        {"as designed", 143.0, QSize(870, 640)},
        {"96 dpi: 584.06 x 429.65", 96.0, QSize(584, 430)},
        {"120 dpi: 730.07 x 537.06", 120.0, QSize(730, 537)},
        {"192 dpi: 1168.1 x 859.3", 192.0, QSize(1168, 859)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TForm4::DesignedSize(c.dpi), c.size);
    }
}

// Every test runs in its own working directory with a recorder in place of
// the error box, and leaves no form active behind.
class FrameTest : public ::testing::Test {
protected:
    // The working directory and the recorder are in place before a test builds its frame, because
    // the frame looks for its icon file by a bare name and reports through the context while it is
    // being set up. A failed ASSERT here makes the test body be skipped.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        saved_.Context().errorReporter = [this](const QString& m) { errors_ << m; };
    }

    void TearDown() override
    {
        // The frame goes while the whole fixture is still alive. Left to the member destructors,
        // it would outlive the members of a derived fixture, such as the log that the child forms
        // of FrameActivationTest write to by reference.
        frame_.reset();
    }

    // The new frame is fully built before the assignment deletes the previous one, so on a second
    // call two frames exist for a moment. The returned reference holds until the next call or
    // until TearDown.
    TForm1& MakeFrame()
    {
        frame_ = std::make_unique<TForm1>(nullptr, saved_.Context());
        return *frame_;
    }

    // ASSERT macros return from the enclosing function, which must be void. A failure here
    // therefore marks the test as failed but does not stop the caller. The file is flushed and
    // closed when the local QFile goes out of scope, so the content is complete on return.
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The order is that of the five button members from 1 to 5, and the expected lists in the
    // tests rely on it.
    static QStringList Captions(const TForm1& frame)
    {
        QStringList captions;
        for (const QToolButton* b : {frame.SpeedButton1, frame.SpeedButton2, frame.SpeedButton3,
                                     frame.SpeedButton4, frame.SpeedButton5}) {
            captions << b->text();
        }
        return captions;
    }

    // This uses the same button order as Captions, so an index means the same button in both
    // lists.
    static QList<bool> Enabled(const TForm1& frame)
    {
        QList<bool> enabled;
        for (const QToolButton* b : {frame.SpeedButton1, frame.SpeedButton2, frame.SpeedButton3,
                                     frame.SpeedButton4, frame.SpeedButton5}) {
            enabled << b->isEnabled();
        }
        return enabled;
    }

    // Members are destroyed in reverse order, so the saved state, declared first, goes last, after
    // the error list that the recorder lambda writes to.
    ScopedAppState saved_;
    QTemporaryDir dir_;
    QStringList errors_;
    std::unique_ptr<TForm1> frame_;
};

TEST_F(FrameTest, SetUpSizesTheBarFromTheScreen)
{
    // The whole screen is measured, not the area left by desktop bars. For 800 x 600 the sizes
    // below come to a row of 36, a button width of 160 and a font height of 19.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    TForm1& frame = MakeFrame();

    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
    EXPECT_EQ(MainFrame(), &frame);
    EXPECT_EQ(frame.windowTitle(), "QuelmarMain");
    // The frame has not been shown yet, so this checks that the maximised state was requested
    // during set-up, not what a window manager made of it.
    EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame.RowHeight(), ComputeRowHeight(screen.height()));
    EXPECT_EQ(frame.ButtonWidth(), ComputeButtonWidth(screen.width()));
    EXPECT_EQ(frame.ButtonFontHeight(), ComputeButtonFontHeight(screen.width()));
    EXPECT_EQ(frame.Panel1->height(), frame.RowHeight());
    EXPECT_EQ(frame.SpeedButton2Caption(), "S/N Calculator");
    EXPECT_EQ(frame.ClientArea(), frame.MdiArea);

    EXPECT_EQ(Captions(frame),
              QStringList({"AZ/EL (Moon/Sun)", "S/N Calculator", "Planets", "Help", "Print Table"}));
    EXPECT_EQ(Enabled(frame), QList<bool>({true, true, false, false, true}));
    for (const QToolButton* b : {frame.SpeedButton1, frame.SpeedButton2, frame.SpeedButton3,
                                 frame.SpeedButton4, frame.SpeedButton5}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 128));
        // The height of a real font is made of whole-pixel ascent and descent and may miss the
        // requested height by a pixel, hence the tolerance of 1.
        EXPECT_NEAR(QFontMetrics(b->font()).height(), frame.ButtonFontHeight(), 1);
        // Qt's query takes a non-const QObject pointer, so the const of the loop variable is cast
        // away; nothing is changed through it. A null result has to stop the test, as the next
        // check dereferences it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<QToolButton*>(b));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), b->text());
    }
}

TEST_F(FrameTest, ButtonsSitSideBySideInsideTheBevel)
{
    TForm1& frame = MakeFrame();
    frame.show();
    // The layout reaches its final size through events after show(), so the geometry is read only
    // once the bar spans the frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.Panel1->width() == frame.width(); }));

    // The bevel takes the same inset on all four sides. The buttons start at x = inset and must
    // end before width - inset.
    const int inset = frame.Panel1->FrameWidth();
    const int right = frame.Panel1->width() - inset;
    const int width = frame.ButtonWidth();
    int x = inset;
    for (const QToolButton* b : {frame.SpeedButton1, frame.SpeedButton2, frame.SpeedButton3,
                                 frame.SpeedButton4, frame.SpeedButton5}) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QRect g = b->geometry();
        EXPECT_EQ(g.left(), x);
        EXPECT_EQ(g.top(), inset);
        EXPECT_EQ(g.height(), frame.RowHeight() - 2 * inset);
        // Full width, except that the last one gives up what would overrun
        // the bevel.
        EXPECT_EQ(g.width(), std::min(width, right - x));
        // QRect::right() is left + width - 1, the last pixel inside, so it may reach right - 1 at
        // most.
        EXPECT_LE(g.right(), right - 1);
        x += width;
    }
    // Five widths of a fifth fill the whole bar, so the last button loses both insets: on a bar of
    // 800 with an inset of 2 it starts at 642 and ends at 798, which leaves 156 of its 160 pixels.
    // The bound of 5 keeps that loss small.
    EXPECT_GE(frame.SpeedButton5->width(), width - 5);
}

TEST_F(FrameTest, PlanetsAndHelpAreDisabledAndInert)
{
    TForm1& frame = MakeFrame();
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isActiveWindow(); }));
    // The list is taken once the frame is up and active, so a difference later can only come from
    // the clicks and handler calls below.
    const QWidgetList before = QApplication::topLevelWidgets();
    for (QToolButton* b : {frame.SpeedButton3, frame.SpeedButton4}) {
        SCOPED_TRACE(b->text().toStdString());
        QSignalSpy clicks(b, &QToolButton::clicked);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 0);
    }
    // The handlers are also called directly, past the disabled state of the buttons, since they
    // must do nothing even when reached another way. Events are then processed so that a window
    // opened with a delay would still show up in the comparison.
    frame.SpeedButton3Click();
    frame.SpeedButton4Click();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::topLevelWidgets(), before);
    EXPECT_TRUE(frame.isActiveWindow());
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(FrameTest, IconFileInTheWorkingDirectory)
{
    // The valid sample is encoded here by Qt's own ICO writer, so the test needs no file beside
    // it, and the damaged sample can be cut from the same bytes.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 128));
    QByteArray ico;
    QBuffer buffer(&ico);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "ICO"));

    struct Case {
        const char* name;
        QByteArray bytes;  // empty: no file
        bool isDirectory;
        bool iconSet;
        bool reported;
    };
    // The cut sample keeps the 6-byte ICO header, the 16-byte directory entry and 8 bytes of image
    // data, 30 in all. It therefore passes for an icon at first sight and fails only when the
    // picture is decoded. A missing file is the normal case and stays silent, while a name that is
    // taken by something unusable is reported.
    const Case cases[] = {
        {"no file: built-in icon, no message", {}, false, false, false},
        {"a real icon", ico, false, true, false},
        {"not an icon", QByteArray("this is no icon\r\n"), false, false, true},
        {"cut short", ico.left(30), false, false, true},
        {"a directory of that name", {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both calls are needed because the previous row may have left a directory or a file under
        // the name, and each call removes just one kind. A leftover file would make mkdir fail,
        // and a leftover directory would block the write.
        QDir(dir_.filePath(FrameIconFile)).removeRecursively();
        QFile::remove(dir_.filePath(FrameIconFile));
        if (c.isDirectory) {
            ASSERT_TRUE(QDir(dir_.path()).mkdir(FrameIconFile));
        } else if (!c.bytes.isEmpty()) {
            WriteFile(FrameIconFile, c.bytes);
        }
        // The list is emptied before the frame is built, because the message under test is raised
        // during construction.
        errors_.clear();
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        TForm1& frame = MakeFrame();

        // windowIcon() falls back to the application's icon when the window has none, so this
        // check for null relies on the application having no icon set.
        EXPECT_EQ(!frame.windowIcon().isNull(), c.iconSet);
        if (c.iconSet) {
            EXPECT_TRUE(frame.windowIcon().availableSizes().contains(QSize(32, 32)));
        }
        // The row height comes before the icon and always stands.
        EXPECT_EQ(frame.RowHeight(), ComputeRowHeight(screen.height()));
        if (!c.reported) {
            EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
            EXPECT_EQ(frame.ButtonWidth(), ComputeButtonWidth(screen.width()));
            EXPECT_EQ(frame.Panel1->height(), frame.RowHeight());
            EXPECT_EQ(Captions(frame).at(0), "AZ/EL (Moon/Sun)");
            continue;
        }
        // The count is asserted first since front() on an empty list is undefined.
        ASSERT_EQ(errors_.size(), 1);
        EXPECT_TRUE(errors_.front().contains(FrameIconFile)) << errors_.front().toStdString();
        // The rest of the set-up is skipped: the bar stays as designed.
        EXPECT_EQ(frame.ButtonWidth(), 0);
        // The row height was computed but not yet applied to the bar, which shows where the set-up
        // stopped: after the computation and before the sizing.
        EXPECT_NE(frame.Panel1->height(), frame.RowHeight());
        EXPECT_EQ(Captions(frame),
                  QStringList({"EME - AZ/EL", "S/N Calculator", "Planeten", "Help", "Print Table"}));
        // Planets and Help are still enabled here, because disabling them belongs to the part of
        // the set-up that did not run. The captions and the text colour are likewise the designed
        // ones.
        EXPECT_EQ(Enabled(frame), QList<bool>({true, true, true, true, true}));
        EXPECT_EQ(frame.SpeedButton1->palette().color(QPalette::Active, QPalette::ButtonText),
                  frame.palette().color(QPalette::WindowText));
        EXPECT_NE(frame.geometry().size(), screen);
    }
}

// A form that writes its activations into a shared log. With failLeaving
// set, its deactivation raises, as a window's does when its save fails.
class LoggingForm : public TForm {
public:
    // The log is held by reference and must outlive the form. The form has no parent until
    // AddChildForm takes it, or stays a top-level window.
    LoggingForm(QString name, QStringList& log, AppContext& context)
        : TForm(nullptr, context)
        , name_(std::move(name))
        , log_(log)
    {
    }
    void FormActivate() override { log_ << name_ + "+"; }
    // The entry is written before the exception, so a failed attempt to leave still appears in the
    // log as name and minus sign.
    void FormDeactivate() override
    {
        log_ << name_ + "-";
        if (failLeaving) {
            throw InOutError(name_.toStdString() + " could not be saved");
        }
    }

    // This raises without logging, so a refused close leaves no trace in the log, only in the
    // reported errors.
    void FormCloseQuery() override
    {
        if (failClosing) {
            throw InOutError(name_.toStdString() + " still holds unsaved values");
        }
    }

    bool failLeaving = false;
    bool failClosing = false;

private:
    QString name_;
    QStringList& log_;
};

// Two logging forms sit in a visible frame, and each test starts with A active, B open behind it
// and an empty log.
class FrameActivationTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        TForm1& frame = MakeFrame();
        a_ = new LoggingForm("A", log_, saved_.Context());
        b_ = new LoggingForm("B", log_, saved_.Context());
        childA_ = frame.AddChildForm(a_);
        childB_ = frame.AddChildForm(b_);
        frame.show();
        childA_->show();
        childB_->show();
        frame.activateWindow();
        // The frame has to be the active window before a child can become the program's active
        // form, so the two waits come in this order.
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isActiveWindow(); }));
        frame.MdiArea->setActiveSubWindow(childA_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(a_); }));
        // Start-up itself produces activations of both children. Dropping them lets the tests
        // compare the complete log with their own steps.
        log_.clear();
    }

    QStringList log_;
    LoggingForm* a_ = nullptr;
    LoggingForm* b_ = nullptr;
    QMdiSubWindow* childA_ = nullptr;
    QMdiSubWindow* childB_ = nullptr;
};

// Starting from A, the switch to B must log A- and then B+, and the way back B- and then A+. The
// form being left can thus still save before the next one reads.
TEST_F(FrameActivationTest, SwitchingChildrenDeactivatesBeforeActivating)
{
    frame_->MdiArea->setActiveSubWindow(childB_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(b_); }));
    frame_->MdiArea->setActiveSubWindow(childA_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(a_); }));
    EXPECT_EQ(log_, QStringList({"A-", "B+", "B-", "A+"}));
}

TEST_F(FrameActivationTest, AnotherWindowOfTheProgramAndBack)
{
    // The form has no parent and is not added to the frame, so it is a separate top-level window
    // that takes the activation away from the frame as a whole.
    LoggingForm other("W", log_, saved_.Context());
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(&other); }));

    // Back to the frame: its active child is the program's active form again.
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(a_); }));
    EXPECT_EQ(log_, QStringList({"A-", "W+", "W-", "A+"}));
}

// A plain QWidget is no TForm and has no activation handlers. While it is in front, A stays
// recorded as the active form, so returning to the frame must not run A's handlers a second time.
TEST_F(FrameActivationTest, AWindowWithoutHandlersChangesNothing)
{
    QWidget plain;
    plain.show();
    plain.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.isActiveWindow(); }));
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->isActiveWindow(); }));
    QApplication::processEvents();
    EXPECT_EQ(ActiveForm(), static_cast<TForm*>(a_));
    EXPECT_TRUE(log_.isEmpty()) << log_.join(' ').toStdString();
}

TEST_F(FrameActivationTest, ClosingTheFrameDeactivatesTheActiveForm)
{
    // close() returns true when the close event is accepted. The deactivation has to run within
    // that call, since the log is checked without waiting.
    EXPECT_TRUE(frame_->close());
    EXPECT_EQ(log_, QStringList({"A-"}));
    EXPECT_EQ(ActiveForm(), nullptr);
    EXPECT_TRUE(errors_.isEmpty());
}

// What a window could not keep on leaving is reported, and closing the
// frame then ends nothing: the user mends it and closes again.
TEST_F(FrameActivationTest, ClosingStopsWhenTheActiveFormCannotKeepItsValues)
{
    a_->failLeaving = true;
    EXPECT_FALSE(frame_->close());
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(ActiveForm(), static_cast<TForm*>(a_));
    EXPECT_EQ(errors_, QStringList{"A could not be saved"});
    // There is one A- and no A+ after it: the form stays active without being activated again. The
    // second close therefore deactivates it once more, which makes two entries in the log below.
    EXPECT_EQ(log_, QStringList({"A-"}));

    a_->failLeaving = false;
    EXPECT_TRUE(frame_->close());
    EXPECT_EQ(ActiveForm(), nullptr);
    EXPECT_EQ(log_, QStringList({"A-", "A-"}));
    EXPECT_EQ(errors_.size(), 1);
}

// A window that is not the active one but holds values it could not save
// keeps the program open too, and is brought to the front.
TEST_F(FrameActivationTest, ClosingStopsWhenAnotherFormHoldsUnsavedValues)
{
    // Only B's close query raises; A, the active form, can be left without trouble. The refusal
    // must therefore come from asking a form that is not active.
    b_->failClosing = true;
    EXPECT_FALSE(frame_->close());
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(errors_, QStringList{"B still holds unsaved values"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(b_); }));
    EXPECT_EQ(frame_->MdiArea->activeSubWindow(), childB_);

    b_->failClosing = false;
    EXPECT_TRUE(frame_->close());
    EXPECT_EQ(errors_.size(), 1);
}

// Switching windows is what the user asked for: a failed deactivation is
// reported and the next window is activated all the same.
TEST_F(FrameActivationTest, SwitchingGoesOnAfterAFailedDeactivation)
{
    a_->failLeaving = true;
    frame_->MdiArea->setActiveSubWindow(childB_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(b_); }));
    // Processing the remaining events gives a repeated deactivation or a second message the chance
    // to appear before the exact comparisons.
    QApplication::processEvents();
    EXPECT_EQ(log_, QStringList({"A-", "B+"}));
    EXPECT_EQ(errors_, QStringList{"A could not be saved"});
}

TEST_F(FrameActivationTest, ShowBringsBackAMinimisedChildMaximised)
{
    childA_->showMinimized();
    frame_->MdiArea->setActiveSubWindow(childB_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(b_); }));
    // Minimising A and activating B produce entries of their own, which are dropped here so that
    // the log holds just the effect of ShowForm.
    log_.clear();

    ShowForm(a_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(a_); }));
    EXPECT_TRUE(childA_->isMaximized());
    EXPECT_EQ(frame_->MdiArea->activeSubWindow(), childA_);
    EXPECT_EQ(log_, QStringList({"B-", "A+"}));
}

TEST_F(FrameActivationTest, ShowOfATopLevelFormMakesItTheActiveOne)
{
    LoggingForm other("W", log_, saved_.Context());
    ShowForm(&other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveForm() == static_cast<TForm*>(&other); }));
    EXPECT_TRUE(other.isVisible());
    // Showing a form that is already active must not run its handlers again, so the log still ends
    // with a single W+.
    ShowForm(&other);
    QApplication::processEvents();
    EXPECT_EQ(log_, QStringList({"A-", "W+"}));
}

TEST_F(FrameTest, EmptyChildOnlyMinimisesWhenClosed)
{
    TForm1& frame = MakeFrame();
    frame.show();
    // QPointer turns null when its object is deleted, which lets the test tell a minimised window
    // from one that closing destroyed.
    QPointer<TForm4> form = new TForm4(nullptr, saved_.Context());
    QPointer<QMdiSubWindow> child = frame.AddChildForm(form);
    child->show();
    EXPECT_EQ(form->windowTitle(), "Form4");
    EXPECT_TRUE(form->children().isEmpty());

    // A false result means that the close event was refused. The child must then be minimised but
    // still count as visible, so it remains reachable in the frame.
    EXPECT_FALSE(child->close());
    QApplication::processEvents();
    ASSERT_FALSE(child.isNull());
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(child->isMinimized());
    EXPECT_TRUE(child->isVisible());
}

} // namespace
