#include "platform/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <utility>

#include "platform/AppContext.h"

namespace {

void ShowErrorBox(const QString& message)
{
    // Without an application object there is no box to show; the message
    // still reaches the user on the console rather than being lost.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        qCritical("%s", qPrintable(message));
        return;
    }
    // The box runs its own event loop, in which timers go on firing. A
    // handler that fails on every tick would otherwise stack one box on
    // another; the same message is shown once while its box is open.
    static QStringList open;
    if (open.contains(message)) {
        return;
    }
    open.append(message);
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
    open.removeOne(message);
}

} // namespace

ErrorReporter InstallErrorReporter(ErrorReporter reporter)
{
    return std::exchange(App().errorReporter, std::move(reporter));
}

void ReportError(const QString& message)
{
    // A copy, so that a reporter may install another while it runs.
    const ErrorReporter reporter = App().errorReporter;
    if (reporter) {
        reporter(message);
    } else {
        ShowErrorBox(message);
    }
}
