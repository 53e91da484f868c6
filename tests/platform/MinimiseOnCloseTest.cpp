/*
 * Checks a helper that turns the closing of a form's MDI child window into saving and minimising.
 * The test form owns the helper as a member and counts the save callbacks; the fixture puts such
 * forms into a shown MDI area. The tests close the window repeatedly, move the form to another
 * child window, use it without a frame and destroy the objects in both orders. QPointers tell
 * whether a window or form still exists, and events are processed in between because Qt delivers
 * part of the work later.
 */
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

#include "platform/MinimiseOnClose.h"

namespace {

// A form as the windows hold the helper: a member, counting the saves.
class CountingForm : public QWidget {
public:
    int saves = 0;

private:
    // Declared after saves, so it is built later and destroyed earlier than the counter it writes
    // to. It is also gone before the QWidget base is torn down.
    MinimiseOnClose minimiseOnClose_{this, [this] { ++saves; }};
};

class MinimiseOnCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_.resize(600, 400);
        area_.show();
    }

    // The area wraps the form in a child window and owns it from then on. Events are processed so
    // that the window is really shown before a test closes it.
    QMdiSubWindow* AddChild(QWidget* form)
    {
        QMdiSubWindow* child = area_.addSubWindow(form);
        child->show();
        QApplication::processEvents();
        return child;
    }

    QMdiArea area_;
};

TEST_F(MinimiseOnCloseTest, ClosingTheChildWindowSavesAndMinimisesIt)
{
    QPointer<CountingForm> form = new CountingForm();
    QPointer<QMdiSubWindow> child = AddChild(form);

    // The second round shows that a window restored after minimising is caught again, and that one
    // close means one save.
    for (int close = 1; close <= 2; ++close) {
        SCOPED_TRACE(close);
        // close() returns false when the close event was refused, which is what keeps the window
        // alive.
        EXPECT_FALSE(child->close());
        QApplication::processEvents();
        ASSERT_FALSE(child.isNull());
        ASSERT_FALSE(form.isNull());
        EXPECT_TRUE(child->isMinimized());
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(form->saves, close);
        child->showNormal();
    }
}

TEST_F(MinimiseOnCloseTest, FollowsTheFormIntoAnotherChildWindow)
{
    auto* form = new CountingForm();
    QPointer<QMdiSubWindow> first = AddChild(form);
    auto* second = new QMdiSubWindow();
    // Qt sets this attribute on child windows it creates itself, not on one handed to
    // addSubWindow. With it, a close that slipped past the helper would delete the window.
    second->setAttribute(Qt::WA_DeleteOnClose);
    second->setWidget(form);
    area_.addSubWindow(second);
    second->show();
    QApplication::processEvents();

    // The first child window no longer holds the form: it closes as any other.
    EXPECT_TRUE(first->close());
    // Deletion on close is posted as a deferred delete, which processEvents() does not carry out
    // here; it has to be sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(form->saves, 0);

    EXPECT_FALSE(second->close());
    EXPECT_TRUE(second->isMinimized());
    EXPECT_EQ(form->saves, 1);
}

TEST_F(MinimiseOnCloseTest, AFormOutsideTheFrameClosesAsUsual)
{
    CountingForm form;
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    EXPECT_EQ(form.saves, 0);
}

// Tearing down the child window, or the form alone, passes the last events
// of half-destroyed objects through the helper; neither may save or crash.
TEST_F(MinimiseOnCloseTest, TearDownNeitherSavesNorTouchesTheDeadChildWindow)
{
    auto* form = new CountingForm();
    QPointer<QMdiSubWindow> child = AddChild(form);
    // The form is a child of this window and is destroyed along with it.
    delete child.data();
    QApplication::processEvents();
    EXPECT_TRUE(child.isNull());

    auto* lone = new CountingForm();
    QPointer<QMdiSubWindow> kept = AddChild(lone);
    // Here the child window outlives its form. Left empty, it must close normally, with no helper
    // to stop it.
    delete lone;
    QApplication::processEvents();
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(kept->close());
}

} // namespace
