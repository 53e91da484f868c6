#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class TPanel;
class TPrinter;

// The printer choice dialog: lists the installed printers with the current
// one selected; OK (or a double click in the list) makes the selected printer
// the current one, Abbruch, Esc or closing the window leaves it as it was.
class TFrmDruckerWahl : public QDialog {
    Q_OBJECT
public:
    // printer is the printer the dialog lists and changes; not owned.
    explicit TFrmDruckerWahl(TPrinter& printer, QWidget* parent = nullptr);

    void FormCreate();

    // How the list shows a printer: the system's queues by their names, our
    // PDF printer as "PDF-Datei".
    static QString DisplayName(const QString& printerName);
    void LB_DruckerClick();
    void ButtonOKClick();

    TPanel* PanelOben = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* L_AktDrucker2 = nullptr;
    TPanel* PanelUnten = nullptr;
    QLabel* L_VerfuegbarDrucker = nullptr;
    QListWidget* LB_Drucker = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    void CreateControls();

    TPrinter& printer_;
};
