#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>

#include "platform/AppContext.h"
#include "print/PrxPrint.h"
#include "shell/CommandLine.h"
#include "shell/Startup.h"

namespace {

QStringList RawArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Answers --help and --version; true when the program has nothing else to do.
bool Answered(const CommandLine& line)
{
    if (line.action == CommandLine::Action::Help) {
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        return true;
    }
    if (line.action == CommandLine::Action::Version) {
        std::fputs(VersionText().toLocal8Bit().constData(), stdout);
        return true;
    }
    return false;
}

void Complain(const QString& what)
{
    std::fprintf(stderr, "quelmar: %s\n", what.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    const QString userData = UserDataDirectory(qEnvironmentVariable("XDG_DATA_HOME"),
                                               qEnvironmentVariable("HOME"));
    // --help and --version answer without a display. Qt's own options are
    // only known once QApplication has taken them out, so other mistakes are
    // reported after it exists.
    if (Answered(ParseCommandLine(RawArguments(argc, argv), userData))) {
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    // Installed, the windows take the theme's icon and match the desktop
    // entry; a Quelmar.ICO beside the data files still wins for the frame.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quelmar.Quelmar"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quelmar.Quelmar")));

    const CommandLine line = ParseCommandLine(QApplication::arguments(), userData);
    if (Answered(line)) {
        return 0;
    }
    if (line.action == CommandLine::Action::UsageError) {
        Complain(line.error);
        Complain(QStringLiteral("try 'quelmar --help'"));
        return 2;
    }
    if (!line.dataDirectory.isEmpty()) {
        const QString failure = EnterDataDirectory(line.dataDirectory);
        if (!failure.isEmpty()) {
            Complain(failure);
            return 1;
        }
    }

    // What the windows share; it goes after them and before the application
    // object, so the printer is released while Qt still runs.
    AppContext context;
    InstallAppContext(&context);
    // The program's printer object is in place before any window exists.
    InstallPrxPrinter();
    CreateWindows(context);
    const int status = QApplication::exec();
    DestroyWindows();
    InstallAppContext(nullptr);
    return status;
}
