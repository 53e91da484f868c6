#include "shell/QuelmarMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "azel/DERErid.h"
#include "common/Errors.h"
#include "common/Rounding.h"
#include "platform/Colors.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/Form.h"
#include "platform/Panel.h"
#include "print/EMEPrint.h"
#include "snr/EME_SN.h"

TForm1* Form1 = nullptr;

namespace {

// The bar as designed, kept when the set-up stops early (an unreadable icon).
constexpr int DesignBarHeight = 41;
constexpr int DesignButtonWidth = 185;
constexpr int DesignButtonFontHeight = 17;
const QString ButtonFace = QStringLiteral("Arial");

struct ButtonText {
    const char* design;
    const char* caption;
    bool enabled;
};

constexpr std::array<ButtonText, 5> ButtonTexts{{
    {"EME - AZ/EL", "AZ/EL (Moon/Sun)", true},
    {"S/N Calculator", "S/N Calculator", true},
    {"Planeten", "Planets", false},
    {"Help", "Help", false},
    {"Print Table", "Print Table", true},
}};

QSize ScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().size() : QSize(0, 0);
}

TForm* FormOf(const QMdiSubWindow* window)
{
    return window != nullptr ? qobject_cast<TForm*>(window->widget()) : nullptr;
}

void SetButtonLook(QToolButton* button, const QFont& font, const QColor& color)
{
    button->setFont(font);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    button->setPalette(palette);
}

// Every QIcon of the file's images; InOutError when it holds none Qt can read.
QIcon LoadIconFile(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QIcon icon;
    do {
        const QImage image = reader.read();
        if (image.isNull()) {
            break;
        }
        icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    if (icon.isNull()) {
        throw InOutError("Cannot load icon " + path.toStdString() + ": " + reader.errorString().toStdString());
    }
    return icon;
}

} // namespace

int ComputeButtonWidth(int barWidth)
{
    return RoundHalfEven(barWidth * 0.2);
}

int ComputeButtonFontHeight(int barWidth)
{
    return RoundHalfEven(barWidth / 42.0);
}

TForm1::TForm1(QWidget* parent, AppContext& context)
    : QMainWindow(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("Form1"));
    context_.frame = this;
    BuildDesign();
    RunGuarded([&] { FormCreate(); });
}

TForm1::~TForm1()
{
    // Child windows are destroyed after this part of the object: they must
    // no longer reach the activation handler.
    MdiArea->disconnect(this);
    Panel1->removeEventFilter(this);
    if (context_.frame == this) {
        context_.frame = nullptr;
    }
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::BuildDesign()
{
    setWindowTitle(QStringLiteral("QuelmarMain"));
    setWindowState(Qt::WindowMaximized);
    // A maximised child window shows no title bar of its own: its caption
    // joins the frame's ("QuelmarMain - [DERErid]") and its rows get the
    // whole client area. Qt would put the child's window buttons into a menu
    // bar; the frame has no menu, so that bar stays hidden.
    setAttribute(Qt::WA_CanHostQMdiSubWindowTitleBar);
    menuBar()->hide();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new TPanel(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(DesignBarHeight);
    Panel1->installEventFilter(this);
    layout->addWidget(Panel1);

    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(MdiArea, 1);
    setCentralWidget(central);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton2 = new QToolButton(Panel1);
    SpeedButton3 = new QToolButton(Panel1);
    SpeedButton4 = new QToolButton(Panel1);
    SpeedButton5 = new QToolButton(Panel1);
    const QFont designFont = FontWithCharacterHeight(ButtonFace, DesignButtonFontHeight);
    const QColor windowText = palette().color(QPalette::WindowText);
    const auto buttons = Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QToolButton* button = buttons[i];
        button->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        button->setText(QString::fromLatin1(ButtonTexts[i].design));
        button->setEnabled(true);
        SetButtonLook(button, designFont, windowText);
    }
    buttonWidth_ = 0;
    buttonFontHeight_ = 0;
    LayoutButtons();

    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &TForm1::MdiChildActivated);
}

void TForm1::FormCreate()
{
    // The frame's window menu belongs to the window manager on X11 and
    // Wayland, and Qt offers no entries of its own there: nothing to remove.

    const QSize screen = ScreenSize();
    rowHeight_ = ComputeRowHeight(screen.height());

    const QString iconFile = QString::fromLatin1(FrameIconFile);
    if (QFileInfo::exists(iconFile)) {
        // A file that is there but not an icon stops the set-up here, so the
        // bar keeps its design.
        setWindowIcon(LoadIconFile(iconFile));
    }

    // Sizeable is Qt's default border. These are the bounds of the restored
    // frame; it starts maximised.
    setGeometry(0, 0, screen.width(), screen.height());
    setWindowState(windowState() | Qt::WindowMaximized);

    const int barWidth = width();
    buttonWidth_ = ComputeButtonWidth(barWidth);
    buttonFontHeight_ = ComputeButtonFontHeight(barWidth);

    Panel1->setFixedHeight(rowHeight_);

    const QFont font = FontWithCellHeight(ButtonFace, buttonFontHeight_);
    const auto buttons = Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setEnabled(ButtonTexts[i].enabled);
        SetButtonLook(buttons[i], font, ClassicColor::Navy);
        buttons[i]->setText(QString::fromLatin1(ButtonTexts[i].caption));
    }
    LayoutButtons();
}

std::array<QToolButton*, 5> TForm1::Buttons() const
{
    return {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5};
}

void TForm1::LayoutButtons()
{
    // Side by side from the left inside the bar's bevel, each as wide as
    // computed; a fifth of the bar can overrun the bevel by a few pixels, and
    // then the last button gives them up rather than be cut off.
    const int inset = Panel1->FrameWidth();
    const int width = buttonWidth_ > 0 ? buttonWidth_ : DesignButtonWidth;
    const int right = Panel1->width() - inset;
    const int height = std::max(0, Panel1->height() - 2 * inset);
    int x = inset;
    for (QToolButton* button : Buttons()) {
        button->setGeometry(x, inset, std::clamp(right - x, 0, width), height);
        x += width;
    }
}

int TForm1::FrameWidth() const
{
    return width();
}

int TForm1::FrameHeight() const
{
    return height();
}

int TForm1::RowHeight() const
{
    return rowHeight_;
}

QString TForm1::SpeedButton2Caption() const
{
    return SpeedButton2->text();
}

QMdiArea* TForm1::ClientArea() const
{
    return MdiArea;
}

QMdiSubWindow* TForm1::AddChildForm(QWidget* form)
{
    return MdiArea->addSubWindow(form);
}

void TForm1::SpeedButton1Click()
{
    RunGuarded([&] { ShowForm(Form2); });
}

void TForm1::SpeedButton2Click()
{
    RunGuarded([&] { ShowForm(Form3); });
}

void TForm1::SpeedButton3Click()
{
    // Planets: not offered yet, the button stays disabled.
}

void TForm1::SpeedButton4Click()
{
    // Help: not offered yet, the button stays disabled.
}

void TForm1::SpeedButton5Click()
{
    RunGuarded([&] { ShowForm(Form7); });
}

void TForm1::MdiChildActivated(QMdiSubWindow* window)
{
    RunGuarded([&] {
        // Qt also reports "no active child" when the frame itself loses the
        // activation. The window that takes over reports itself, and leaving
        // the program and coming back must change nothing.
        if (window == nullptr && !isActiveWindow()) {
            return;
        }
        NoteActiveForm(FormOf(window));
    });
}

bool TForm1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        RunGuarded([&] { NoteActiveForm(FormOf(MdiArea->activeSubWindow())); });
    }
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        LayoutButtons();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The program ends with the frame. The active window is deactivated as
    // when another one takes its place, so that what it keeps on
    // deactivation (the stations, the link parameters) is not lost. When
    // that fails (an entry that is no number, a file that cannot be
    // written) the error box has said why, and the program stays open so
    // that the user can mend it and close again.
    if (!DeactivateActiveForm()) {
        event->ignore();
        return;
    }
    // A window that is not the active one may still hold values that did not
    // reach its file (its last save failed): it is shown for mending.
    if (TForm* holding = QueryCloseForms()) {
        event->ignore();
        ShowForm(holding);
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void ShowForm(QWidget* form)
{
    if (form == nullptr) {
        return;
    }
    if (auto* child = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
        if (child->isMinimized() || !child->isVisible()) {
            child->showMaximized();
        }
        if (QMdiArea* area = child->mdiArea()) {
            area->setActiveSubWindow(child);
        }
        // The frame gives the focus back to where it last was when it becomes
        // active, and with it the activation of the child holding it.
        child->setFocus();
        form = child->window();
    }
    form->show();
    form->raise();
    form->activateWindow();
}
