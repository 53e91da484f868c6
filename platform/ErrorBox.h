#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "common/Errors.h"

// The application's standard error box. Every event handler runs through
// RunGuarded: a failure ends the handler, the user sees the message in a
// modal box, and the program goes on. Tests install a recorder instead of
// the box so that nothing blocks.
using ErrorReporter = std::function<void(const QString& message)>;

// Shows message through the current application context's reporter
// (AppContext::errorReporter); without one, a modal
// critical message box titled with the application name. While such a box is
// open, the same message reported again (a timer handler failing on every
// tick) opens no second box.
void ReportError(const QString& message);

template <typename Handler>
void RunGuarded(Handler&& handler)
{
    try {
        handler();
    } catch (const QuelmarError& error) {
        ReportError(QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        ReportError(QString::fromStdString(error.what()));
    } catch (...) {
        // Nothing may escape into Qt's event loop.
        ReportError(QStringLiteral("Unknown error"));
    }
}
