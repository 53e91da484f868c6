#include "platform/Form.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include "platform/AppContext.h"
#include "platform/ErrorBox.h"

TForm::TForm(QWidget* parent, AppContext& context)
    : QWidget(parent)
    , context_(context)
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
    QPointer<TForm>& active = App().activeForm;
    if (active.data() == form) {
        return;
    }
    // The slot is updated first, so a handler that activates another window
    // sees a consistent state.
    TForm* previous = active.data();
    active = form;
    if (previous != nullptr) {
        RunGuarded([&] { previous->FormDeactivate(); });
    }
    if (form != nullptr && active.data() == form) {
        form->FormActivate();
    }
}

TForm* ActiveForm()
{
    return App().activeForm.data();
}

bool DeactivateActiveForm()
{
    QPointer<TForm>& active = App().activeForm;
    TForm* form = active.data();
    if (form == nullptr) {
        return true;
    }
    bool deactivated = false;
    RunGuarded([&] {
        form->FormDeactivate();
        deactivated = true;
    });
    if (deactivated && active.data() == form) {
        active = nullptr;
    }
    return deactivated;
}

TForm* QueryCloseForms()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* form = qobject_cast<TForm*>(widget);
        if (form == nullptr) {
            continue;
        }
        bool agreed = false;
        RunGuarded([&] {
            form->FormCloseQuery();
            agreed = true;
        });
        if (!agreed) {
            return form;
        }
    }
    return nullptr;
}
