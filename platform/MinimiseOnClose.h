#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Makes the close box of the frame's child window around a form minimise it
// instead: such a window lives as long as the program. It follows the form
// into whichever QMdiSubWindow it is put later; a form outside the frame is
// left alone (its own closeEvent decides). The form holds it as a member, so
// that it is gone before the form's tear-down sends its last events.
class MinimiseOnClose : public QObject {
public:
    // beforeMinimise runs on every close of the child window, before it is
    // minimised (e.g. to save the form's data).
    explicit MinimiseOnClose(QWidget* form, std::function<void()> beforeMinimise = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchChildWindow();

    QWidget* form_;
    std::function<void()> beforeMinimise_;
    // Held as a QWidget: the child window may be half destroyed (no longer a
    // QMdiSubWindow) when it last passes an event here.
    QPointer<QWidget> watched_;
};
