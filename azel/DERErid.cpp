/*
 * Shows where Moon and Sun stand for two stations, in rows of panels refreshed once a second. A
 * tick reads clock_ into the shared EphemerisState, runs the classic cycle on it and fills the
 * panels from the Sky of the chosen model. Edit fields lie hidden over the date, time and station
 * panels; a click on such a panel opens its field, and a click on a label or header takes the text
 * over. FormActivate loads the stations and gives the panels their widths, and the flags known_,
 * entered_, userApplied_ and unsaved_ decide when the station file is read or written.
 */
#include "azel/DERErid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <numbers>
#include <string>

#include "azel/AzElMenu.h"
#include "azel/core/StationFile.h"
#include "common/Calendar.h"
#include "common/Constants.h"
#include "common/Rounding.h"
#include "ephemeris/Ephemeris.h"
#include "platform/Clock.h"
#include "platform/Colors.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/LocaleText.h"
#include "platform/MainFrame.h"
#include "platform/MaskEdit.h"
#include "platform/Panel.h"

TForm2* Form2 = nullptr;

const QString TForm2::LiveTitle = QStringLiteral("Moon and Sun for EME");
const QString TForm2::SetTimeTitle = QStringLiteral("Set time - click for UTC");
const QString TForm2::PreciseTitleMark = QStringLiteral(" (ERFA)");

namespace {

// The four station values in entry and file order.
constexpr std::array<double EphemerisState::*, 4> StationMembers = {
    &EphemerisState::Latitude1, &EphemerisState::Longitude1,
    &EphemerisState::Latitude2, &EphemerisState::Longitude2};

using ClassicColor::Navy;
using ClassicColor::Aqua;
using ClassicColor::Yellow;
using ClassicColor::Blue;
using ClassicColor::Lime;
using ClassicColor::Gray;
using ClassicColor::Silver;
using ClassicColor::White;
using ClassicColor::Red;

// The designed font heights are for 120 pixels per inch; other screens get
// them scaled by the ratio of the densities.
int ScaledFontHeight(const QWidget* widget, int designedPx)
{
    return ScaleFromDesign(designedPx, widget->logicalDpiY());
}

// Falls back from the widget's own screen to the primary one, and without any screen to a fixed
// size, so the width and row calculations have numbers to work with.
QSize ScreenSize(const QWidget* widget)
{
    const QScreen* screen = widget->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->size() : QSize(1024, 768);
}

int FrameWidthFor(const QWidget* widget, const MainFrameInfo* frame)
{
    if (frame != nullptr) {
        return frame->FrameWidth();
    }
    return ScreenSize(widget).width();
}

int RowHeightFor(const QWidget* widget, const MainFrameInfo* frame)
{
    if (frame != nullptr) {
        return frame->RowHeight();
    }
    return ComputeRowHeight(ScreenSize(widget).height());
}

// Day number and whole seconds of a local date and time.
double DayNumberOf(const QDate& date)
{
    return DayNumberFromCivil(date.year(), date.month(), date.day());
}

double TimeOfDayOf(const QTime& time)
{
    // The division by 1000 is an integer one and drops the milliseconds before the day fraction is
    // formed: 12:00:00.999 is 43200999 ms, becomes 43200 s and gives exactly 0.5.
    return time.msecsSinceStartOfDay() / 1000 / static_cast<double>(SecondsPerDay);
}

} // namespace

// How each kind of panel looks, and which width LayoutPanels gives it.
enum class TForm2::Kind {
    Row,
    TopLabel,
    DateTime,
    Title,
    SectionHeader,
    StationLabel,
    StationValue,
    ResultLabel,
    LongResultLabel,
    ResultValue,
    ResultValueRed,
    Unit,
};

TForm2::TForm2(QWidget* parent, AppContext& context)
    : TForm(parent, context)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("DERErid"));
    setFont(FontWithCharacterHeight(QStringLiteral("MS Sans Serif"), ScaledFontHeight(this, 14)));
    BuildPanels();
    BuildEntries();
    ConnectHandlers();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    Timer1->start();

    // The timer is already started, but its timeout arrives only through the event loop, so no
    // tick can reach UpdatePositions before ContextMenu is set.
    ContextMenu = new AzElMenu(this, Context());
    connect(ContextMenu, &AzElMenu::modelChanged, this, [this] {
        // A new model shows at once instead of at the next tick. The clock is not read here, so
        // the same instant is computed again and the change in the numbers comes from the model
        // alone.
        RunGuarded([&] {
            ShowTitle();
            UpdatePositions();
        });
    });
}

TForm2::~TForm2()
{
    // Form2 may point to another window by now; only a pointer to this one is cleared.
    if (Form2 == this) {
        Form2 = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Construction

TPanel* TForm2::MakePanel(QWidget* parent, const char* name, Kind kind, const QString& caption)
{
    auto* panel = new TPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));

    struct Look {
        QColor background;
        QColor text;
        int fontHeight;
        TPanel::Bevel inner;
        bool border;
    };
    // Taken from the application palette while the panels are built; the panels keep this colour
    // if the palette changes later.
    const QColor face = QApplication::palette().color(QPalette::Button);
    Look look{face, Blue, 30, TPanel::Bevel::None, false};
    switch (kind) {
    case Kind::Row: look = {face, Qt::black, 30, TPanel::Bevel::None, false}; break;
    case Kind::TopLabel:
    case Kind::DateTime: look = {Navy, Aqua, 30, TPanel::Bevel::Lowered, false}; break;
    case Kind::Title: look = {Navy, Yellow, 30, TPanel::Bevel::Lowered, false}; break;
    case Kind::SectionHeader: look = {Blue, Lime, 30, TPanel::Bevel::Lowered, false}; break;
    case Kind::StationLabel: look = {Gray, Yellow, 30, TPanel::Bevel::Lowered, false}; break;
    case Kind::StationValue: look = {Silver, Navy, 30, TPanel::Bevel::Lowered, false}; break;
    case Kind::ResultLabel: look = {face, Blue, 30, TPanel::Bevel::None, false}; break;
    case Kind::LongResultLabel: look = {face, Blue, 27, TPanel::Bevel::None, false}; break;
    case Kind::ResultValue: look = {White, Blue, 30, TPanel::Bevel::None, true}; break;
    case Kind::ResultValueRed: look = {White, Red, 30, TPanel::Bevel::None, true}; break;
    case Kind::Unit: look = {Gray, Yellow, 30, TPanel::Bevel::Lowered, false}; break;
    }
    if (kind == Kind::Row) {
        // A row is covered completely by its content panels.
        panel->SetBevelOuter(TPanel::Bevel::None);
    }
    panel->SetBevelInner(look.inner);
    panel->SetSingleBorder(look.border);
    panel->SetColor(look.background);
    panel->SetFontColor(look.text);
    panel->setFont(FontWithCharacterHeight(QStringLiteral("Arial"), ScaledFontHeight(this, look.fontHeight)));
    if (kind == Kind::Unit) {
        panel->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    panel->SetCaption(caption);
    return panel;
}

void TForm2::BuildPanels()
{
    const QString deg = QStringLiteral(" Deg");
    auto row = [&](const char* name) {
        TPanel* panel = MakePanel(this, name, Kind::Row, QString());
        // ArrangePanels stacks rows_ from the top in this order, so the order of the row and
        // header calls below is the layout of the window, whatever the panel numbers say.
        rows_.push_back({panel, {}});
        return panel;
    };
    // A header has no cells: its own panel carries the caption over the full width. A cell call
    // directly after it would land inside the header, so each row call has to come before its
    // cells.
    auto header = [&](const char* name, const char* caption) {
        TPanel* panel = MakePanel(this, name, Kind::SectionHeader, QString::fromLatin1(caption));
        rows_.push_back({panel, {}});
        return panel;
    };
    // Content panels of the row added last, from the left (or the right).
    auto cell = [&](const char* name, Kind kind, const QString& caption, Side side = Side::Left) {
        // The reference is valid only until the next row or header call, since rows_ may then move
        // its elements. It is therefore taken anew for each cell.
        Row& current = rows_.back();
        TPanel* panel = MakePanel(current.panel, name, kind, caption);
        // The width stays 0 until LayoutPanels sets it from the kind. Cells with Side::Fill keep
        // the 0, because ArrangePanels gives them the space left over.
        current.cells.push_back({panel, kind, side, 0});
        return panel;
    };
    auto text = [](const char* caption) { return QString::fromLatin1(caption); };

    Panel1 = row("Panel1");
    Panel16 = cell("Panel16", Kind::TopLabel, text("Date"));
    Panel17 = cell("Panel17", Kind::DateTime, QString());
    // Cells on the right are placed from the edge inwards, so the one added first is outermost:
    // the label stands at the far right and the time to its left.
    Panel19 = cell("Panel19", Kind::TopLabel, text("Time-UTC"), Side::Right);
    Panel20 = cell("Panel20", Kind::DateTime, QString(), Side::Right);
    Panel18 = cell("Panel18", Kind::Title, LiveTitle, Side::Fill);

    Panel2 = header("Panel2", "1st Location (Azimuth and Elevation of Moon and Sun)");

    Panel3 = row("Panel3");
    Panel21 = cell("Panel21", Kind::StationLabel, text("Latitude"));
    Panel22 = cell("Panel22", Kind::StationValue, QString());
    Panel23 = cell("Panel23", Kind::StationLabel, text("Longitude"));
    Panel24 = cell("Panel24", Kind::StationValue, QString());
    Panel25 = cell("Panel25", Kind::Unit, deg, Side::Fill);

    Panel4 = row("Panel4");
    Panel26 = cell("Panel26", Kind::ResultLabel, text("AZ - Moon"));
    Panel27 = cell("Panel27", Kind::ResultValue, QString());
    Panel28 = cell("Panel28", Kind::ResultLabel, text("EL - Moon"));
    Panel29 = cell("Panel29", Kind::ResultValue, QString());
    Panel30 = cell("Panel30", Kind::Unit, deg, Side::Fill);

    Panel5 = row("Panel5");
    Panel31 = cell("Panel31", Kind::ResultLabel, text("AZ - Sun"));
    Panel32 = cell("Panel32", Kind::ResultValue, QString());
    Panel33 = cell("Panel33", Kind::ResultLabel, text("EL - Sun"));
    Panel34 = cell("Panel34", Kind::ResultValue, QString());
    Panel35 = cell("Panel35", Kind::Unit, deg, Side::Fill);

    Panel6 = row("Panel6");
    Panel72 = cell("Panel72", Kind::LongResultLabel, text("Observer/Moon - Km"));
    Panel73 = cell("Panel73", Kind::ResultValue, QString());
    Panel36 = cell("Panel36", Kind::LongResultLabel, text("Spacing Moon/Sun"));
    Panel37 = cell("Panel37", Kind::ResultValue, QString());
    Panel38 = cell("Panel38", Kind::Unit, deg, Side::Fill);

    Panel7 = header("Panel7", "2nd Location (Azimuth and Elevation of Moon and Sun)");

    Panel8 = row("Panel8");
    Panel39 = cell("Panel39", Kind::StationLabel, text("Latitude"));
    Panel40 = cell("Panel40", Kind::StationValue, QString());
    Panel41 = cell("Panel41", Kind::StationLabel, text("Longitude"));
    Panel42 = cell("Panel42", Kind::StationValue, QString());
    Panel43 = cell("Panel43", Kind::Unit, deg, Side::Fill);

    // This row belongs to the second station and stands above Panel9 because it is added first.
    Panel11 = row("Panel11");
    Panel44 = cell("Panel44", Kind::ResultLabel, text("AZ - Moon"));
    Panel45 = cell("Panel45", Kind::ResultValueRed, QString());
    Panel46 = cell("Panel46", Kind::ResultLabel, text("EL - Moon"));
    Panel47 = cell("Panel47", Kind::ResultValueRed, QString());
    Panel48 = cell("Panel48", Kind::Unit, deg, Side::Fill);

    Panel9 = row("Panel9");
    Panel49 = cell("Panel49", Kind::ResultLabel, text("AZ - Sun"));
    Panel50 = cell("Panel50", Kind::ResultValue, QString());
    Panel51 = cell("Panel51", Kind::ResultLabel, text("EL - Sun"));
    Panel52 = cell("Panel52", Kind::ResultValue, QString());
    Panel53 = cell("Panel53", Kind::Unit, deg, Side::Fill);

    Panel10 = row("Panel10");
    Panel74 = cell("Panel74", Kind::LongResultLabel, text("Observer/Moon - Km"));
    Panel75 = cell("Panel75", Kind::ResultValue, QString());
    Panel54 = cell("Panel54", Kind::LongResultLabel, text("Spacing Moon/Sun"));
    Panel55 = cell("Panel55", Kind::ResultValue, QString());
    Panel56 = cell("Panel56", Kind::Unit, deg, Side::Fill);

    Panel12 = header("Panel12", "Orbital Elements of Moon and Sun");

    Panel13 = row("Panel13");
    Panel57 = cell("Panel57", Kind::ResultLabel, text("GHA - Moon"));
    Panel58 = cell("Panel58", Kind::ResultValue, QString());
    Panel59 = cell("Panel59", Kind::ResultLabel, text("Decl. - Moon"));
    Panel60 = cell("Panel60", Kind::ResultValue, QString());
    Panel61 = cell("Panel61", Kind::Unit, deg, Side::Fill);

    Panel14 = row("Panel14");
    Panel62 = cell("Panel62", Kind::ResultLabel, text("GHA - Sun"));
    Panel63 = cell("Panel63", Kind::ResultValue, QString());
    Panel64 = cell("Panel64", Kind::ResultLabel, text("Decl. - Sun"));
    Panel65 = cell("Panel65", Kind::ResultValue, QString());
    Panel66 = cell("Panel66", Kind::Unit, deg, Side::Fill);

    Panel15 = row("Panel15");
    Panel67 = cell("Panel67", Kind::LongResultLabel, text("SD - Moon"));
    Panel68 = cell("Panel68", Kind::ResultValue, QString());
    Panel69 = cell("Panel69", Kind::LongResultLabel, text("Centre Earth/Moon"));
    Panel70 = cell("Panel70", Kind::ResultValue, QString());
    Panel71 = cell("Panel71", Kind::Unit, QStringLiteral(" Km"), Side::Fill);

    Panel17->SetHint(QStringLiteral("Click to reset Date"));
    Panel20->SetHint(QStringLiteral("Click to reset Time"));
    Panel22->SetHint(QStringLiteral("Click to reset  Latitude"));
    Panel24->SetHint(QStringLiteral("Click to reset Longitude"));
    Panel40->SetHint(QStringLiteral("Click to reset Latitude"));
    Panel42->SetHint(QStringLiteral("Click to reset Longitude"));

    // A first value, so that a resize before FormActivate already has a row height to work with;
    // FormActivate determines it again.
    rowHeight_ = RowHeightFor(this, Context().frame);
}

void TForm2::BuildEntries()
{
    const QFont dateTimeFont = FontWithCharacterHeight(QStringLiteral("Arial"), ScaledFontHeight(this, 33));
    const QFont stationFont = FontWithCharacterHeight(QStringLiteral("Arial"), ScaledFontHeight(this, 30));
    QPalette blackOnWhite = palette();
    blackOnWhite.setColor(QPalette::Text, Qt::black);
    blackOnWhite.setColor(QPalette::Base, Qt::white);

    // Registers an edit field with its panel in entryPanels_, the list by which HideEntries hides
    // the fields and ArrangePanels and eventFilter size them. A field left out of it would stay
    // open and keep its old size.
    auto entry = [&](QLineEdit* edit, TPanel* panel, const char* name, const QFont& font) {
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFont(font);
        edit->setPalette(blackOnWhite);
        edit->hide();
        entryPanels_.push_back({edit, panel});
        panel->installEventFilter(this); // keeps the entry filling its panel
        return edit;
    };

    MaskEdit1 = new TMaskEdit(Panel17);
    entry(MaskEdit1, Panel17, "MaskEdit1", dateTimeFont);
    MaskEdit1->SetEditMask(QStringLiteral("!90/90/0000;1;_"));
    MaskEdit2 = new TMaskEdit(Panel20);
    entry(MaskEdit2, Panel20, "MaskEdit2", dateTimeFont);
    MaskEdit2->SetEditMask(QStringLiteral("!90:00:00;1;_"));

    Edit1 = static_cast<QLineEdit*>(entry(new QLineEdit(Panel22), Panel22, "Edit1", stationFont));
    Edit2 = static_cast<QLineEdit*>(entry(new QLineEdit(Panel24), Panel24, "Edit2", stationFont));
    Edit3 = static_cast<QLineEdit*>(entry(new QLineEdit(Panel40), Panel40, "Edit3", stationFont));
    Edit4 = static_cast<QLineEdit*>(entry(new QLineEdit(Panel42), Panel42, "Edit4", stationFont));
    // Both arrays follow the order of StationMembers: 0 and 1 are latitude and longitude of the
    // first station, 2 and 3 those of the second. One index is used for the value, its field and
    // its panel, so the three orders must change together.
    stationEntries_ = {Edit1, Edit2, Edit3, Edit4};
    stationPanels_ = {Panel22, Panel24, Panel40, Panel42};
}

void TForm2::ConnectHandlers()
{
    connect(Panel16, &TPanel::clicked, this, &TForm2::Panel16Click);
    connect(Panel17, &TPanel::clicked, this, &TForm2::Panel17Click);
    connect(Panel18, &TPanel::clicked, this, &TForm2::Panel18Click);
    connect(Panel19, &TPanel::clicked, this, &TForm2::Panel19Click);
    connect(Panel20, &TPanel::clicked, this, &TForm2::Panel20Click);
    connect(Panel22, &TPanel::clicked, this, &TForm2::Panel22Click);
    connect(Panel24, &TPanel::clicked, this, &TForm2::Panel24Click);
    connect(Panel40, &TPanel::clicked, this, &TForm2::Panel40Click);
    connect(Panel42, &TPanel::clicked, this, &TForm2::Panel42Click);
    connect(Panel21, &TPanel::clicked, this, &TForm2::Panel21Click);
    connect(Panel23, &TPanel::clicked, this, &TForm2::Panel23Click);
    connect(Panel39, &TPanel::clicked, this, &TForm2::Panel39Click);
    connect(Panel41, &TPanel::clicked, this, &TForm2::Panel41Click);
    connect(Panel2, &TPanel::clicked, this, &TForm2::Panel2Click);
    connect(Panel7, &TPanel::clicked, this, &TForm2::Panel7Click);
    connect(Panel12, &TPanel::clicked, this, &TForm2::Panel12Click);
    // Only what the user types counts as an edit; filling an entry does not.
    connect(MaskEdit1, &QLineEdit::textEdited, this, [this] { dateEdited_ = true; });
    connect(MaskEdit2, &QLineEdit::textEdited, this, [this] { timeEdited_ = true; });
}

// ---------------------------------------------------------------------------
// Geometry

void TForm2::ArrangePanels()
{
    const int width = this->width();
    int top = 0;
    for (Row& row : rows_) {
        row.panel->setGeometry(0, top, width, rowHeight_);
        top += rowHeight_;
        int left = 0;
        int right = width;
        // First pass: left cells grow from the left edge and right cells from the right edge,
        // which leaves the gap between left and right. In a top row 960 wide with cells of 160,
        // the left pair covers 0 to 320 and the right pair 640 to 960, so the title gets 320 to
        // 640.
        for (const Cell& cell : row.cells) {
            if (cell.side == Side::Left) {
                cell.panel->setGeometry(left, 0, cell.width, rowHeight_);
                left += cell.width;
            } else if (cell.side == Side::Right) {
                right -= cell.width;
                cell.panel->setGeometry(right, 0, cell.width, rowHeight_);
            }
        }
        // The filling cell needs both final edges, so it waits for a second pass. Where the cells
        // are wider than the window, the gap would be negative and is held at 0.
        for (const Cell& cell : row.cells) {
            if (cell.side == Side::Fill) {
                cell.panel->setGeometry(left, 0, std::max(0, right - left), rowHeight_);
            }
        }
    }
    for (const EntryPanel& entry : entryPanels_) {
        entry.entry->setGeometry(entry.panel->rect());
    }
}

void TForm2::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    ArrangePanels();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        for (const EntryPanel& entry : entryPanels_) {
            if (entry.panel == watched) {
                entry.entry->setGeometry(entry.panel->rect());
            }
        }
    }
    // The resize is only observed here and then passed on, so this code does not keep it from the
    // panel.
    return TForm::eventFilter(watched, event);
}

void TForm2::contextMenuEvent(QContextMenuEvent* event)
{
    // Right clicks on the panels come here too: they do not take them.
    ContextMenu->Popup(event->globalPos());
    event->accept();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // Closing only minimises: the stations are stored, the close is refused, and the window lives
    // on with its timer running.
    FormClose();
    event->ignore();
    showMinimized();
}

// ---------------------------------------------------------------------------
// Activation

void TForm2::FormActivate()
{
    RunGuarded([&] {
        EphemerisState& state = Context().ephemeris;
        // Inside the frame the maximised subwindow gives the place and size;
        // a window of its own takes the screen.
        if (isWindow()) {
            move(0, 0);
            resize(ScreenSize(this));
        }
        // The stations; what the file could not give is reported once the
        // window is complete, so that it works meanwhile.
        const std::string stationProblem = LoadStations();
        // The factor by which the routines turn degrees into radians.
        state.DegPerRad = DegreesPerRadian;
        // Rows as high as the frame's button bar.
        rowHeight_ = RowHeightFor(this, Context().frame);
        ArrangePanels();
        // The date and time entries start hidden, holding the local clock.
        MaskEdit1->hide();
        MaskEdit2->hide();
        const QDateTime local = Context().CurrentClock().LocalNow();
        MaskEdit1->SetText(DateToStr(DayNumberOf(local.date())));
        MaskEdit2->SetText(TimeToStr(TimeOfDayOf(local.time())));
        // Cleared after the filling, so that a click on the title with nothing typed means a
        // return to UTC and not a clock set to the filled values.
        dateEdited_ = false;
        timeEdited_ = false;
        // The station entries show the values in force.
        for (std::size_t i = 0; i < stationEntries_.size(); ++i) {
            // setText also resets the modified mark of a QLineEdit. A value filled in here
            // therefore does not count as the user's when ApplyStationEntries looks at isModified.
            stationEntries_[i]->setText(FloatToStr(state.*StationMembers[i]));
        }
        // Panel widths for the frame, then one tick of the clock at once.
        LayoutPanels();
        ReadClock();
        UpdatePositions();
        if (!stationProblem.empty()) {
            throw InOutError(stationProblem);
        }
    });
}

void TForm2::FormDeactivate()
{
    // Not wrapped in RunGuarded, unlike SaveStations: an exception from the store goes on to
    // whoever called this. The same holds for FormCloseQuery.
    StoreStations();
}

void TForm2::FormCloseQuery()
{
    // unsaved_ is set after a failed store and after a file read only in part, so this is one more
    // attempt at what has not reached the file. With nothing pending the file is not touched.
    if (unsaved_) {
        StoreStations();
    }
}

void TForm2::FormClose()
{
    SaveStations();
}

void TForm2::LayoutPanels()
{
    const int frameWidth = FrameWidthFor(this, Context().frame);
    // The widths come from the frame, not from this window. For a frame of 1024 they are 171, 256
    // and 213: a result row then uses 256 + 213 + 256 + 213 = 938, and the unit at its end fills
    // the remaining 86 if the window is equally wide.
    const int w1 = RoundHalfEven(frameWidth / 6.0);
    const int wl = RoundHalfEven(frameWidth / 4.0);
    const int wv = RoundHalfEven(frameWidth * 5.0 / 24.0);

    Panel16->SetCaption(QStringLiteral("Date"));
    ShowTitle();
    Panel19->SetCaption(QStringLiteral("Time-UTC"));
    ShowStationCaptions();

    for (Row& row : rows_) {
        for (Cell& cell : row.cells) {
            switch (cell.kind) {
            case Kind::TopLabel:
            case Kind::DateTime: cell.width = w1; break;
            case Kind::StationLabel:
            case Kind::ResultLabel:
            case Kind::LongResultLabel: cell.width = wl; break;
            case Kind::StationValue:
            case Kind::ResultValue:
            case Kind::ResultValueRed: cell.width = wv; break;
            default: break; // the title and the units fill what is left
            }
        }
    }
    ArrangePanels();
}

// Hiding does not clear the text. ApplyStationEntries reads the station fields whether they are
// visible or not, so text typed into a field that is hidden afterwards is still taken over.
void TForm2::HideEntries()
{
    for (const EntryPanel& entry : entryPanels_) {
        entry.entry->hide();
    }
}

// ---------------------------------------------------------------------------
// Update cycle and clock

void TForm2::UpdatePositions()
{
    EphemerisState& state = Context().ephemeris;
    // The classic cycle runs under either model, and before WindowSky: with the classic series
    // WindowSky returns the results this cycle leaves in the state, so calling it earlier would
    // show the previous instant.
    SetInstant(state, state.ClockDate, state.ClockTime);
    ComputeStationsAndBodies(state);
    ComputeObserverDistance(state);

    // The sign is tested on the unrounded elevation: -0.001 already counts as out of range,
    // although the panel's two decimals cannot show the difference from 0.
    auto range = [](double moonElevation, double observerDistance, TPanel* azimuth, TPanel* elevation,
                    TPanel* distance) {
        // An elevation of exactly 0 counts as above the horizon.
        if (moonElevation < 0) {
            azimuth->SetFontColor(Blue);
            elevation->SetFontColor(Blue);
            distance->SetCaption(QStringLiteral("out of range"));
        } else {
            azimuth->SetFontColor(Red);
            elevation->SetFontColor(Red);
            distance->SetCaption(FormatFloat("######", observerDistance));
        }
    };
    // No panel has been changed up to here. If the precise model refuses the instant or a station,
    // the exception leaves the numbers of the previous update on display and goes to the
    // RunGuarded around the caller.
    const Sky sky = WindowSky(ContextMenu->Model(), state);
    const StationSky& one = sky.Stations[0];
    const StationSky& two = sky.Stations[1];
    range(one.Moon.Elevation, one.Moon.DistanceKm, Panel27, Panel29, Panel73);
    // Panel45 and Panel47 are built in red, but from the first update on the Moon's elevation sets
    // their colour, as it does for the first station.
    range(two.Moon.Elevation, two.Moon.DistanceKm, Panel45, Panel47, Panel75);

    const char* angle = "##0.00";
    Panel27->SetCaption(FormatFloat(angle, one.Moon.Azimuth));
    Panel29->SetCaption(FormatFloat(angle, one.Moon.Elevation));
    Panel32->SetCaption(FormatFloat(angle, one.Sun.Azimuth));
    Panel34->SetCaption(FormatFloat(angle, one.Sun.Elevation));
    Panel37->SetCaption(FormatFloat(angle, one.Spacing));
    Panel45->SetCaption(FormatFloat(angle, two.Moon.Azimuth));
    Panel47->SetCaption(FormatFloat(angle, two.Moon.Elevation));
    Panel50->SetCaption(FormatFloat(angle, two.Sun.Azimuth));
    Panel52->SetCaption(FormatFloat(angle, two.Sun.Elevation));
    Panel55->SetCaption(FormatFloat(angle, two.Spacing));
    Panel58->SetCaption(FormatFloat(angle, sky.MoonGha));
    Panel60->SetCaption(FormatFloat(angle, sky.MoonDeclination));
    Panel63->SetCaption(FormatFloat(angle, sky.SunGha));
    Panel65->SetCaption(FormatFloat(angle, sky.SunDeclination));
    Panel68->SetCaption(FormatFloat("00.000", sky.MoonSemiDiameter));
    Panel70->SetCaption(FormatFloat("######", sky.MoonDistanceKm));
}

// Writes the instant into the shared state as well as into the two top panels. UpdatePositions
// takes its instant from that state, so this has to run first whenever the time shown should be
// the time computed.
void TForm2::ReadClock()
{
    EphemerisState& state = Context().ephemeris;
    // One reading for both, so the pair never mixes two days.
    const ClockReading reading = clock_.Read(Context().CurrentClock().UtcNow());
    state.ClockTime = reading.Time;
    Panel20->SetCaption(TimeToStr(state.ClockTime));
    state.ClockDate = reading.Date;
    Panel17->SetCaption(DateToStrWithMonthName(state.ClockDate));
}

void TForm2::ShowTitle()
{
    const QString title = clock_.IsSetByHand() ? SetTimeTitle : LiveTitle;
    // Without a menu, as during the first part of the constructor, the title simply goes without
    // the mark.
    const bool precise = ContextMenu != nullptr && ContextMenu->Model() == EphemerisModel::Precise;
    Panel18->SetCaption(precise ? title + PreciseTitleMark : title);
}

void TForm2::Timer1Timer()
{
    RunGuarded([&] {
        ReadClock();
        UpdatePositions();
    });
}

void TForm2::Panel17Click()
{
    RunGuarded([&] {
        for (QLineEdit* entry : stationEntries_) {
            // The station fields are only hidden, not taken over; their text waits for the next
            // ApplyStationEntries.
            entry->hide();
        }
        MaskEdit2->hide();
        MaskEdit1->setGeometry(Panel17->rect());
        MaskEdit1->show();
        // Filled with today's local date, not with the date on the panel. As long as nothing is
        // typed this makes no difference, because TakeDateAndTime then uses ClockDate and not this
        // text.
        MaskEdit1->SetText(DateToStr(DayNumberOf(Context().CurrentClock().LocalNow().date())));
        // Opening the field again discards an earlier edit: the text has just been replaced, so
        // the mark must go too.
        dateEdited_ = false;
        MaskEdit1->setFocus();
    });
}

void TForm2::Panel20Click()
{
    RunGuarded([&] {
        for (QLineEdit* entry : stationEntries_) {
            entry->hide();
        }
        MaskEdit1->hide();
        MaskEdit2->setGeometry(Panel20->rect());
        MaskEdit2->show();
        // Filled with the time on the panel at the moment of the click. The panel's clock runs on
        // behind the field while this text stands still.
        MaskEdit2->SetText(TimeToStr(Context().ephemeris.ClockTime));
        timeEdited_ = false;
        MaskEdit2->setFocus();
    });
}

void TForm2::TakeDateAndTime(bool dateFirst)
{
    double date = 0;
    double time = 0;
    // Both fields are converted, edited or not. The order matters only when a conversion throws:
    // the first failure ends the call, so dateFirst decides which of two bad texts is reported.
    // The fields then stay open and the clock keeps its setting.
    if (dateFirst) {
        date = StrToDate(MaskEdit1->Text());
        time = StrToTime(MaskEdit2->Text());
    } else {
        time = StrToTime(MaskEdit2->Text());
        date = StrToDate(MaskEdit1->Text());
    }
    HideEntries();

    // What was typed sets the window's clock; what was left as filled comes
    // from the panels. Nothing typed at all means: back to UTC.
    if (!dateEdited_ && !timeEdited_) {
        clock_.FollowUtc();
    } else {
        const EphemerisState& state = Context().ephemeris;
        // Each half comes from the field only if it was typed. With 14:00:00 typed and the date
        // left alone, the clock is set to ClockDate at 14:00:00.
        clock_.SetTo(dateEdited_ ? date : state.ClockDate, timeEdited_ ? time : state.ClockTime,
                     Context().CurrentClock().UtcNow());
    }
    // With the marks cleared, the next click on the title without typing takes the other branch:
    // one click sets the clock, a second one returns it to UTC.
    dateEdited_ = false;
    timeEdited_ = false;
    ShowTitle();
    // Reading the clock again puts the new instant into the state and the panels at once, before
    // the positions are computed from it.
    ReadClock();
    UpdatePositions();
}

void TForm2::Panel16Click()
{
    RunGuarded([&] { TakeDateAndTime(false); });
}

void TForm2::Panel18Click()
{
    RunGuarded([&] { TakeDateAndTime(true); });
}

void TForm2::Panel19Click()
{
    RunGuarded([&] { TakeDateAndTime(false); });
}

// ---------------------------------------------------------------------------
// Stations

void TForm2::OpenStationEntry(std::size_t index)
{
    // Leaves exactly one station field visible, so a field opened earlier disappears without a
    // separate step.
    for (std::size_t i = 0; i < stationEntries_.size(); ++i) {
        stationEntries_[i]->setVisible(i == index);
    }
    QLineEdit* entry = stationEntries_[index];
    entry->setGeometry(stationPanels_[index]->rect());
    // The field gets four decimals, and the ApplyStationEntries call below reads this text back: a
    // value of 48.12346 becomes 48.1235 in the state as soon as the field is opened.
    entry->setText(FormatFloat("###0.0000", Context().ephemeris.*StationMembers[index]));
    // The setText above has reset the modified mark, so opening is recorded separately. It counts
    // as accepting the value, even if the user types nothing.
    entered_[index] = true;
    MaskEdit1->hide();
    MaskEdit2->hide();
    entry->setFocus();
    // Applies all four fields, so what was typed into the field just hidden is taken over when the
    // user moves straight to another one.
    ApplyStationEntries();
}

void TForm2::Panel22Click()
{
    RunGuarded([&] { OpenStationEntry(0); });
}

void TForm2::Panel24Click()
{
    RunGuarded([&] { OpenStationEntry(1); });
}

void TForm2::Panel40Click()
{
    RunGuarded([&] { OpenStationEntry(2); });
}

void TForm2::Panel42Click()
{
    RunGuarded([&] { OpenStationEntry(3); });
}

void TForm2::TakeStationEntries()
{
    RunGuarded([&] {
        // If a text does not convert, the exception skips HideEntries and the field stays open for
        // correction. On success the date and time fields are hidden too, but their edit marks
        // stay, so a typed date still waits for the next TakeDateAndTime.
        ApplyStationEntries();
        HideEntries();
    });
}

void TForm2::Panel21Click() { TakeStationEntries(); }
void TForm2::Panel23Click() { TakeStationEntries(); }
void TForm2::Panel39Click() { TakeStationEntries(); }
void TForm2::Panel41Click() { TakeStationEntries(); }
void TForm2::Panel2Click() { TakeStationEntries(); }
void TForm2::Panel7Click() { TakeStationEntries(); }
void TForm2::Panel12Click() { TakeStationEntries(); }

void TForm2::ApplyStationEntries()
{
    EphemerisState& state = Context().ephemeris;
    for (std::size_t i = 0; i < stationEntries_.size(); ++i) {
        // Every field is read, so all four need a number in them; FormActivate sees to that. If a
        // conversion throws at the third field, the first station is already in the state, while
        // known_ and the captions are still as before.
        state.*StationMembers[i] = StrToFloat(stationEntries_[i]->text());
    }
    // What the user opened or typed into is the user's value from now on.
    for (std::size_t i = 0; i < stationEntries_.size(); ++i) {
        if (entered_[i] || stationEntries_[i]->isModified()) {
            // Here known_ only ever goes from false to true; LoadStations alone sets it back, from
            // what the file gave.
            known_[i] = true;
            userApplied_ = true;
        }
    }
    ShowStationCaptions();
}

void TForm2::ShowStationCaptions()
{
    const EphemerisState& state = Context().ephemeris;
    for (std::size_t i = 0; i < stationPanels_.size(); ++i) {
        // The panels show three decimals and the fields four: 48.1237 in the field reads 48.124 on
        // the panel. The state keeps the value of the field.
        stationPanels_[i]->SetCaption(FormatFloat("##0.000", state.*StationMembers[i]));
    }
}

void TForm2::SaveStations()
{
    RunGuarded([&] { StoreStations(); });
}

void TForm2::StoreStations()
{
    try {
        // Taken over first, so that text still standing in an open field is part of what is saved.
        ApplyStationEntries();
        // Suppose the file gave all but the second longitude, so known_ is true, true, true,
        // false. With nothing entered the call returns quietly. After a change to the first
        // latitude it throws and names the fourth value as missing. Once the fourth field has been
        // opened, known_ is complete and the file is written.
        if (known_ != std::array<bool, 4>{true, true, true, true}) {
            // The file holds values the program could not read; writing it
            // now would put defaults in their place.
            if (!userApplied_) {
                return; // nothing of the user's is at stake: the file stays
            }
            std::array<bool, 4> missing{};
            for (std::size_t i = 0; i < missing.size(); ++i) {
                missing[i] = !known_[i];
            }
            throw InOutError(StationFileWithheld(missing, StationFileName));
        }
        const EphemerisState& state = Context().ephemeris;
        try {
            SaveStationFile(StationFileName, {state.Latitude1, state.Longitude1, state.Latitude2, state.Longitude2});
        } catch (const InOutError& error) {
            // LoadStations keeps this promise: while unsaved_ is set it returns before it reads
            // the file.
            throw InOutError(std::string(error.what())
                             + ". The stations as entered stay in force until a save succeeds.");
        }
    } catch (...) {
        // Covers every failure above, a station text that does not convert as well as a failed
        // write, so the next activation does not replace the values in memory with those of the
        // file.
        unsaved_ = true;
        throw;
    }
    unsaved_ = false;
    // Reached only after a successful write. On the early return and on failure both flags keep
    // their meaning for the next attempt.
    userApplied_ = false;
}

std::string TForm2::LoadStations()
{
    // Values that have not reached the file are newer than it: they stay in
    // force until a save succeeds.
    if (unsaved_) {
        return {};
    }
    const StationFileContents contents = ReadStationFile(StationFileName);
    EphemerisState& state = Context().ephemeris;
    for (std::size_t i = 0; i < StationMembers.size(); ++i) {
        state.*StationMembers[i] = contents.values[i];
    }
    // Marks which of the four values really came from the file. StoreStations refuses to write
    // while one is unmarked, and opening or typing into its field is what marks it later.
    known_ = contents.fromFile;
    entered_ = {};
    userApplied_ = false;
    // A file read only in part is not read again (and reported again) at
    // every activation; its values and the user's stay in memory.
    unsaved_ = !contents.Complete();
    // Returned and not thrown, so that FormActivate can first lay out the window, read the clock
    // and show positions, and only then raise the problem.
    return contents.problem;
}
