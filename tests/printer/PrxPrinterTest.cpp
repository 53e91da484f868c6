// The program's printer class: the confirmed start of a job, the printer
// choice dialog, and its installation as the global printer.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "FakeClock.h"
#include "RecordingPrinter.h"
#include "ScopedAppState.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "platform/Panel.h"
#include "print/PrxPrin2.h"
#include "print/PrxPrint.h"

namespace {

// Answers the next modal box or dialog once it is open: action gets it.
void WhenModalOpens(std::function<void(QWidget*)> action)
{
    // Call this before the call that opens the box, because that call does not return until the
    // box is closed. The timer fires from the box's own event loop, looks every 10 ms and goes on
    // until a modal window is there.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // action is captured by value: this function has returned, and its parameter is gone, long
    // before the timer finds a window.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, so an action that lets events through is not started
            // twice. deleteLater rather than delete, because the running lambda, with the action
            // in it, belongs to this timer's connection.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

class PrxPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        saved.Context().clock = &clock;
        // Reported errors are collected as text, so a test can check that there were none.
        saved.Context().errorReporter = [this](const QString& m) { errors << m; };
        printer = std::make_unique<TPrxPrinter>();
        printer->SetPrinterIndex(printer->Printers().indexOf(TPrinter::PdfPrinterName()));
    }
    void TearDown() override
    {
        printer.reset();
    }
    // Counts the visible files in the working directory. The file of an open document is counted
    // as well, since it exists from BeginDoc on.
    int FilesWritten() const { return static_cast<int>(QDir(dir.path()).entryList(QDir::Files).size()); }

    ScopedAppState saved;
    QTemporaryDir dir;
    // The same moment in UTC and in local time, one hour apart. A file name with 14-03-22 in it
    // therefore proves that local time is used; UTC would give 13-03-22.
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(13, 3, 22), Qt::UTC),
                    QDateTime(QDate(2026, 12, 16), QTime(14, 3, 22))};
    QStringList errors;
    std::unique_ptr<TPrxPrinter> printer;
};

TEST_F(PrxPrinterTest, ConstructionSetsTheFieldsAsDocumented)
{
    EXPECT_EQ(printer->Reserved1, 0);
    EXPECT_EQ(printer->Reserved2, 0);
    for (const QString& face : printer->FontNames)
        EXPECT_EQ(face, QStringLiteral("Courier"));
}

TEST_F(PrxPrinterTest, EmptyNoteBeginsTheDocumentAtOnceWithAPreparedCanvas)
{
    // With an empty note no box is opened, so no owner window is needed and nothing has to answer.
    // Were a box shown, the test would wait here.
    ASSERT_TRUE(printer->StartPrintJob(nullptr, QStringLiteral("Tabelle"), QString()));
    ASSERT_TRUE(printer->Printing());
    EXPECT_EQ(printer->Title(), QStringLiteral("Tabelle"));
    EXPECT_EQ(QFileInfo(printer->LastOutputFile()).fileName(), QStringLiteral("Tabelle 2026-12-16 14-03-22.pdf"));

    TCanvas& canvas = printer->Canvas();
    // The resolution is copied into the printer's own fields at the start of the job and must
    // agree with the canvas of that job.
    EXPECT_EQ(printer->PixelsPerInchX, canvas.PixelsPerInchX());
    EXPECT_EQ(printer->PixelsPerInchY, canvas.PixelsPerInchY());
    EXPECT_GT(printer->PixelsPerInchX, 0);
    // Courier: every character as wide as any other, 0.6 of the 10 pt em,
    // so ten of them take 60 pt.
    const int narrow = canvas.TextWidth(QStringLiteral("iiiiiiiiii"));
    // The narrowest and the widest letters are compared: in a proportional fallback font ten i
    // would be far shorter than ten M.
    const int wide = canvas.TextWidth(QStringLiteral("MMMMMMMMMM"));
    EXPECT_NEAR(narrow, wide, 0.01 * wide);
    // At 1200 pixels per inch, for example, 60 points are 1000 pixels, and widths from 950 to 1050
    // pass. This checks the size of the font, where the comparison before it checks the kind.
    const double sixtyPoints = 60.0 / 72.0 * printer->PixelsPerInchX;
    EXPECT_NEAR(wide, sixtyPoints, 0.05 * sixtyPoints);
    printer->EndDoc();
    EXPECT_EQ(FilesWritten(), 1);
}

// The box is examined from inside its own event loop and the result outside, after StartPrintJob
// has returned.
TEST_F(PrxPrinterTest, ConfirmationBoxAsksAndItsAnswerDecides)
{
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool started;
    };
    const Case cases[] = {
        {"OK begins the document", QMessageBox::Ok, true},
        {"Cancel leaves no document", QMessageBox::Cancel, false},
    };
    QWidget owner;
    owner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the box shows is copied into these variables, since the box itself belongs to
        // StartPrintJob and cannot be asked once that has returned.
        QString caption, text, okText, cancelText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* parent = nullptr;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            okText = box->button(QMessageBox::Ok)->text();
            cancelText = box->button(QMessageBox::Cancel)->text();
            parent = box->parentWidget();
            // The click comes last: it ends the box, and everything must have been read by then.
            box->button(c.answer)->click();
        });
        const bool started = printer->StartPrintJob(&owner, QStringLiteral("EME-Tabelle"),
                                                    QStringLiteral("Bitte Papier einlegen."));
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(caption, QStringLiteral("Drucken"));
        // The text is made of the title, a fixed sentence, an empty line and the caller's note.
        EXPECT_EQ(text, QStringLiteral("EME-Tabelle wird jetzt ausgedruckt.\n\nBitte Papier einlegen."));
        EXPECT_EQ(icon, QMessageBox::Information);
        EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
        // German like the rest of the box.
        EXPECT_EQ(okText, QStringLiteral("OK"));
        EXPECT_EQ(cancelText, QStringLiteral("Abbrechen"));
        EXPECT_EQ(parent, &owner);
        EXPECT_EQ(printer->Printing(), c.started);
        // After OK the document is open and its file already exists; after Cancel not even an
        // empty file may be there.
        EXPECT_EQ(FilesWritten(), c.started ? 1 : 0);
        if (printer->Printing())
            printer->EndDoc();
        // The next case counts from zero, so the files of this one are removed, after EndDoc has
        // closed the document.
        for (const QString& file : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(QDir(dir.path()).filePath(file));
    }
}

TEST_F(PrxPrinterTest, ChoosePrinterReturnsTheDialogsAnswer)
{
    struct Case {
        const char* name;
        std::function<void(TFrmDruckerWahl*)> answer;
        bool expected;
    };
    // Four ways out of the dialog. Esc and closing the window must count as a refusal just like
    // the button.
    const Case cases[] = {
        {"OK", [](TFrmDruckerWahl* d) { d->ButtonOK->click(); }, true},
        {"Abbruch", [](TFrmDruckerWahl* d) { d->ButtonCancel->click(); }, false},
        {"Esc", [](TFrmDruckerWahl* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"window closed", [](TFrmDruckerWahl* d) { d->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = printer->PrinterIndex();
        // Set by the handler, so an answer given without opening the dialog does not pass for a
        // correct one.
        bool sawDialog = false;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFrmDruckerWahl*>(modal);
            ASSERT_NE(dialog, nullptr);
            sawDialog = true;
            c.answer(dialog);
        });
        EXPECT_EQ(printer->ChoosePrinter(), c.expected);
        EXPECT_TRUE(sawDialog);
        // The index stays the same even after OK, because no other row was picked and the current
        // printer is the one selected on opening.
        EXPECT_EQ(printer->PrinterIndex(), before);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog is gone";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST(InstallPrxPrinterTest, ReplacesTheGlobalPrinter)
{
    ScopedAppState saved;
    // A plain TPrinter is put in first, so the cast below succeeds only if it was really replaced.
    saved.Context().printer = std::make_unique<TPrinter>();
    InstallPrxPrinter();
    auto* installed = dynamic_cast<TPrxPrinter*>(saved.Context().Printer());
    ASSERT_NE(installed, nullptr);
    // Installing again over a printer of the same class must work too.
    InstallPrxPrinter();
    EXPECT_NE(dynamic_cast<TPrxPrinter*>(saved.Context().Printer()), nullptr);
}

// The dialog on a recording printer with three printers, the second current.
class DruckerWahlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved.Context().errorReporter = [this](const QString& m) { errors << m; };
        // The names and the index have to be set before the dialog is made: it fills its list and
        // selects the current row while it is constructed.
        printer.Names = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
        printer.Index = 1;
        dialog = std::make_unique<TFrmDruckerWahl>(printer);
        dialog->show();
        // Mouse clicks and row rectangles need a window that is laid out and on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void TearDown() override
    {
        // The dialog works on the fixture's printer, so it goes first.
        dialog.reset();
    }
    QRect ItemRect(int row) const
    {
        // The rectangle is in coordinates of the list's viewport. Clicks that use it must be sent
        // to viewport(), not to the list, whose frame would shift them.
        return dialog->LB_Drucker->visualItemRect(dialog->LB_Drucker->item(row));
    }

    ScopedAppState saved;
    QStringList errors;
    RecordingPrinter printer;
    std::unique_ptr<TFrmDruckerWahl> dialog;
};

TEST_F(DruckerWahlTest, ControlsTextsHintsAndPlaces)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Wählen Sie einen Drucker aus"));
    EXPECT_EQ(dialog->size(), QSize(487, 276));
    struct Control {
        const char* name;
        QRect geometry;
        QString text;
        QString hint;
    };
    const Control controls[] = {
        {"PanelOben", QRect(12, 12, 360, 58), QString(), QString()},
        {"Label1", QRect(3, 5, 355, 23), QStringLiteral("Aktueller Drucker"), QString()},
        {"L_AktDrucker2", QRect(3, 31, 355, 25), QString(),
         QStringLiteral("Programm ist mit diesem Drucker verbunden")},
        {"PanelUnten", QRect(12, 84, 361, 178), QString(), QString()},
        {"L_VerfuegbarDrucker", QRect(6, 5, 350, 27), QStringLiteral("Verfügbare Drucker"), QString()},
        {"LB_Drucker", QRect(2, 32, 356, 143), QString(), QStringLiteral("Im System installierte Drucker")},
        {"ButtonOK", QRect(403, 89, 75, 31), QStringLiteral("OK"), QStringLiteral("Drucker-Wahl\nbestätigen")},
        {"ButtonCancel", QRect(403, 156, 75, 30), QStringLiteral("Abbruch"),
         QStringLiteral("Drucker-Wahl\nabbrechen")},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        // Widgets are found by object name, so the names set in the dialog must match this table
        // letter for letter. Geometry is relative to the parent widget, not to the dialog: Label1
        // at (3, 5) is measured inside its own parent.
        auto* widget = dialog->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.geometry);
        EXPECT_EQ(widget->toolTip(), c.hint);
        // The text is compared for labels and buttons alone; for the panels and the list the empty
        // string in the table is not looked at.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.text);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    EXPECT_TRUE(dialog->ButtonOK->isDefault());
    for (int row = 0; row < dialog->LB_Drucker->count(); ++row)
        EXPECT_EQ(ItemRect(row).height(), 26) << "row " << row;
}

TEST_F(DruckerWahlTest, TabOrderIsListOkAbbruchThenUpperPanel)
{
    QList<QWidget*> chain;
    QWidget* w = dialog->LB_Drucker;
    // Qt's focus chain is a closed ring of all widgets in the window. The walk starts at the list,
    // notes the four of interest and stops when it is back; a do loop, because the start already
    // meets the end condition.
    do {
        if (w == dialog->LB_Drucker || w == dialog->ButtonOK || w == dialog->ButtonCancel || w == dialog->PanelOben)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != dialog->LB_Drucker);
    const QList<QWidget*> expected{dialog->LB_Drucker, dialog->ButtonOK, dialog->ButtonCancel, dialog->PanelOben};
    EXPECT_EQ(chain, expected);
}

TEST_F(DruckerWahlTest, OpensWithTheCurrentPrinterSelectedAndTheLabelEmpty)
{
    ASSERT_EQ(dialog->LB_Drucker->count(), 3);
    EXPECT_EQ(dialog->LB_Drucker->item(2)->text(), QStringLiteral("Gamma"));
    EXPECT_EQ(dialog->LB_Drucker->currentRow(), 1);
    EXPECT_TRUE(dialog->LB_Drucker->item(1)->isSelected());
    // The label stays empty although Beta is selected: the selection made on opening does not
    // write it, a later change of row does.
    EXPECT_TRUE(dialog->L_AktDrucker2->text().isEmpty());
}

// The German text in the list differs from the name the printer knows. The choice must therefore
// go by row number; looking up "PDF-Datei" among the printer names would find nothing.
TEST(DruckerWahlListTest, OurPdfPrinterIsListedInGermanAndChosenByItsRow)
{
    RecordingPrinter printer;
    printer.Names = {QStringLiteral("Laser im Flur"), TPrinter::PdfPrinterName()};
    printer.Index = 0;
    TFrmDruckerWahl dialog(printer);
    ASSERT_EQ(dialog.LB_Drucker->count(), 2);
    EXPECT_EQ(dialog.LB_Drucker->item(0)->text(), QStringLiteral("Laser im Flur"));
    EXPECT_EQ(dialog.LB_Drucker->item(1)->text(), QStringLiteral("PDF-Datei"));
    dialog.LB_Drucker->setCurrentRow(1);
    EXPECT_EQ(dialog.L_AktDrucker2->text(), QStringLiteral("PDF-Datei"));
    // The handler is called directly, so this test gets by without showing the dialog.
    dialog.ButtonOKClick();
    EXPECT_EQ(printer.Index, 1);
    EXPECT_EQ(printer.Printers().at(printer.Index), TPrinter::PdfPrinterName());
}

TEST_F(DruckerWahlTest, OkWithoutAClickKeepsTheCurrentPrinter)
{
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(printer.Index, 1);
    // OK passes the selected row on even when it is the current printer already. The list of
    // events shows exactly one such call and no other.
    EXPECT_EQ(printer.Events, QStringList{QStringLiteral("PrinterIndex 1")});
}

TEST_F(DruckerWahlTest, ClickShowsThePrinterAndOkChoosesIt)
{
    // Row 0 is not the current printer, so the label and the index can be told apart: the label
    // follows the click at once, the index waits for OK.
    QTest::mouseClick(dialog->LB_Drucker->viewport(), Qt::LeftButton, {}, ItemRect(0).center());
    EXPECT_EQ(dialog->L_AktDrucker2->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(printer.Index, 1) << "a click alone changes nothing";
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(printer.Index, 0);
}

TEST_F(DruckerWahlTest, DoubleClickChoosesThePrinterAndClosesWithOk)
{
    // Worked out beforehand, while the dialog is still open and laid out.
    const QPoint at = ItemRect(2).center();
    // A plain click comes first, as with a real mouse, so the row is already selected when the
    // double click takes it over.
    QTest::mouseClick(dialog->LB_Drucker->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog->LB_Drucker->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(printer.Index, 2);
    EXPECT_EQ(dialog->L_AktDrucker2->text(), QStringLiteral("Gamma"));
}

TEST_F(DruckerWahlTest, AbbruchEscAndCloseLeaveThePrinterUnchanged)
{
    struct Case {
        const char* name;
        std::function<void(TFrmDruckerWahl&)> dismiss;
    };
    const Case cases[] = {
        {"Abbruch", [](TFrmDruckerWahl& d) { QTest::mouseClick(d.ButtonCancel, Qt::LeftButton); }},
        {"Esc", [](TFrmDruckerWahl& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"system menu close", [](TFrmDruckerWahl& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the dialog from SetUp or from the case before, which is closed by now; the
        // printer stays the same, so its list of events covers all the cases so far.
        dialog = std::make_unique<TFrmDruckerWahl>(printer);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Another row is picked first. Without it there would be no choice to discard, and an
        // unchanged index would prove nothing.
        QTest::mouseClick(dialog->LB_Drucker->viewport(), Qt::LeftButton, {}, ItemRect(2).center());
        c.dismiss(*dialog);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // Needed beside the result, because Rejected is also what a dialog reports before anyone
        // has answered it.
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(printer.Index, 1);
        EXPECT_TRUE(printer.Events.isEmpty()) << printer.Events.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(DruckerWahlTest, OkWhilePrintingReportsTheErrorAndKeepsTheDialogOpen)
{
    // Opens a document on the recording printer, which then refuses a change of printer. The
    // dialog has to turn that exception into a report instead of letting it escape from the click.
    printer.BeginDoc();
    QTest::mouseClick(dialog->LB_Drucker->viewport(), Qt::LeftButton, {}, ItemRect(0).center());
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("while a document is being printed")));
    // The user can still cancel or try again after the job, so a refused choice must not close the
    // dialog.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(printer.Index, 1);
    printer.EndDoc();
}

TEST_F(DruckerWahlTest, OkWithNothingSelectedAsksForTheDefault)
{
    // Clearing the selection does not move the list's current row, which is still 1. The -1
    // expected below shows that the dialog goes by what is selected, not by the current row.
    dialog->LB_Drucker->clearSelection();
    QTest::mouseClick(dialog->ButtonOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // -1 is the index by which a printer is asked for its default.
    EXPECT_EQ(printer.Events, QStringList{QStringLiteral("PrinterIndex -1")});
}

} // namespace
