#pragma once

// Saves the program-wide state a window test can touch and puts it back when
// the object goes: working directory, default locale, clock, error and
// print notice reporters, frame, global printer, active form, the shared ephemeris state and the
// test mode of the standard paths (which keeps QSettings out of the user's
// own files).
//
// Declare it as the first member of a fixture, so that it is destroyed after
// every window the fixture owns. The printer slot is left empty while the
// guard lives; a printer the test installs is owned by the guard and deleted
// with it.

#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QString>

#include "ephemeris/Ephemeris.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/Form.h"
#include "platform/MainFrame.h"
#include "platform/printer/Printer.h"
#include "print/EMEPrint.h"

class ScopedAppState {
public:
    ScopedAppState()
        : dir_(QDir::currentPath()),
          locale_(QLocale()),
          clock_(InstallClock(nullptr)),
          errors_(InstallErrorReporter(nullptr)),
          notices_(InstallPrintNoticeReporter(nullptr)),
          frame_(MainFrame()),
          printer_(SetPrinter(nullptr)),
          activeForm_(ActiveForm()),
          ephemeris_(Ephemeris()),
          pathsTestMode_(QStandardPaths::isTestModeEnabled())
    {
        InstallClock(clock_);
        InstallErrorReporter(errors_);
        InstallPrintNoticeReporter(notices_);
    }

    ~ScopedAppState()
    {
        QStandardPaths::setTestModeEnabled(pathsTestMode_);
        Ephemeris() = ephemeris_;
        NoteActiveForm(activeForm_.data());
        delete SetPrinter(printer_);
        SetMainFrame(frame_);
        InstallPrintNoticeReporter(notices_);
        InstallErrorReporter(errors_);
        InstallClock(clock_);
        QLocale::setDefault(locale_);
        QDir::setCurrent(dir_);
    }

    ScopedAppState(const ScopedAppState&) = delete;
    ScopedAppState& operator=(const ScopedAppState&) = delete;

private:
    QString dir_;
    QLocale locale_;
    const Clock* clock_;
    ErrorReporter errors_;
    PrintNoticeReporter notices_;
    MainFrameInfo* frame_;
    TPrinter* printer_;
    QPointer<TForm> activeForm_;
    EphemerisState ephemeris_;
    bool pathsTestMode_;
};
