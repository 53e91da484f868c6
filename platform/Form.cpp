#include "platform/Form.h"

#include <QEvent>
#include <QPointer>

#include "platform/ErrorBox.h"

namespace {

QPointer<TForm>& ActiveFormSlot()
{
    static QPointer<TForm> active;
    return active;
}

} // namespace

TForm::TForm(QWidget* parent)
    : QWidget(parent)
{
}

TForm::~TForm()
{
    // A destroyed form can no longer be deactivated; QPointer forgets it.
}

bool TForm::event(QEvent* event)
{
    // Only a top-level form hears from the window system; child forms of the
    // frame are reported by the frame.
    if (event->type() == QEvent::WindowActivate && isWindow()) {
        // A deactivation that fails (a save) is reported here: nothing may
        // escape into Qt's event loop.
        RunGuarded([&] { NoteActiveForm(this); });
    }
    return QWidget::event(event);
}

void NoteActiveForm(TForm* form)
{
    QPointer<TForm>& active = ActiveFormSlot();
    if (active.data() == form) {
        return;
    }
    // The slot is updated first, so a handler that activates another window
    // sees a consistent state.
    TForm* previous = active.data();
    active = form;
    if (previous != nullptr) {
        previous->FormDeactivate();
    }
    if (form != nullptr && active.data() == form) {
        form->FormActivate();
    }
}

TForm* ActiveForm()
{
    return ActiveFormSlot().data();
}
