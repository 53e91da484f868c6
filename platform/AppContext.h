#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ephemeris/Ephemeris.h"
#include "ephemeris/Sky.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"

class AppContext;
class Clock;
class MainFrameInfo;
class TPrinter;

// Where the program tells the user something that needs no answer (the file
// a finished print job went to).
using NoticeReporter = std::function<void(const QString& message)>;

// A window of its own that the AZ/EL window's context menu opens (the
// Planner, rotator tracking …). The program registers these, so that no
// window library includes or links another.
struct WindowEntry {
    QString text;       ///< the menu entry's text
    QString objectName; ///< of the menu entry's action
    // Opens (or brings to the front) the window over parent, working from
    // the stations of context.
    std::function<void(QWidget* parent, AppContext& context)> open;
};

// What the whole program shares, in one object: the program makes one at
// start-up and hands it to every window it creates (TForm::Context()). The
// few free functions for code without a window at hand (CurrentClock(),
// ReportError(), MainFrame(), ActiveForm(), SetPrinter() …) reach the
// current context. A test installs a context of its own (ScopedAppState),
// sets its fields, and nothing it changes outlives it.
class AppContext {
public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    EphemerisState ephemeris;           ///< the stations and the instant the windows share
    // The AZ/EL window's model (its context menu): the one other windows
    // show when they open, unless the user chose another in them.
    EphemerisModel model = EphemerisModel::Series;
    const Clock* clock = nullptr;       ///< not owned; nullptr: the system clock
    ErrorReporter errorReporter;        ///< empty: the modal error box
    NoticeReporter printNoticeReporter; ///< empty: a box that does not wait for an answer
    MainFrameInfo* frame = nullptr;     ///< not owned; nullptr until the frame registers
    QPointer<TForm> activeForm;         ///< the program's active form, or null
    std::unique_ptr<TPrinter> printer;  ///< the global printer; see Printer()
    std::vector<WindowEntry> windows;   ///< the AZ/EL menu's other windows, in menu order
    QStringList openErrorBoxes;         ///< messages of the error boxes open now

    // The clock in use: the system clock unless one was installed.
    const Clock& CurrentClock() const;
    // The global printer; a plain TPrinter is made on first use when none was
    // installed.
    TPrinter* Printer();
};

// The current context: the one installed last, else one the program keeps
// for code that runs before (or without) an installed one.
AppContext& App();

// Makes context the current one (not owned; nullptr: back to the program's
// own) and returns the previous one (nullptr when that was the program's own).
AppContext* InstallAppContext(AppContext* context);

// The clock of the current context: the system clock unless a test
// installed another.
const Clock& CurrentClock();
