#pragma once

#include <QString>
#include <QStringList>

#include "platform/Form.h"
#include "snr/core/LinkBudget.h"
#include "snr/core/SettingsFile.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TPanel;

// The S/N calculator: a top-level window over the link budget. It reads its
// settings file each time it becomes the program's active window and writes it
// each time another window takes that place; every key release in an entry
// recomputes the results.
class TForm3 : public TForm {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    void FormActivate() override;
    void FormDeactivate() override;
    void ComboBox1Click(QObject* Sender);
    void Edit2KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void Edit3KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void Edit4KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void Edit5KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void Edit6KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void Edit7KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void Edit8KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
    void Edit9KeyUp(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);

    // Computes the link budget of the current inputs and shows the four
    // results in Edit10 to Edit13. Raises FloatingPointError without touching
    // a field when a step has no value.
    void ComputeLinkBudget();

    // Reads the settings file into the inputs, or sets the defaults when there
    // is none. Every line that reads is taken; a bad number line leaves its
    // field as it was and comes back as a message naming the file, the line,
    // the field and the value it keeps. A file that cannot be read at all
    // raises InOutError.
    QStringList LoadSettings();

    // Writes the settings file from the band text and the entry texts. Every
    // entry is converted before anything is written, and the file is replaced
    // atomically, so a failure leaves the previous file as it was.
    void SaveSettings();

    const LinkBudget& Inputs() const { return linkBudget_; }

    TPanel* Panel1;
    TPanel* Panel2;
    TPanel* Panel3;
    TPanel* Panel4;
    QComboBox* ComboBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;
    QLabel* Label15;
    QLabel* Label16;
    QLabel* Label17;
    QLabel* Label18;
    QLabel* Label19;
    QLabel* Label20;
    QLabel* Label21;
    QLabel* Label22;
    QLabel* Label23;
    QLabel* Label24;
    QLabel* Label25;
    QLabel* Label26;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLineEdit* Edit11;
    QLineEdit* Edit12;
    QLineEdit* Edit13;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreatePanels();
    void CreateInputRows();
    void CreateResultRows();
    void ArrangePanels();
    void ShowInputs();
    void TakeEntry(QLineEdit* edit, double LinkBudget::*field);

    LinkBudget linkBudget_;
};

extern TForm3* Form3;
