#include "platform/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

#include "platform/AppContext.h"

namespace {

void ShowErrorBox(QStringList& open, const QString& message)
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
    if (open.contains(message)) {
        return;
    }
    open.append(message);
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
    open.removeOne(message);
}

} // namespace

void ReportError(const QString& message)
{
    // A copy, so that a reporter may install another while it runs.
    AppContext& context = App();
    const ErrorReporter reporter = context.errorReporter;
    if (reporter) {
        reporter(message);
    } else {
        ShowErrorBox(context.openErrorBoxes, message);
    }
}
