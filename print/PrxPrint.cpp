/*
 * Adds a confirmed job start and a printer choice to the platform printer. StartPrintJob asks
 * first, then begins the document and sets up its canvas; ChoosePrinter hands this same object to
 * the dialog, which changes it in place.
 */
#include "print/PrxPrint.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "print/PrxPrin2.h"

TPrxPrinter::TPrxPrinter()
{
    // Gives all ten font numbers a usable name from the start.
    FontNames.fill(QStringLiteral("Courier"));
}

QString TPrxPrinter::ConfirmationCaption()
{
    return QStringLiteral("Drucken");
}

bool TPrxPrinter::StartPrintJob(QWidget* owner, const QString& title, const QString& note)
{
    if (!note.isEmpty()) {
        QMessageBox box(QMessageBox::Information, ConfirmationCaption(),
                        title + QStringLiteral(" wird jetzt ausgedruckt.") + QStringLiteral("\n\n") + note,
                        QMessageBox::Ok | QMessageBox::Cancel, owner != nullptr ? owner->window() : nullptr);
        box.setObjectName(ConfirmationCaption());
        box.setDefaultButton(QMessageBox::Ok);
        // The box is German whatever translations the program has loaded.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        // Esc and closing the box count as Cancel.
        if (box.exec() != QMessageBox::Ok)
            return false;
    }

    Flag1 = false;
    Flag2 = false;
    SetTitle(title);
    // The resolution and font settings below apply to the canvas of the document begun here.
    BeginDoc();

    TCanvas& canvas = Canvas();
    PixelsPerInchX = canvas.PixelsPerInchX();
    PixelsPerInchY = canvas.PixelsPerInchY();
    canvas.SetFontName(QStringLiteral("Courier"));
    canvas.SetFontSizePoints(10);
    canvas.SetFontPlain();
    canvas.SetBrushClear(true);
    return true;
}

bool TPrxPrinter::ChoosePrinter()
{
    // Destroyed on every way out, also when showing it fails.
    auto dialog = std::make_unique<TFrmDruckerWahl>(*this);
    return dialog->exec() == QDialog::Accepted;
}

void InstallPrxPrinter()
{
    // Ownership passes to the global printer.
    SetPrinter(std::make_unique<TPrxPrinter>());
}
