#include "snr/EME_SN.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "common/Errors.h"
#include "platform/Colors.h"
#include "platform/DataFile.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/LocaleText.h"
#include "platform/MainFrame.h"
#include "platform/Panel.h"

TForm3* Form3 = nullptr;

namespace {

constexpr int FormWidth = 536;
constexpr int FormHeight = 700;
constexpr int HeaderHeight = 40;
constexpr int ResultPanelHeight = 193;
constexpr int FieldWidth = 121;
constexpr int FieldHeight = 29;

using ClassicColor::Silver;
using ClassicColor::Green;
using ClassicColor::Purple;

// Rows of the input panel, in the order of the link budget's inputs: where
// they stand and how the entry shows its value.
struct InputRow {
    int Top;
    const char* Mask;
};

constexpr std::array<InputRow, LinkBudgetInputs.size()> InputRows{{
    {26, "##0.0"},
    {66, "#####"},
    {112, "##0.0"},
    {152, "##0.0"},
    {192, "##0.0"},
    {232, "##0.0"},
    {272, "#####"},
    {312, "##0.0"},
    {352, "##0.0"},
}};
constexpr int InputLabelX = 44;
constexpr int InputFieldX = 306;
constexpr int InputUnitX = 455;
constexpr int BandChooserX = 200;
constexpr int BandChooserWidth = 108;

struct ResultRow {
    int Top;
    const char* Caption;
    const char* Unit;
};

constexpr std::array<ResultRow, 4> ResultRows{{
    {26, "Transmit Output Power", "dBW"},
    {63, "System Noise Temperature", "K"},
    {102, "Receiver Noise Power", "dBW"},
    {141, "Signal/Noise Ratio", "dB"},
}};
constexpr int ResultLabelX = 50;
constexpr int ResultFieldX = 313;
constexpr int ResultUnitX = 462;

constexpr const char* ResultMask = "##0.00";

// What a result field shows while the inputs have no result.
constexpr const char* ResultNotAvailable = "n/a";

QLabel* MakeLabel(QWidget* parent, const QString& name, const char* caption, int x, int top)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(name);
    label->setFont(FontWithCharacterHeight(QStringLiteral("Arial"), 17));
    // The label sits in the middle of its row's entry height, as one reads
    // it with the entry beside it.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(x, top, label->sizeHint().width(), FieldHeight);
    return label;
}

QLineEdit* MakeField(QWidget* parent, const QString& name, int x, int top, bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFont(FontWithCharacterHeight(QStringLiteral("Arial"), 18));
    edit->setGeometry(x, top, FieldWidth, FieldHeight);
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setCursor(Qt::ForbiddenCursor);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    return edit;
}

TPanel* MakeHeader(QWidget* parent, const QString& name, const char* caption, const QColor& fontColor)
{
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->SetCaption(QString::fromLatin1(caption));
    panel->SetBevelOuter(TPanel::Bevel::Lowered);
    panel->SetBevelInner(TPanel::Bevel::Raised);
    panel->SetColor(Silver);
    panel->SetFontColor(fontColor);
    panel->setFont(FontWithCharacterHeight(QStringLiteral("Arial"), 22));
    return panel;
}

} // namespace

TForm3::TForm3(QWidget* parent, AppContext& context)
    : TForm(parent, context)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowFlag(Qt::Window);
    resize(FormWidth, FormHeight);
    CreatePanels();
    CreateInputRows();
    CreateResultRows();
    ArrangePanels();
}

void TForm3::CreatePanels()
{
    Panel3 = MakeHeader(this, QStringLiteral("Panel3"), "Enter System Data ", Green);
    Panel4 = MakeHeader(this, QStringLiteral("Panel4"), "Calculated Values", Purple);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetSingleBorder(true);

    Panel2 = new TPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
}

void TForm3::CreateInputRows()
{
    QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9};
    QLabel** units[] = {&Label10, &Label11, &Label12, &Label13, &Label14, &Label15, &Label16, &Label17, &Label18};
    QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};

    // Created first: the chooser leads the tab order, and the path-loss field,
    // created later, stays whole in front of the chooser's last pixels.
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFont(FontWithCharacterHeight(QStringLiteral("Arial"), 18));
    ComboBox1->setEditable(true);
    // Typed text is the band text as it stands: it neither joins the list
    // nor gets completed into one of the listed bands.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    for (const BandEntry& band : BandTable) {
        ComboBox1->addItem(QString::fromLatin1(band.Name));
    }
    ComboBox1->setGeometry(BandChooserX, InputRows[0].Top, BandChooserWidth, FieldHeight);
    ComboBox1->setAccessibleName(QStringLiteral("Band"));
    ComboBox1->lineEdit()->setAccessibleName(QStringLiteral("Band name"));
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Click(ComboBox1); });

    for (std::size_t i = 0; i < InputRows.size(); ++i) {
        const InputRow& row = InputRows[i];
        const LinkBudgetInput& input = LinkBudgetInputs[i];
        *labels[i] = MakeLabel(Panel1, QStringLiteral("Label%1").arg(i + 1), input.Caption, InputLabelX, row.Top);
        *edits[i] = MakeField(Panel1, QStringLiteral("Edit%1").arg(i + 1), InputFieldX, row.Top, i == 0);
        *units[i] = MakeLabel(Panel1, QStringLiteral("Label%1").arg(i + 10), input.Unit, InputUnitX, row.Top);
        (*labels[i])->setBuddy(*edits[i]);
        // The buddy's caption alone would give the input and the result of
        // the transmit power one name.
        (*edits[i])->setAccessibleName(QStringLiteral("%1 in %2").arg(QLatin1String(input.Caption), QLatin1String(input.Unit)));
        if (i > 0) {
            (*edits[i])->installEventFilter(this);
        }
    }
}

void TForm3::CreateResultRows()
{
    QLabel** labels[] = {&Label19, &Label20, &Label21, &Label22};
    QLabel** units[] = {&Label23, &Label24, &Label25, &Label26};
    QLineEdit** fields[] = {&Edit10, &Edit11, &Edit12, &Edit13};

    for (std::size_t i = 0; i < ResultRows.size(); ++i) {
        const ResultRow& row = ResultRows[i];
        *labels[i] = MakeLabel(Panel2, QStringLiteral("Label%1").arg(i + 19), row.Caption, ResultLabelX, row.Top);
        *fields[i] = MakeField(Panel2, QStringLiteral("Edit%1").arg(i + 10), ResultFieldX, row.Top, true);
        *units[i] = MakeLabel(Panel2, QStringLiteral("Label%1").arg(i + 23), row.Unit, ResultUnitX, row.Top);
        (*labels[i])->setBuddy(*fields[i]);
        (*fields[i])->setAccessibleName(
            QStringLiteral("Calculated %1 in %2").arg(QLatin1String(row.Caption), QLatin1String(row.Unit)));
    }
}

// Header on top, results at the bottom with their header above them, the
// input rows in the space between.
void TForm3::ArrangePanels()
{
    const int w = width();
    const int h = height();
    Panel3->setGeometry(0, 0, w, HeaderHeight);
    Panel2->setGeometry(0, h - ResultPanelHeight, w, ResultPanelHeight);
    Panel4->setGeometry(0, h - ResultPanelHeight - HeaderHeight, w, HeaderHeight);
    Panel1->setGeometry(0, HeaderHeight, w, qMax(0, h - 2 * HeaderHeight - ResultPanelHeight));
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    ArrangePanels();
}

void TForm3::closeEvent(QCloseEvent* event)
{
    // A closed window is no longer the active one: its settings are saved
    // now rather than whenever another window happens to be activated. When
    // they cannot be saved the window stays open, so that the user can mend
    // the field the box names and close again; a save that failed before is
    // tried again even when the window is no longer the active one.
    if (ActiveForm() == this) {
        if (!DeactivateActiveForm()) {
            event->ignore();
            return;
        }
    } else if (unsaved_) {
        try {
            SaveSettings();
        } catch (const QuelmarError& error) {
            ReportError(QString::fromStdString(error.what()));
            event->ignore();
            return;
        }
    }
    TForm::closeEvent(event);
}

void TForm3::FormCloseQuery()
{
    // Values whose save failed when the user left the window are not given
    // up silently when the program ends from another window.
    if (unsaved_) {
        SaveSettings();
    }
}

void TForm3::FormActivate()
{
    RunGuarded([&] {
        resize(FormWidth, FormHeight);
        if (const MainFrameInfo* frame = Context().frame) {
            move(CentredOnFrame(size()));
            setWindowTitle(frame->SpeedButton2Caption());
        }
        ArrangePanels();
        if (unsaved_) {
            // The values of a save that failed stay in force, and the entries
            // as the user left them, until a save succeeds.
            RecomputeQuietly();
            return;
        }
        QStringList problems;
        try {
            problems = LoadSettings();
            unreadable_ = false;
        } catch (const InOutError& error) {
            // Nothing of the file is known: it is left as it is, and the
            // window goes on with the values it has (the defaults at first).
            unreadable_ = true;
            if (!shown_)
                linkBudget_ = DefaultLinkBudget();
            problems << QString::fromStdString(error.what()) +
                            QStringLiteral(". The file is left as it is: nothing is saved to it until it can be "
                                           "read.");
        }
        const QString band = QString::fromStdString(linkBudget_.BandName);
        ComboBox1->setCurrentIndex(ComboBox1->findText(band, Qt::MatchExactly));
        ComboBox1->setEditText(band);
        ShowInputs();
        if (!problems.isEmpty())
            ReportError(problems.join(QLatin1Char('\n')));
        Recompute();
    });
}

void TForm3::FormDeactivate()
{
    // Entries that never showed a value hold nothing of the user's, and a
    // file that could not be read is not replaced by values that did not
    // come from it.
    if (!shown_ || unreadable_)
        return;
    // A failure is raised to the caller, who reports it; a closing frame then
    // stays open.
    SaveSettings();
}

void TForm3::ComboBox1Click(QObject*)
{
    RunGuarded([&] {
        if (const BandEntry* band = FindBand(ComboBox1->currentText().toStdString())) {
            linkBudget_.PathLoss = band->PathLoss;
            Edit1->setText(FormatFloat(InputRows[0].Mask, band->PathLoss));
            shownTexts_[0] = Edit1->text();
        }
        Recompute();
    });
}

std::array<QLineEdit*, LinkBudgetInputs.size()> TForm3::InputEdits() const
{
    return {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
}

std::size_t TForm3::InputIndex(const QObject* edit) const
{
    const auto edits = InputEdits();
    return static_cast<std::size_t>(std::find(edits.begin(), edits.end(), edit) - edits.begin());
}

void TForm3::TakeEntry(QLineEdit* edit, double LinkBudget::*field)
{
    RunGuarded([&] {
        // While the user types, a text that is not yet a number ("", "-",
        // "1e") or a value without a result only leaves the results waiting;
        // the box comes when the user leaves the field.
        edited_ = edit;
        if (const std::optional<double> value = NumberIn(edit->text())) {
            linkBudget_.*field = *value;
        } else {
            ShowResultsUnavailable();
            return;
        }
        RecomputeQuietly();
    });
}

void TForm3::EntryLeft(QLineEdit* edit)
{
    if (edited_ != edit)
        return;
    edited_ = nullptr;
    RunGuarded([&] {
        const LinkBudgetInput& input = LinkBudgetInputs.at(InputIndex(edit));
        const std::optional<double> value = NumberIn(edit->text());
        if (!value) {
            throw ConversionError(std::string(input.Caption) + ": " +
                                  ConversionError::InvalidFloat(edit->text().toStdString()).what());
        }
        linkBudget_.*input.Field = *value;
        Recompute();
    });
}

void TForm3::Edit2KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit2, &LinkBudget::Bandwidth); }
void TForm3::Edit3KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit3, &LinkBudget::NoiseFigure); }
void TForm3::Edit4KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit4, &LinkBudget::ReceiveGain); }
void TForm3::Edit5KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit5, &LinkBudget::ReceiveCableLoss); }
void TForm3::Edit6KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit6, &LinkBudget::AntennaTemperature); }
void TForm3::Edit7KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit7, &LinkBudget::TransmitPower); }
void TForm3::Edit8KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit8, &LinkBudget::TransmitGain); }
void TForm3::Edit9KeyUp(QObject*, int, Qt::KeyboardModifiers) { TakeEntry(Edit9, &LinkBudget::TransmitCableLoss); }

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    using KeyUp = void (TForm3::*)(QObject*, int, Qt::KeyboardModifiers);
    const std::array<std::pair<QLineEdit*, KeyUp>, 8> handlers{{
        {Edit2, &TForm3::Edit2KeyUp},
        {Edit3, &TForm3::Edit3KeyUp},
        {Edit4, &TForm3::Edit4KeyUp},
        {Edit5, &TForm3::Edit5KeyUp},
        {Edit6, &TForm3::Edit6KeyUp},
        {Edit7, &TForm3::Edit7KeyUp},
        {Edit8, &TForm3::Edit8KeyUp},
        {Edit9, &TForm3::Edit9KeyUp},
    }};
    const auto entry = std::find_if(handlers.begin(), handlers.end(),
                                    [watched](const auto& handler) { return handler.first == watched; });
    if (entry != handlers.end()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            pressedKeys_.insert({watched, static_cast<QKeyEvent*>(event)->key()});
            break;
        case QEvent::KeyRelease: {
            // Only a key pressed in the entry is an edit of it. The release
            // of the key that closed an error box lands here too, and taking
            // it as an edit would open the box again at once.
            const auto* key = static_cast<QKeyEvent*>(event);
            const auto pressed = pressedKeys_.find({watched, key->key()});
            if (pressed == pressedKeys_.end())
                break;
            if (!key->isAutoRepeat())
                pressedKeys_.erase(pressed);
            (this->*entry->second)(watched, key->key(), key->modifiers());
            break;
        }
        case QEvent::FocusOut: {
            // Leaving for another field; switching windows is the save's
            // business, and a box or menu that opens is no leaving at all.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                EntryLeft(entry->first);
            break;
        }
        default:
            break;
        }
    }
    return TForm::eventFilter(watched, event);
}

std::optional<double> TForm3::NumberIn(const QString& text)
{
    try {
        return StrToFloat(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

void TForm3::ComputeLinkBudget()
{
    const LinkBudgetResults r = ComputeLinkBudgetValues(linkBudget_);
    ShowResult(Edit10, FormatFloat(ResultMask, r.TransmitPowerDbw));
    ShowResult(Edit11, FormatFloat(ResultMask, r.SystemTemperature));
    ShowResult(Edit12, FormatFloat(ResultMask, r.NoisePower));
    ShowResult(Edit13, FormatFloat(ResultMask, r.SignalToNoise));
}

void TForm3::Recompute()
{
    try {
        ComputeLinkBudget();
    } catch (const FloatingPointError&) {
        ShowResultsUnavailable();
        throw;
    }
}

void TForm3::RecomputeQuietly()
{
    try {
        ComputeLinkBudget();
    } catch (const FloatingPointError&) {
        ShowResultsUnavailable();
    }
}

void TForm3::ShowResultsUnavailable()
{
    for (QLineEdit* field : {Edit10, Edit11, Edit12, Edit13})
        ShowResult(field, QString::fromLatin1(ResultNotAvailable));
}

void TForm3::ShowResult(QLineEdit* field, const QString& text)
{
    field->setText(text);
    // A text longer than the field shows from its start, which carries the
    // sign and the leading digits; the whole of it is in the tooltip and
    // told to assistive technology.
    field->setCursorPosition(0);
    field->setToolTip(text);
    field->setAccessibleDescription(text);
}

void TForm3::ShowInputs()
{
    const auto edits = InputEdits();
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i]->setText(FormatFloat(InputRows[i].Mask, linkBudget_.*LinkBudgetInputs[i].Field));
        shownTexts_[i] = edits[i]->text();
    }
    edited_ = nullptr;
    shown_ = true;
}

QStringList TForm3::LoadSettings()
{
    const std::optional<std::string> bytes = ReadDataFile(QString::fromLatin1(SettingsFileName));
    if (!bytes) {
        linkBudget_ = DefaultLinkBudget();
        return {};
    }
    QStringList messages;
    for (const SettingsProblem& problem : ReadSettings(*bytes, linkBudget_)) {
        const double kept = linkBudget_.*LinkBudgetInputs[problem.Input].Field;
        const QString shown = FormatFloat(InputRows[problem.Input].Mask, kept);
        messages << QString::fromStdString(DescribeSettingsProblem(problem, shown.toStdString()));
    }
    return messages;
}

namespace {

std::string NotSaved(const char* cause)
{
    return std::string("The settings were not saved: ") + cause +
           ". The values shown stay in force until a save succeeds.";
}

} // namespace

void TForm3::SaveSettings()
{
    try {
        LinkBudget saved = linkBudget_;
        saved.BandName = ComboBox1->currentText().toStdString();
        const auto edits = InputEdits();
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const QString text = edits[i]->text();
            if (const std::optional<double> value = NumberIn(text)) {
                saved.*LinkBudgetInputs[i].Field = *value;
            } else if (text != shownTexts_[i]) {
                // An entry still showing what the window put there keeps the
                // value in force, even one its pattern shows as nothing
                // (0.4 W through "#####").
                throw ConversionError(std::string(LinkBudgetInputs[i].Caption) + ": " +
                                      ConversionError::InvalidFloat(text.toStdString()).what());
            }
        }
        WriteDataFile(QString::fromLatin1(SettingsFileName), SettingsFileBytes(saved));
    } catch (const ConversionError& error) {
        unsaved_ = true;
        throw ConversionError(NotSaved(error.what()));
    } catch (const InOutError& error) {
        unsaved_ = true;
        throw InOutError(NotSaved(error.what()));
    }
    unsaved_ = false;
}
