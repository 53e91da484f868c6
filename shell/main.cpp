#include <QApplication>

#include "platform/printer/Printer.h"
#include "print/PrxPrint.h"
#include "shell/Startup.h"

int main(int argc, char** argv)
{
    // The program's printer object is in place before any window exists.
    InstallPrxPrinter();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    CreateWindows();
    const int status = QApplication::exec();
    DestroyWindows();
    delete SetPrinter(nullptr);
    return status;
}
