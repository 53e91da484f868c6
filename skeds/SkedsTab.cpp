/*
 * Searches a span of days for sked windows between the own station and the listed ones and shows
 * them in a table. The setters and input fields supply the request, Find fills windows_ from it,
 * and FillTable turns windows_ into rows without a new search. Each row keeps an index into
 * windows_, and each window an index into stations_, so a row leads back to its data however the
 * table is sorted or filtered. The exports and the WindowChosen signal rely on these indexes.
 */
#include "skeds/SkedsTab.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "common/TextFile.h"
#include "common/UtcSeconds.h"
#include "conditions/core/SkyMap.h"
#include "platform/AppContext.h"
#include "platform/Clock.h"
#include "platform/ErrorBox.h"
#include "skeds/core/SkedFormat.h"

namespace {

// The row's index into the shown windows, kept with the first cell.
constexpr int WindowRole = Qt::UserRole + 1;

// A cell that sorts by its number, not its text.
class NumberSortItem : public QTableWidgetItem {
public:
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Compared as text, "10.0" would come before "9.5". The full value is compared, so two
        // cells that show the same rounded text still sort correctly.
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

// Keeps the rounded text for display and the unrounded value for sorting: 12.34 with one decimal
// shows 12.3 but sorts as 12.34. The caller passes the item to the table, which then owns it.
QTableWidgetItem* SortableNumber(double value, int decimals)
{
    auto* item = new NumberSortItem;
    item->setData(Qt::DisplayRole, QString::number(value, 'f', decimals));
    item->setData(Qt::UserRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

long long NowSecond()
{
    return UtcSecondOf(std::chrono::sys_seconds{std::chrono::seconds{CurrentClock().UtcNow().toSecsSinceEpoch()}});
}

} // namespace

SkedsTab::SkedsTab(QWidget* parent)
    : QWidget(parent)
{
    // The shared context is read once, here, so it must be installed before the tab is made. Later
    // changes arrive through SetOwn and SetModel.
    const EphemerisState& state = App().ephemeris;
    request_.Own = {state.Latitude1, state.Longitude1, 0};
    request_.Options.Model = App().model;
    const long long now = NowSecond();
    // Goes back to 00:00 UTC of the current day: 100000 leaves a remainder of 13600 and gives
    // 86400. Adding 86400 before the second remainder keeps times before 1970 right too: -1 gives
    // -86400, not 0.
    request_.StartSecond = now - (now % 86400 + 86400) % 86400;
    request_.SpanSeconds = 7 * 86400LL;

    // The first ten characters of the ISO text are the date, the form Find expects back from this
    // field.
    from_ = new QLineEdit(QString::fromStdString(IsoUtcText(request_.StartSecond).substr(0, 10)), this);
    from_->setObjectName(QStringLiteral("skedsFromEdit"));
    from_->setMaximumWidth(from_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) * 2);
    days_ = new QSpinBox(this);
    days_->setObjectName(QStringLiteral("skedsDaysSpin"));
    days_->setRange(1, 366);
    days_->setValue(7);
    callFilter_ = new QLineEdit(this);
    callFilter_->setObjectName(QStringLiteral("skedsCallFilter"));
    callFilter_->setPlaceholderText(tr("call"));
    callFilter_->setMaximumWidth(from_->maximumWidth());
    minRating_ = new QSpinBox(this);
    minRating_->setObjectName(QStringLiteral("skedsMinRating"));
    minRating_->setRange(0, 100);
    bestPerDay_ = new QCheckBox(tr("Best per day"), this);
    bestPerDay_->setObjectName(QStringLiteral("skedsBestPerDay"));
    auto* find = new QPushButton(tr("Find"), this);
    find->setObjectName(QStringLiteral("skedsFindButton"));
    auto* exportCalendar = new QPushButton(tr("Export calendar…"), this);
    exportCalendar->setObjectName(QStringLiteral("exportCalendarButton"));
    auto* saveList = new QPushButton(tr("Save list…"), this);
    saveList->setObjectName(QStringLiteral("skedsSaveListButton"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("skedsStatus"));

    // The twelve columns must agree with the labels below, with the column numbers in FillTable
    // and with the sort column 2.
    table_ = new QTableWidget(0, 12, this);
    table_->setObjectName(QStringLiteral("skedsTable"));
    table_->setHorizontalHeaderLabels({tr("Call"), tr("Locator"), tr("Start (UTC)"), tr("End (UTC)"), tr("Minutes"),
                                       tr("El 1"), tr("El 2"), tr("Dgrd 1"), tr("Dgrd 2"), tr("MNR"), tr("Sun"),
                                       tr("Rating")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // In time order until the user sorts otherwise: the order of the command line.
    table_->sortByColumn(2, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("From"), this));
    controls->addWidget(from_);
    controls->addWidget(new QLabel(tr("Days"), this));
    controls->addWidget(days_);
    controls->addWidget(find);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(tr("Call"), this));
    controls->addWidget(callFilter_);
    controls->addWidget(new QLabel(tr("Rating at least"), this));
    controls->addWidget(minRating_);
    controls->addWidget(bestPerDay_);
    controls->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(exportCalendar);
    buttons->addWidget(saveList);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(table_);
    layout->addLayout(buttons);

    // Every handler runs inside RunGuarded, because Find and the file exports throw on failure and
    // an exception must not pass through Qt's signal dispatch.
    connect(find, &QPushButton::clicked, this, [this] { RunGuarded([this] { Find(); }); });
    // The three filters only refill the table from the windows already found; a new date or number
    // of days waits for the Find button.
    connect(callFilter_, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { FillTable(); }); });
    connect(minRating_, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { FillTable(); }); });
    connect(bestPerDay_, &QCheckBox::toggled, this, [this] { RunGuarded([this] { FillTable(); }); });
    connect(exportCalendar, &QPushButton::clicked, this, [this] { RunGuarded([this] { ExportCalendarClick(); }); });
    connect(saveList, &QPushButton::clicked, this, [this] { RunGuarded([this] { SaveListClick(); }); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { RunGuarded([this] { RowChosen(); }); });
}

void SkedsTab::SetStations(std::vector<ListedStation> stations)
{
    stations_ = std::move(stations);
    // The windows refer to stations by position, so with a new list they could name the wrong
    // station or point past its end. They are dropped before the table is refilled, and the user
    // has to search again.
    windows_.clear();
    FillTable();
}

void SkedsTab::SetOwn(const Station& own, double minElevation)
{
    request_.Own = own;
    request_.OwnMinElevation = minElevation;
}

void SkedsTab::SetModel(EphemerisModel model)
{
    request_.Options.Model = model;
}

// Changes only the input fields; the next Find reads them. The time of day in startSecond is
// dropped, and the spin box holds days within 1 to 366.
void SkedsTab::SetSpan(long long startSecond, int days)
{
    from_->setText(QString::fromStdString(IsoUtcText(startSecond).substr(0, 10)));
    days_->setValue(days);
}

void SkedsTab::Find()
{
    const std::optional<long long> start = ParseIsoUtc(from_->text().trimmed().toStdString() + "T00:00:00Z");
    if (!start) {
        // Thrown before anything is changed, so the earlier request, windows and rows stay as they
        // were.
        throw ConversionError::InvalidDate(from_->text().toStdString());
    }
    request_.StartSecond = *start;
    // The span is in seconds: 7 days give 604800.
    request_.SpanSeconds = static_cast<long long>(days_->value()) * 86400;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        SkedPlanner planner(TheSkyMap());
        // windows_ is replaced only once the search has returned, so a search that throws leaves
        // the previous windows and rows in place.
        windows_ = planner.Find(request_, stations_);
    } catch (const std::invalid_argument& error) {
        // Qt stacks override cursors, so each way out of the search has to take its own off, or
        // the wait cursor would stay.
        QApplication::restoreOverrideCursor();
        throw InOutError(error.what());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    FillTable();
}

// Collects the windows in the table's current row order, so the exports follow both the user's
// sorting and the filters.
std::vector<SkedWindow> SkedsTab::ShownWindows() const
{
    std::vector<SkedWindow> shown;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* first = table_->item(row, 0);
        if (first != nullptr) {
            shown.push_back(windows_[static_cast<std::size_t>(first->data(WindowRole).toInt())]);
        }
    }
    return shown;
}

void SkedsTab::FillTable()
{
    // The best of each day is chosen among all windows found, before the filters. A window that
    // the filters then remove is not replaced by another one of that day.
    const std::vector<SkedWindow> candidates = bestPerDay_->isChecked() ? BestPerDay(windows_) : windows_;
    const QString call = callFilter_->text().trimmed();
    // With sorting on, setting a cell in the sort column could move the row at once, and the
    // remaining cells would land in a different row.
    table_->setSortingEnabled(false);
    table_->setRowCount(0);
    for (const SkedWindow& w : candidates) {
        const ListedStation& station = stations_[w.Station];
        // A rating equal to the minimum stays in. The call filter matches anywhere in the call, in
        // upper or lower case, and an empty one lets every call through.
        if (w.Rating < minRating_->value()
            || (!call.isEmpty() && !QString::fromStdString(station.Call).contains(call, Qt::CaseInsensitive))) {
            continue;
        }
        // The window's index among all found, for the exports.
        const auto index =
            std::find_if(windows_.begin(), windows_.end(),
                         [&](const SkedWindow& x) {
                             // The candidates may be a reduced list whose positions differ from
                             // those in windows_, so the window is looked up by its station and
                             // start.
                             return x.Station == w.Station && x.Window.StartSecond == w.Window.StartSecond;
                         })
            - windows_.begin();
        const int row = table_->rowCount();
        table_->insertRow(row);
        auto* callItem = new QTableWidgetItem(QString::fromStdString(station.Call));
        // The index is stored in the item itself and so moves with the row when the table is
        // sorted.
        callItem->setData(WindowRole, static_cast<int>(index));
        table_->setItem(row, 0, callItem);
        table_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(ShownLocator(station))));
        table_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(FormatUtcSecond(w.Window.StartSecond))));
        table_->setItem(row, 3, new QTableWidgetItem(QString::fromStdString(FormatUtcSecond(w.Window.EndSecond))));
        table_->setItem(row, 4, SortableNumber(w.Window.DurationMinutes(), 1));
        table_->setItem(row, 5, SortableNumber(w.Window.MaxMoonElevation[0], 1));
        table_->setItem(row, 6, SortableNumber(w.Window.MaxMoonElevation[1], 1));
        table_->setItem(row, 7, SortableNumber(w.BestDgrdDb[0], 1));
        table_->setItem(row, 8, SortableNumber(w.BestDgrdDb[1], 1));
        table_->setItem(row, 9, SortableNumber(w.MnrMidDb, 1));
        table_->setItem(row, 10, SortableNumber(w.Window.MinSeparation, 1));
        table_->setItem(row, 11, SortableNumber(w.Rating, 0));
    }
    // Switching sorting back on also sorts the new rows by the column and direction in use.
    table_->setSortingEnabled(true);
    status_->setText(tr("%n window(s) shown", nullptr, table_->rowCount()));
}

// Writes the rows shown, not all windows found. The path comes from the caller, so the file dialog
// stays in ExportCalendarClick.
void SkedsTab::ExportCalendar(const QString& path) const
{
    CalendarSettings settings;
    settings.OwnLocator = LocatorOfPlace(request_.Own.Latitude, request_.Own.Longitude);
    settings.StampSecond = NowSecond();
    settings.ProductVersion = QUELMAR_VERSION;
    WriteTextFile(path.toStdString(), FormatSkedsIcs(ShownWindows(), stations_, settings));
}

void SkedsTab::SaveList(const QString& path) const
{
    WriteTextFile(path.toStdString(), FormatSkedsCsv(ShownWindows(), stations_));
}

void SkedsTab::ExportCalendarClick()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export calendar"), QStringLiteral("skeds.ics"), tr("iCalendar (*.ics)"));
    // The path is empty when the user cancels the dialog, and then nothing is written.
    if (!path.isEmpty()) {
        ExportCalendar(path);
    }
}

void SkedsTab::SaveListClick()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save list"), QStringLiteral("skeds.csv"), tr("CSV (*.csv)"));
    if (!path.isEmpty()) {
        SaveList(path);
    }
}

void SkedsTab::RowChosen()
{
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) {
        // Clearing the selection also triggers this handler, and then there is no window to
        // report.
        return;
    }
    // The selection covers a whole row, but only the cell in column 0 carries the window's index.
    const QTableWidgetItem* first = table_->item(selected.front()->row(), 0);
    const SkedWindow& w = windows_[static_cast<std::size_t>(first->data(WindowRole).toInt())];
    emit WindowChosen(stations_[w.Station], w.Window.StartSecond, w.Window.EndSecond);
}
