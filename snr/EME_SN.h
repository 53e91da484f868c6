#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <utility>

#include "platform/AppContext.h"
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
// recomputes the results, which show as not available while the text is not
// a number or the values have no result. Leaving a field with such a text or
// value brings the error box. A save that fails keeps every value in force,
// and the next activation does not read the file over them.
class TForm3 : public TForm {
    Q_OBJECT
public:
    TForm3(QWidget* parent, AppContext& context);

    void FormActivate() override;
    // Saves the settings; raises the save's error (see SaveSettings) for the
    // caller to report, so that a close can be cancelled.
    void FormDeactivate() override;
    void FormCloseQuery() override;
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
    // raises InOutError; the activation then shows the values it has (the
    // defaults at first) and the deactivations save nothing until the file
    // can be read.
    QStringList LoadSettings();

    // Writes the settings file from the band text and the entry texts. Every
    // entry is converted before anything is written; an entry that still shows
    // the text the window put there gives the value in force. The file is
    // replaced atomically, so a failure leaves the previous file as it was.
    // A failure raises ConversionError (naming the field) or InOutError, both
    // saying that the settings were not saved, and keeps the values in force
    // until a save succeeds.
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
    void EntryLeft(QLineEdit* edit);
    // The results of the values in force, or n/a where they have none; the
    // first raises the step without a value after showing n/a.
    void Recompute();
    void RecomputeQuietly();
    void ShowResultsUnavailable();
    static void ShowResult(QLineEdit* field, const QString& text);
    static std::optional<double> NumberIn(const QString& text);
    std::array<QLineEdit*, LinkBudgetInputs.size()> InputEdits() const;
    std::size_t InputIndex(const QObject* edit) const;

    LinkBudget linkBudget_;
    // The entry texts as the window last showed the values in force.
    std::array<QString, LinkBudgetInputs.size()> shownTexts_;
    // Whether the entries have shown the values at least once.
    bool shown_ = false;
    // Whether a save failed and the values in force wait for one to succeed.
    bool unsaved_ = false;
    // Whether the settings file exists but could not be read.
    bool unreadable_ = false;
    // The entry typed in since the user last left a field.
    QLineEdit* edited_ = nullptr;
    // Keys pressed in an entry and not yet released there.
    std::set<std::pair<const QObject*, int>> pressedKeys_;
};

extern TForm3* Form3;
