#include "shell/Unit4.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiSubWindow>

#include "common/Rounding.h"

TForm4* Form4 = nullptr;

namespace {
constexpr int DesignWidth = 870;
constexpr int DesignHeight = 640;
constexpr double DesignDpi = 143.0;
} // namespace

TForm4::TForm4(QWidget* parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Form4"));
    WatchChildWindow();
}

QSize TForm4::DesignedSize(double logicalDpi)
{
    return {RoundHalfEven(DesignWidth * logicalDpi / DesignDpi),
            RoundHalfEven(DesignHeight * logicalDpi / DesignDpi)};
}

bool TForm4::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange) {
        WatchChildWindow();
    }
    return TForm::event(event);
}

void TForm4::WatchChildWindow()
{
    auto* child = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (child == watched_) {
        return;
    }
    if (watched_ != nullptr) {
        watched_->removeEventFilter(this);
    }
    watched_ = child;
    if (watched_ != nullptr) {
        watched_->installEventFilter(this);
    }
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the child window is being destroyed it is no
    // longer one, and other events still pass here.
    if (event->type() == QEvent::Close && watched == watched_) {
        // The child window's close box minimises it; it is never destroyed
        // before the program ends.
        event->ignore();
        watched_->showMinimized();
        return true;
    }
    return TForm::eventFilter(watched, event);
}
