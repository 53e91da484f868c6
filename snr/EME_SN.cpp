#include "snr/EME_SN.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QString>

#include <array>
#include <string>

#include "common/NumberLine.h"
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

const QColor Silver(192, 192, 192);
const QColor Green(0, 128, 0);
const QColor Purple(128, 0, 128);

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

TForm3::TForm3(QWidget* parent)
    : TForm(parent)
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
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Click(ComboBox1); });

    for (std::size_t i = 0; i < InputRows.size(); ++i) {
        const InputRow& row = InputRows[i];
        const LinkBudgetInput& input = LinkBudgetInputs[i];
        *labels[i] = MakeLabel(Panel1, QStringLiteral("Label%1").arg(i + 1), input.Caption, InputLabelX, row.Top);
        *edits[i] = MakeField(Panel1, QStringLiteral("Edit%1").arg(i + 1), InputFieldX, row.Top, i == 0);
        *units[i] = MakeLabel(Panel1, QStringLiteral("Label%1").arg(i + 10), input.Unit, InputUnitX, row.Top);
        (*labels[i])->setBuddy(*edits[i]);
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
    // now rather than whenever another window happens to be activated.
    if (ActiveForm() == this) {
        NoteActiveForm(nullptr);
    }
    TForm::closeEvent(event);
}

void TForm3::FormActivate()
{
    RunGuarded([&] {
        resize(FormWidth, FormHeight);
        if (const MainFrameInfo* frame = MainFrame()) {
            move(CentredOnFrame(size()));
            setWindowTitle(frame->SpeedButton2Caption());
        }
        const QStringList problems = LoadSettings();
        ArrangePanels();
        const QString band = QString::fromStdString(linkBudget_.BandName);
        ComboBox1->setCurrentIndex(ComboBox1->findText(band, Qt::MatchExactly));
        ComboBox1->setEditText(band);
        ShowInputs();
        if (!problems.isEmpty())
            ReportError(problems.join(QLatin1Char('\n')));
        ComputeLinkBudget();
    });
}

void TForm3::FormDeactivate()
{
    RunGuarded([&] { SaveSettings(); });
}

void TForm3::ComboBox1Click(QObject*)
{
    RunGuarded([&] {
        if (const BandEntry* band = FindBand(ComboBox1->currentText().toStdString())) {
            linkBudget_.PathLoss = band->PathLoss;
            Edit1->setText(FormatFloat(InputRows[0].Mask, band->PathLoss));
        }
        ComputeLinkBudget();
    });
}

void TForm3::TakeEntry(QLineEdit* edit, double LinkBudget::*field)
{
    RunGuarded([&] {
        linkBudget_.*field = StrToFloat(edit->text());
        ComputeLinkBudget();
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
    if (event->type() == QEvent::KeyRelease) {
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
        const auto* key = static_cast<QKeyEvent*>(event);
        for (const auto& [edit, handler] : handlers) {
            if (watched == edit) {
                (this->*handler)(watched, key->key(), key->modifiers());
                break;
            }
        }
    }
    return TForm::eventFilter(watched, event);
}

void TForm3::ComputeLinkBudget()
{
    const LinkBudgetResults r = ComputeLinkBudgetValues(linkBudget_);
    Edit10->setText(FormatFloat(ResultMask, r.TransmitPowerDbw));
    Edit11->setText(FormatFloat(ResultMask, r.SystemTemperature));
    Edit12->setText(FormatFloat(ResultMask, r.NoisePower));
    Edit13->setText(FormatFloat(ResultMask, r.SignalToNoise));
}

void TForm3::ShowInputs()
{
    QLineEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
    for (std::size_t i = 0; i < InputRows.size(); ++i) {
        edits[i]->setText(FormatFloat(InputRows[i].Mask, linkBudget_.*LinkBudgetInputs[i].Field));
    }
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

void TForm3::SaveSettings()
{
    QLineEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
    LinkBudget saved;
    saved.BandName = ComboBox1->currentText().toStdString();
    for (std::size_t i = 0; i < LinkBudgetInputs.size(); ++i)
        saved.*LinkBudgetInputs[i].Field = StrToFloat(edits[i]->text());
    WriteDataFile(QString::fromLatin1(SettingsFileName), SettingsFileBytes(saved));
}
