#pragma once

// Gives a test an application context of its own and puts the program-wide
// state back when the object goes: the context installed before (clock,
// error and print notice reporters, frame, printer, active form, the shared
// ephemeris state), the working directory, the default locale and the test
// mode of the standard paths (which keeps QSettings out of the user's own
// files). The test's context starts empty: system clock, the boxes as
// reporters, no frame, no printer, no active form, a fresh ephemeris state;
// what the test installs in it is released with it.
//
// Declare it as the first member of a fixture, so that it is destroyed after
// every window the fixture owns.

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QString>

#include "platform/AppContext.h"

class ScopedAppState {
public:
    ScopedAppState()
        : dir_(QDir::currentPath())
        , locale_(QLocale())
        , pathsTestMode_(QStandardPaths::isTestModeEnabled())
        , previous_(InstallAppContext(&context_))
    {
    }

    ~ScopedAppState()
    {
        InstallAppContext(previous_);
        QStandardPaths::setTestModeEnabled(pathsTestMode_);
        QLocale::setDefault(locale_);
        QDir::setCurrent(dir_);
    }

    ScopedAppState(const ScopedAppState&) = delete;
    ScopedAppState& operator=(const ScopedAppState&) = delete;

    AppContext& Context() { return context_; }
    const AppContext& Context() const { return context_; }

private:
    QString dir_;
    QLocale locale_;
    bool pathsTestMode_;
    AppContext context_;
    AppContext* previous_;
};
