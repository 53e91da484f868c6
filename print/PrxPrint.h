#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "platform/printer/Printer.h"

class QWidget;

// The program's own printer: the platform printer with a confirmed start of
// a print job and a dialog for choosing among the installed printers. It is
// installed as the global printer before any window exists, so every printer
// operation of the program works on it.
class TPrxPrinter : public TPrinter {
public:
    TPrxPrinter();

    // Asks for confirmation when note is not empty: a modal box owned by
    // owner's window, caption "Drucken", the title announced and note as a
    // second paragraph, OK and Cancel. Cancel returns false and changes
    // nothing. Otherwise begins a document titled title, takes the device's
    // resolution and prepares the canvas (Courier 10 pt, plain, clear brush)
    // and returns true. Printer failures raise PrinterError.
    virtual bool StartPrintJob(QWidget* owner, const QString& title, const QString& note);

    // Shows the printer choice dialog; true when it was closed with OK.
    virtual bool ChoosePrinter();

    // The caption of the confirmation box, which is also its object name.
    static QString ConfirmationCaption();

    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 0;
    std::int32_t PixelsPerInchX = 0; ///< device resolution of the last job started here
    std::int32_t PixelsPerInchY = 0;
    bool Flag1 = false;
    // FontNames[0] is font name 1, FontNames[9] font name 10.
    std::array<QString, 10> FontNames;
    bool Flag2 = false;
};

// Creates a TPrxPrinter, installs it as the global printer and destroys the
// printer installed before. The program calls it first thing.
void InstallPrxPrinter();
