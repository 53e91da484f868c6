#pragma once

#include <QWidget>

class AppContext;

// A window of the program with activation handlers, in the classic sense:
// FormActivate runs when the window becomes the program's active form,
// FormDeactivate when another form of the program takes that place or the
// program ends; it raises an error (QuelmarError) when what the form keeps
// on leaving could not be kept. Leaving
// the application and coming back changes nothing. The previous form's
// FormDeactivate always runs before the next form's FormActivate.
//
// A top-level form reports itself when the window system activates it. The
// main frame reports its active child form (or nullptr when the frame itself
// is active without one) through NoteActiveForm. The active form is kept in
// the current application context.
class TForm : public QWidget {
    Q_OBJECT
public:
    // context: what the program shares (AppContext.h), which must outlive
    // the form.
    TForm(QWidget* parent, AppContext& context);
    ~TForm() override;

    AppContext& Context() const { return context_; }

    virtual void FormActivate() {}
    virtual void FormDeactivate() {}
    // Asked of every form when the program is about to end: raises an error
    // (QuelmarError) when the form holds values of the user's that it could
    // not keep, so that the program stays open. Does nothing by default.
    virtual void FormCloseQuery() {}

protected:
    bool event(QEvent* event) override;

private:
    AppContext& context_;
};

// Makes form the program's active form: runs the previous one's
// FormDeactivate, then form's FormActivate. Nothing happens when form is
// already the active one. nullptr stands for a window without handlers.
// FormDeactivate may raise an error (a failed save): it is shown in the
// error box and the switch goes on, as the user asked for it.
void NoteActiveForm(TForm* form);

// For ending the program: runs the active form's FormDeactivate and leaves
// the program without an active form. When FormDeactivate raises, the error
// is shown in the error box, the form stays the active one and the result is
// false: the caller keeps the program open so that the user can mend what
// would otherwise be lost. True without an active form.
bool DeactivateActiveForm();

// The program's active form, or nullptr.
TForm* ActiveForm();

// For ending the program, after DeactivateActiveForm: asks every form's
// FormCloseQuery. The first one that raises has its error shown in the error
// box and is returned, so that the caller can keep the program open and show
// that form; nullptr when every form agrees.
TForm* QueryCloseForms();
