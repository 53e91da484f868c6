/*
 * Lets the user enter a start, a duration and a step, and prints the resulting table one row per
 * timer tick. The start button reads the entries, builds the table, opens the document, draws the
 * header and only then starts the timer; each tick draws the next row until none is left. The
 * active timer is the only mark of a running job, so whoever stops it must also end the document.
 * The second button ends a job early and brings the entry fields back, and the destructor closes a
 * document still open.
 */
#include "print/EMEPrint.h"

#include "common/Calendar.h"
#include "common/Errors.h"
#include "ephemeris/Ephemeris.h"
#include "platform/Clock.h"
#include "platform/Colors.h"
#include "platform/ErrorBox.h"
#include "platform/Fonts.h"
#include "platform/LocaleText.h"
#include "platform/MainFrame.h"
#include "platform/MaskEdit.h"
#include "platform/Panel.h"
#include "platform/printer/Printer.h"
#include "print/PrxPrin2.h"
#include "print/core/TableEntries.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <utility>

TForm7* Form7 = nullptr;

namespace {

// The window's outer size; it is centred by this size.
constexpr int WindowWidth = 364;
// Used only for centring; the widgets are laid out in the client area below, 356 by 251.
constexpr int WindowHeight = 280;

// Inside: four rows of a caption cell and a value cell, and the button bar.
constexpr int CaptionWidth = 208;
// One pixel less than CaptionWidth, so the value cells overlap the caption cells' right edge.
constexpr int ValueLeft = 207;
constexpr int ValueWidth = 149;
// Each row starts one pixel above the end of the one before: 0 + 50 is 50, the next top is 49. The
// last ends at 148 + 51 = 199, where the button bar begins (251 - 52).
constexpr int RowTops[] = {0, 49, 98, 148};
constexpr int RowHeights[] = {50, 50, 51, 51};
constexpr int BarHeight = 52;
constexpr int ClientWidth = ValueLeft + ValueWidth;
constexpr int ClientHeight = 148 + 51 + BarHeight;
// The two buttons of the bar, side by side.
constexpr QRect StartButtonPlace(10, 10, 159, 31);
constexpr QRect NewValueButtonPlace(187, 10, 159, 31);

constexpr int TickMilliseconds = 100;

// Hands the message to the reporter when one is installed and shows no box then; otherwise opens a
// box and returns without waiting for the answer.
void ShowNotice(const PrintNoticeReporter& reporter, const QString& message)
{
    if (reporter) {
        reporter(message);
        return;
    }
    // A job ends on a timer tick; a box that waited for an answer there
    // would stall the program's other timers.
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), message,
                                QMessageBox::Ok, QApplication::activeWindow());
    // open() returns at once and nobody keeps the pointer, so the box has to delete itself when it
    // is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QString TodayText(const Clock& clock)
{
    const QDate today = clock.LocalNow().date();
    return DateToStr(DayNumberFromCivil(today.year(), today.month(), today.day()));
}

QFont PanelFont(const QString& family, int px)
{
    return FontWithCharacterHeight(family, px);
}

} // namespace

TForm7::TForm7(QWidget* parent, AppContext& context)
    : TForm(parent, context)
{
    // CustomizeWindowHint drops the default title bar buttons, so only those listed here are
    // offered.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);

    // Addresses of the members, so that the loop can create each row's widgets and store them: row
    // 0 fills Panel5 and Label5 for the caption, Panel1, Label1 and MaskEdit1 for the value.
    TPanel** captionPanels[] = {&Panel5, &Panel6, &Panel7, &Panel8};
    QLabel** captionLabels[] = {&Label5, &Label6, &Label7, &Label8};
    TPanel** valuePanels[] = {&Panel1, &Panel2, &Panel3, &Panel4};
    QLabel** valueLabels[] = {&Label1, &Label2, &Label3, &Label4};
    TMaskEdit** edits[] = {&MaskEdit1, &MaskEdit2, &MaskEdit3, &MaskEdit4};

    for (int row = 0; row < 4; ++row) {
        TPanel* caption = new TPanel(this);
        caption->setObjectName(QStringLiteral("Panel%1").arg(row + 5));
        caption->setGeometry(0, RowTops[row], CaptionWidth, RowHeights[row]);
        caption->SetColor(ClassicColor::Green);
        QLabel* captionLabel = new QLabel(caption);
        captionLabel->setObjectName(QStringLiteral("Label%1").arg(row + 5));
        captionLabel->setGeometry(caption->rect());
        captionLabel->setAlignment(Qt::AlignCenter);
        captionLabel->setFont(PanelFont(QStringLiteral("Arial"), 23));
        SetTextColor(captionLabel, ClassicColor::Yellow);
        *captionPanels[row] = caption;
        *captionLabels[row] = captionLabel;

        TPanel* value = new TPanel(this);
        value->setObjectName(QStringLiteral("Panel%1").arg(row + 1));
        value->setGeometry(ValueLeft, RowTops[row], ValueWidth, RowHeights[row]);
        value->SetBevelOuter(TPanel::Bevel::Lowered);
        value->SetBevelInner(TPanel::Bevel::Raised);
        QLabel* valueLabel = new QLabel(value);
        valueLabel->setObjectName(QStringLiteral("Label%1").arg(row + 1));
        valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        valueLabel->setAutoFillBackground(true);
        QPalette palette = valueLabel->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, ClassicColor::Red);
        valueLabel->setPalette(palette);
        valueLabel->setFont(PanelFont(QStringLiteral("MS Sans Serif"), 23));
        // Shares the value cell with the label. Both get their geometry in FormCreate, from the
        // panel's frame width, which is asked for after the bevels are set.
        TMaskEdit* edit = new TMaskEdit(value);
        edit->setObjectName(QStringLiteral("MaskEdit%1").arg(row + 1));
        edit->setFont(PanelFont(row < 2 ? QStringLiteral("Arial") : QStringLiteral("Arial Narrow"), 23));
        SetTextColor(edit, ClassicColor::Blue);
        *valuePanels[row] = value;
        *valueLabels[row] = valueLabel;
        *edits[row] = edit;
    }

    Panel9 = new TPanel(this);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    Panel9->setGeometry(0, ClientHeight - BarHeight, ClientWidth, BarHeight);

    SpeedButton1 = new QPushButton(Panel9);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(StartButtonPlace);
    SpeedButton1->setFont(PanelFont(QStringLiteral("Arial"), 18));
    SetTextColor(SpeedButton1, ClassicColor::Red);
    SpeedButton2 = new QPushButton(Panel9);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(NewValueButtonPlace);
    SpeedButton2->setFont(PanelFont(QStringLiteral("Arial"), 18));
    SetTextColor(SpeedButton2, ClassicColor::Blue);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // The right mouse button on the window offers the printer choice.
    ChoosePrinterAction = new QAction(QStringLiteral("Choose printer\u2026"), this);
    ChoosePrinterAction->setObjectName(QStringLiteral("ChoosePrinterAction"));
    addAction(ChoosePrinterAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(ChoosePrinterAction, &QAction::triggered, this, &TForm7::ChoosePrinter);
    // The tip names the printer as it is when the tip shows, whoever chose it.
    SpeedButton1->installEventFilter(this);

    connect(SpeedButton1, &QPushButton::clicked, this, &TForm7::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TForm7::SpeedButton2Click);
    connect(Timer1, &QTimer::timeout, this, &TForm7::Timer1Timer);

    // Has to come last: it fills in texts, masks and geometry on the widgets created above and
    // sets up Timer1.
    FormCreate();
}

TForm7::~TForm7()
{
    // A job still open when the program ends keeps the pages printed so far.
    if (JobRunning()) {
        Timer1->stop();
        // EndDoc raises PrinterError on a failure, and an exception leaving a destructor would
        // terminate the program.
        try {
            Context().Printer()->EndDoc();
        } catch (const std::exception&) {
            // Nothing left to tell the user on the way out.
        }
    }
    // Another window may have taken the global pointer meanwhile; only our own address is cleared.
    if (Form7 == this)
        Form7 = nullptr;
}

void TForm7::FormCreate()
{
    RunGuarded([&] {
        Job.TableElapsed = 0;
        Job.TableLineOffset = 0;
        setWindowTitle(QStringLiteral("EME Preview Print-Out"));

        // Maximize, minimize, size and restore are not offered: the window
        // flags leave move and close only, and the size is fixed.
        move(CentredOnFrame(QSize(WindowWidth, WindowHeight)));

        SpeedButton1->setText(QStringLiteral("Start Print-Out"));
        UpdatePrinterTip();
        SpeedButton2->setText(QStringLiteral("Enter New Value"));
        Label5->setText(QStringLiteral("Starting Date"));
        Label6->setText(QStringLiteral("Starting Time"));
        Label7->setText(QStringLiteral("Duration - Hrs"));
        Label8->setText(QStringLiteral("Time Step - Min"));

        const QString masks[] = {QStringLiteral("00.00.0000;1"), QStringLiteral("00:00;1"), QStringLiteral("00;1"),
                                 QStringLiteral("00;1")};
        TMaskEdit* edits[] = {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4};
        QLabel* labels[] = {Label1, Label2, Label3, Label4};
        TPanel* panels[] = {Panel1, Panel2, Panel3, Panel4};
        for (int row = 0; row < 4; ++row) {
            // Field and label get the same rectangle inside the bevel, so ShowEntryFields can swap
            // one for the other in place.
            const int margin = panels[row]->FrameWidth();
            const QRect inside = panels[row]->rect().adjusted(margin, margin, -margin, -margin);
            edits[row]->setGeometry(inside);
            labels[row]->setGeometry(inside);
            edits[row]->SetEditMask(masks[row]);
        }
        SetDefaultEntries();
        ShowEntryFields(true);

        Timer1->setInterval(TickMilliseconds);
        Timer1->stop();
        SpeedButton1->setEnabled(true);
    });
}

// Starts a job in an order that allows each failure to be undone. The entries are read before
// anything is hidden or opened, so an error there leaves the fields as they were; a failure in
// opening or in the header restores them; the timer starts only when the document is ready for
// rows.
void TForm7::SpeedButton1Click()
{
    RunGuarded([&] {
        // One job at a time: a second document cannot open over the first.
        if (JobRunning())
            return;
        Job.TableElapsed = 0;
        Job.TableLineOffset = 0;
        TableJobRequest request = ReadTableEntries({MaskEdit1->Text().toStdString(), MaskEdit2->Text().toStdString(),
                                                    MaskEdit3->Text().toStdString(),
                                                    MaskEdit4->Text().toStdString()});
        // The form has no fields for the stations; they come from the context, as they do for the
        // page header.
        const EphemerisState& stations = Context().ephemeris;
        request.Latitude1 = stations.Latitude1;
        request.Longitude1 = stations.Longitude1;
        request.Latitude2 = stations.Latitude2;
        request.Longitude2 = stations.Longitude2;
        // Replaces the table of an earlier job. It is kept after the job ends, because EndJob
        // still asks it for the number of pages.
        Table.emplace(request);
        Job.TableDate = request.StartDate;
        Job.TableHours = request.StartHours;
        Job.TableMinutes = request.StartMinutes;
        Job.TableDuration = request.DurationHours;
        Job.TableStep = request.StepMinutes;

        ShowEntryFields(false);

        TPrinter* printer = Context().Printer();
        try {
            // Must precede BeginDoc, which reads the orientation; the printer refuses a change
            // once a document is open.
            printer->SetOrientation(TPrinter::Orientation::Portrait);
            printer->BeginDoc();
        } catch (...) {
            // Nothing was printed: the user corrects the entries or the
            // printer and starts again from the fields.
            ShowEntryFields(true);
            throw;
        }
        try {
            PrintPageHeader();
        } catch (...) {
            // No job runs, so no document may stay open behind it.
            try {
                printer->EndDoc();
            } catch (const std::exception&) {
                // The first failure is the one the user needs to see.
            }
            ShowEntryFields(true);
            throw;
        }
        // From here on JobRunning() is true. The first row is drawn on a later tick, not in this
        // call.
        Timer1->start(TickMilliseconds);
        SpeedButton1->setEnabled(false);
    });
}

// Resets the window and, if a job was running, ends it. EndJob comes last because it can throw: by
// then the defaults are back and the start button works again.
void TForm7::SpeedButton2Click()
{
    RunGuarded([&] {
        Job.TableElapsed = 0;
        Job.TableLineOffset = 0;
        // Must be read before the timer stops, since JobRunning() looks at nothing but the timer.
        const bool running = JobRunning();
        Timer1->stop();
        SpeedButton1->setEnabled(true);
        SetDefaultEntries();
        ShowEntryFields(true);
        // A running job ends here with the pages printed so far.
        if (running)
            EndJob();
    });
}

// Prints one row per tick, so the program handles other events between rows. The end is found by
// the tick that gets no row: 24 rows take 25 ticks, at least 2.5 seconds at 100 ms.
void TForm7::Timer1Timer()
{
    RunGuarded([&] {
        if (!JobRunning() || !Table)
            return;
        try {
            const std::optional<TableRow> row = Table->Next();
            if (!row) {
                // Stopped before EndJob so that the job counts as over. If EndJob throws, the
                // handler below sees no running job and does not end the document a second time.
                Timer1->stop();
                // The entry fields stay hidden but keep their texts, so another start prints from
                // the same entries; the other button shows them again with the defaults.
                SpeedButton1->setEnabled(true);
                if (Table->End() == TableJobEnd::CalendarEnd)
                    ShowNotice(Context().printNoticeReporter, QStringLiteral("The table ends on %1: later dates cannot be printed.")
                                   .arg(DateToStr(LastTableDate)));
                EndJob();
                return;
            }
            Job.TableDate = row->Date;
            Job.TableHours = row->Hours;
            Job.TableMinutes = row->Minutes;
            Job.TableTimeOfDay = row->TimeOfDay;
            Job.TableElapsed = row->Elapsed;
            Job.TableDateText = DateToStr(row->Date);
            // Five characters are the length of "00:00", the form used in the time entry field.
            Job.TableTimeText = TimeToStr(row->TimeOfDay).left(5);
            Label1->setText(Job.TableDateText);
            Label2->setText(Job.TableTimeText);
            Label3->setText(FloatToStr(Job.TableDuration));
            Label4->setText(FloatToStr(Job.TableStep));

            // The labels already show this row, so after a failure they name the row that could
            // not be printed. The line offset is updated only once the row has been drawn.
            PrintTableRow(*row);
            Job.TableLineOffset = row->Lines.LinesAfter * TableLineHeight;
        } catch (...) {
            // A row that cannot be printed ends the job rather than failing
            // again on every tick.
            if (JobRunning()) {
                // Stopping first marks the job as over, whatever EndDoc does next; later ticks
                // then return without touching the printer.
                Timer1->stop();
                SpeedButton1->setEnabled(true);
                try {
                    Context().Printer()->EndDoc();
                } catch (const std::exception&) {
                    // The first failure is the one the user needs to see.
                }
            }
            throw;
        }
    });
}

// The leading :: selects the free function; without it the name would find this method itself,
// which takes other arguments. The same holds for PrintTableRow below, which passes the printer as
// a whole rather than its canvas.
void TForm7::PrintPageHeader()
{
    ::PrintPageHeader(Context().Printer()->Canvas(), Context().ephemeris);
}

void TForm7::PrintTableRow(const TableRow& row)
{
    ::PrintTableRow(*Context().Printer(), row);
}

// True from the end of a successful start until the timer is stopped. The document is opened
// before that and closed after it, so this is not the same as the printer's Printing().
bool TForm7::JobRunning() const
{
    return Timer1->isActive();
}

// Shows either the fields or the labels, never both, as they occupy the same place.
void TForm7::ShowEntryFields(bool visible)
{
    for (TMaskEdit* edit : {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4})
        edit->setVisible(visible);
    // The display labels are seen only where the fields are not.
    for (QLabel* label : {Label1, Label2, Label3, Label4})
        label->setVisible(!visible);
}

// The date is read from the context's clock at each call, so a window left open past midnight
// offers the new day the next time it is reset.
void TForm7::SetDefaultEntries()
{
    MaskEdit1->SetText(TodayText(Context().CurrentClock()));
    MaskEdit2->SetText(QStringLiteral("00:00"));
    MaskEdit3->SetText(QStringLiteral("00"));
    MaskEdit4->SetText(QStringLiteral("00"));
}

// Closes the document and tells the user where it went. Callers stop the timer first and call this
// once per job: EndDoc raises PrinterError when no document is open. If it fails, the exception
// skips the notices below, so no success is reported.
void TForm7::EndJob()
{
    TPrinter* printer = Context().Printer();
    printer->EndDoc();
    // An empty path means that the document went to a print queue; for the PDF printer this is the
    // file's absolute path.
    const QString file = printer->LastOutputFile();
    if (!file.isEmpty()) {
        ShowNotice(Context().printNoticeReporter, QStringLiteral("The table was written to the file\n%1").arg(QDir::toNativeSeparators(file)));
        return;
    }
    // A print queue: the user learns how much went where.
    const int pages = Table ? Table->Pages() : 1;
    // Looking up the name can fail even now, as PrinterIndex raises PrinterError when the chosen
    // queue has disappeared. The notice then leaves the name out.
    QString name;
    try {
        const QStringList printers = printer->Printers();
        const int index = printer->PrinterIndex();
        if (index >= 0 && index < printers.size())
            name = printers[index];
    } catch (const std::exception&) {
        // The job went out; only the queue's name is unknown.
    }
    const QString amount = pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages);
    ShowNotice(Context().printNoticeReporter, name.isEmpty() ? QStringLiteral("%1 sent to the printer.").arg(amount)
                              : QStringLiteral("%1 sent to printer %2.").arg(amount, name));
}

// Builds the tip from the printer's present state. PrinterIndex does more than read: when none is
// chosen yet it settles on the default, so building the tip already fixes the choice.
QString TForm7::PrinterTip() const
{
    QString name;
    try {
        TPrinter* printer = Context().Printer();
        const QStringList printers = printer->Printers();
        const int index = printer->PrinterIndex();
        if (index >= 0 && index < printers.size())
            name = printers[index];
    } catch (const std::exception& error) {
        // The error text takes the place of the name, so the tip itself tells why there is no
        // printer to use.
        name = QString::fromLocal8Bit(error.what());
    }
    if (name.isEmpty())
        name = QStringLiteral("no printer");
    return QStringLiteral("Prints on: %1. The table is computed with the classic series.").arg(name);
}

void TForm7::UpdatePrinterTip()
{
    SpeedButton1->setToolTip(PrinterTip());
}

// The filter sees the event before the button does, so the text is renewed just in time. The event
// is then passed on rather than swallowed, otherwise the button would show no tip.
bool TForm7::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SpeedButton1 && event->type() == QEvent::ToolTip)
        UpdatePrinterTip();
    return TForm::eventFilter(watched, event);
}

void TForm7::ChoosePrinter()
{
    RunGuarded([&] {
        // The printer of an open document cannot change under it.
        if (JobRunning())
            throw PrinterError("The printer cannot be changed while the table is being printed.");
        // The dialog works on the shared printer directly, so the tip is renewed after it closes,
        // whichever way it was closed.
        TFrmDruckerWahl dialog(*Context().Printer(), this);
        dialog.exec();
        UpdatePrinterTip();
    });
}
