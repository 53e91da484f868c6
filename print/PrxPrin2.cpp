/*
 * Lets the user pick one of the printers a TPrinter reports and writes the choice back to that
 * object. The constructor builds the controls, fills the list and only then connects the signals.
 * List rows stand in the order of Printers(), so a row number doubles as the printer index;
 * filling, preselecting and confirming all rest on that. Clicking in the list changes only a
 * label, and the printer itself changes when the choice is confirmed.
 */
#include "print/PrxPrin2.h"

#include "platform/Colors.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QSize>

#include "platform/ErrorBox.h"
#include "platform/Panel.h"
#include "platform/printer/Printer.h"

namespace {

// The dialog's design, in pixels: its size, and where each control sits in
// its parent (the dialog, or the panel named in the comment).
constexpr QSize DialogSize(487, 276);
// Places inside a panel count from the panel's corner: Label1 at (3, 5) in PanelOben at (12, 12)
// appears at (15, 17) in the dialog. Both panels end left of the line at 386, and the buttons end
// at 478 of 487.
constexpr QRect PanelObenPlace(12, 12, 360, 58);
constexpr QRect Label1Place(3, 5, 355, 23);             // in PanelOben
constexpr QRect AktDruckerPlace(3, 31, 355, 25);        // in PanelOben
constexpr QRect PanelUntenPlace(12, 84, 361, 178);
constexpr QRect VerfuegbarDruckerPlace(6, 5, 350, 27);  // in PanelUnten
constexpr QRect DruckerListPlace(2, 32, 356, 143);      // in PanelUnten
constexpr int Bevel1Left = 386;                         // a vertical line over the whole height
constexpr QRect ButtonOKPlace(403, 89, 75, 31);
constexpr QRect ButtonCancelPlace(403, 156, 75, 30);
constexpr int DialogFontPx = 13;
constexpr int PanelFontPx = 17;

// Height of every row of the printer list, in pixels.
constexpr int kItemHeight = 26;

// Sizes are in pixels, not points, so the text keeps its proportion to the fixed pixel rectangles
// above whatever the screen's resolution.
QFont PixelFont(const QString& family, int px, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

} // namespace

// For display only: the choice is carried by the row number, never by this text, so a changed name
// cannot select a different printer.
QString TFrmDruckerWahl::DisplayName(const QString& printerName)
{
    // The dialog speaks German throughout, our PDF printer included.
    return printerName == TPrinter::PdfPrinterName() ? QStringLiteral("PDF-Datei") : printerName;
}

// CustomizeWindowHint switches off the default window decorations, so the title bar has just what
// is listed: title, system menu and close button.
TFrmDruckerWahl::TFrmDruckerWahl(TPrinter& printer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , printer_(printer)
{
    setObjectName(QStringLiteral("FrmDruckerWahl"));
    setWindowTitle(QStringLiteral("Wählen Sie einen Drucker aus"));
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), DialogFontPx));
    // Must precede the centering and CreateControls, which both read the dialog's width or height.
    setFixedSize(DialogSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centers on the primary screen. On a 1920 x 1080 screen at (0, 0) this gives x = (1920 -
        // 487) / 2 = 716 and y = (1080 - 276) / 2 = 402. With no screen the position is left to
        // the window system.
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    // FormCreate fills LB_Drucker, so the controls have to exist first.
    CreateControls();
    FormCreate();
    // Connected after the list is filled: the label names only a printer the
    // user clicked.
    connect(LB_Drucker, &QListWidget::itemSelectionChanged, this, &TFrmDruckerWahl::LB_DruckerClick);
    // The first click of the pair has already selected the row, so ButtonOKClick finds it in the
    // selection.
    connect(LB_Drucker, &QListWidget::itemDoubleClicked, this, [this] { ButtonOKClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, &TFrmDruckerWahl::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Each control gets the dialog or a panel as its parent, which deletes it; the member pointers do
// not own anything.
void TFrmDruckerWahl::CreateControls()
{
    using ClassicColor::Maroon;
    using ClassicColor::Navy;

    PanelOben = new TPanel(this);
    PanelOben->setObjectName(QStringLiteral("PanelOben"));
    PanelOben->setGeometry(PanelObenPlace);
    // Label1 sets no font of its own and inherits this one from the panel.
    PanelOben->setFont(PixelFont(QStringLiteral("MS Sans Serif"), PanelFontPx));
    PanelOben->SetFontColor(Navy);

    Label1 = new QLabel(QStringLiteral("Aktueller Drucker"), PanelOben);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Label1Place);
    Label1->setAlignment(Qt::AlignCenter);
    SetTextColor(Label1, Navy);

    // Starts without text and stays so until the selection changes for the first time after the
    // constructor has connected the signal.
    L_AktDrucker2 = new QLabel(PanelOben);
    L_AktDrucker2->setObjectName(QStringLiteral("L_AktDrucker2"));
    L_AktDrucker2->setGeometry(AktDruckerPlace);
    L_AktDrucker2->setAlignment(Qt::AlignCenter);
    L_AktDrucker2->setFont(PixelFont(QStringLiteral("MS Sans Serif"), PanelFontPx, true));
    SetTextColor(L_AktDrucker2, Maroon);
    L_AktDrucker2->setToolTip(QStringLiteral("Programm ist mit diesem Drucker verbunden"));

    PanelUnten = new TPanel(this);
    PanelUnten->setObjectName(QStringLiteral("PanelUnten"));
    PanelUnten->setGeometry(PanelUntenPlace);
    PanelUnten->SetBevelOuter(TPanel::Bevel::Lowered);

    L_VerfuegbarDrucker = new QLabel(QStringLiteral("Verfügbare Drucker"), PanelUnten);
    L_VerfuegbarDrucker->setObjectName(QStringLiteral("L_VerfuegbarDrucker"));
    L_VerfuegbarDrucker->setGeometry(VerfuegbarDruckerPlace);
    L_VerfuegbarDrucker->setAlignment(Qt::AlignCenter);
    L_VerfuegbarDrucker->setFont(PixelFont(QStringLiteral("MS Sans Serif"), PanelFontPx));
    SetTextColor(L_VerfuegbarDrucker, Navy);
    L_VerfuegbarDrucker->setAutoFillBackground(false);

    LB_Drucker = new QListWidget(PanelUnten);
    LB_Drucker->setObjectName(QStringLiteral("LB_Drucker"));
    LB_Drucker->setGeometry(DruckerListPlace);
    LB_Drucker->setFrameShape(QFrame::Box);
    LB_Drucker->setFrameShadow(QFrame::Plain);
    LB_Drucker->setLineWidth(1);
    LB_Drucker->setFont(PixelFont(QStringLiteral("MS Sans Serif"), PanelFontPx));
    // At most one row can be selected, which is why the handlers look only at the first selected
    // item.
    LB_Drucker->setSelectionMode(QAbstractItemView::SingleSelection);
    LB_Drucker->setUniformItemSizes(true);
    LB_Drucker->setToolTip(QStringLiteral("Im System installierte Drucker"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // height() is already the fixed 276 here, so the line spans the whole dialog.
    Bevel1->setGeometry(Bevel1Left, 0, 3, height());

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setGeometry(ButtonOKPlace);
    ButtonOK->setDefault(true);
    ButtonOK->setToolTip(QStringLiteral("Drucker-Wahl\nbestätigen"));

    ButtonCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(ButtonCancelPlace);
    // Push buttons in a dialog are autoDefault and take over the Enter key when focused. Switching
    // that off keeps OK the default button even while Abbruch has the focus.
    ButtonCancel->setAutoDefault(false);
    ButtonCancel->setToolTip(QStringLiteral("Drucker-Wahl\nabbrechen"));

    setTabOrder(LB_Drucker, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);
    setTabOrder(ButtonCancel, PanelOben);
    // The arrow keys work in the list as soon as the dialog opens.
    LB_Drucker->setFocus();
}

// Fills the list and selects the current printer. Run from the constructor, before the selection
// signal is connected, it leaves L_AktDrucker2 untouched.
void TFrmDruckerWahl::FormCreate()
{
    RunGuarded([&] {
        // Emptied first, so that a repeated call does not append a second set of rows and break
        // the match between row and printer index.
        LB_Drucker->clear();
        for (const QString& name : printer_.Printers()) {
            // Passing the list as parent appends the item and hands its ownership to the list.
            auto* item = new QListWidgetItem(DisplayName(name), LB_Drucker);
            item->setSizeHint(QSize(LB_Drucker->viewport()->width(), kItemHeight));
        }
        const int index = printer_.PrinterIndex();
        // With three printers, index 1 selects the second row, while -1 or 3 fails the test and
        // leaves no row selected.
        if (index >= 0 && index < LB_Drucker->count())
            LB_Drucker->setCurrentRow(index);
    });
}

// Runs on every change of the selection, by mouse or keyboard. An empty selection blanks the
// label; printer_ is not touched.
void TFrmDruckerWahl::LB_DruckerClick()
{
    RunGuarded([&] {
        const QList<QListWidgetItem*> selected = LB_Drucker->selectedItems();
        L_AktDrucker2->setText(selected.isEmpty() ? QString() : selected.first()->text());
    });
}

void TFrmDruckerWahl::ButtonOKClick()
{
    RunGuarded([&] {
        const QList<QListWidgetItem*> selected = LB_Drucker->selectedItems();
        // The third row gives index 2; with nothing selected, -1 is passed.
        printer_.SetPrinterIndex(selected.isEmpty() ? -1 : LB_Drucker->row(selected.first()));
        // Comes last, so an exception from SetPrinterIndex skips it and the dialog is not closed
        // as accepted.
        accept();
    });
}
