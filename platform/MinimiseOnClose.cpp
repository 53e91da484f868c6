/*
 * Filters the events of a form and of the QMdiSubWindow around it, turning a close of that window
 * into a minimise and moving the filter whenever the form changes parent.
 */
#include "platform/MinimiseOnClose.h"

#include <QEvent>
#include <QMdiSubWindow>

#include <utility>

MinimiseOnClose::MinimiseOnClose(QWidget* form, std::function<void()> beforeMinimise)
    : form_(form)
    , beforeMinimise_(std::move(beforeMinimise))
{
    form_->installEventFilter(this);
    // The form may already sit in a child window, for which no ParentChange will come.
    WatchChildWindow();
}

void MinimiseOnClose::WatchChildWindow()
{
    QWidget* child = qobject_cast<QMdiSubWindow*>(form_->parentWidget());
    if (child == watched_) {
        return;
    }
    // The QPointer is null if the former window has been deleted.
    if (watched_ != nullptr) {
        watched_->removeEventFilter(this);
    }
    watched_ = child;
    if (watched_ != nullptr) {
        watched_->installEventFilter(this);
    }
}

bool MinimiseOnClose::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: it is all that may be asked of an object being torn down.
    if (event->type() == QEvent::ParentChange && watched == form_) {
        WatchChildWindow();
    } else if (event->type() == QEvent::Close && watched_ != nullptr && watched == watched_) {
        if (beforeMinimise_) {
            beforeMinimise_();
        }
        event->ignore();
        watched_->showMinimized();
        // Returning true keeps the close event from QMdiSubWindow's own handler.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
