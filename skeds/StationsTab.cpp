/*
 * Edits a list of stations in a table of plain text cells and lets one parser, ParseStationList,
 * decide what is valid. A row is turned back into a CSV line under the standard header and parsed
 * alone, so the verdict on a cell comes from the code that reads the file. Reload goes from file
 * through parser to table, Save from table through parser to file, and unsaved edits live in the
 * table alone. The flag filling_ is up while this code writes cells, so that those writes do not
 * start CheckRow.
 */
#include "skeds/StationsTab.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <charconv>

#include "platform/DataFile.h"
#include "platform/ErrorBox.h"

namespace {

// The order is shared with the texts in Fill and the defaults in AddStation: a column moved here
// must move there too. The names also form the header line given to the parser, and CheckRow
// compares them with the field named in a message to find the cell to mark.
constexpr std::array<const char*, 10> ColumnNames = {"call",   "locator",  "lat",      "lon_west",        "min_el",
                                                     "max_el", "freq_mhz", "hpbw_deg", "receiver_temp_k", "note"};

QString Number(double value)
{
    std::array<char, 32> text{};
    const auto r = std::to_chars(text.data(), text.data() + text.size(), value);
    return QString::fromLatin1(text.data(), static_cast<int>(r.ptr - text.data()));
}

// An absent value becomes an empty cell, which keeps "not given" apart from a given 0.
QString Optional(const std::optional<double>& value)
{
    return value ? Number(*value) : QString();
}

// Quotes every field, needed or not, so a comma typed into a note cannot shift the columns after
// it. A quote inside is doubled: 5" dish becomes "5"" dish".
std::string CsvField(const QString& text)
{
    const std::string bytes = text.toStdString();
    std::string out = "\"";
    for (const char c : bytes) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::string Header()
{
    std::string header;
    for (const char* name : ColumnNames) {
        header += std::string(header.empty() ? "" : ",") + name;
    }
    return header + "\n";
}

} // namespace

// Builds the table and buttons, wires them up and loads the file at once.
StationsTab::StationsTab(QWidget* parent, QString path)
    : QWidget(parent)
    , path_(std::move(path))
{
    table_ = new QTableWidget(0, static_cast<int>(ColumnNames.size()), this);
    table_->setObjectName(QStringLiteral("stationsTable"));
    QStringList headers;
    for (const char* name : ColumnNames) {
        headers << QString::fromLatin1(name);
    }
    table_->setHorizontalHeaderLabels(headers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* add = new QPushButton(tr("Add"), this);
    add->setObjectName(QStringLiteral("addStationButton"));
    auto* remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName(QStringLiteral("removeStationButton"));
    auto* save = new QPushButton(tr("Save"), this);
    save->setObjectName(QStringLiteral("saveStationsButton"));
    auto* reload = new QPushButton(tr("Reload"), this);
    reload->setObjectName(QStringLiteral("reloadStationsButton"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("stationsStatus"));
    status_->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(reload);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(status_);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { RunGuarded([this] { AddStation(); }); });
    connect(remove, &QPushButton::clicked, this, [this] { RunGuarded([this] { RemoveSelected(); }); });
    connect(save, &QPushButton::clicked, this, [this] { RunGuarded([this] { Save(); }); });
    connect(reload, &QPushButton::clicked, this, [this] { RunGuarded([this] { Reload(); }); });
    // itemChanged also fires for cells set by code and for a new tooltip or background, hence the
    // test of filling_.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_) {
            CheckRow(item->row());
        }
    });
    // This first StationsChanged goes out before a caller can have connected to it, so an owner
    // has to fetch Stations() itself after construction.
    RunGuarded([this] { Reload(); });
}

// Replaces the whole table, unsaved edits included. An absent file is no error: it gives an empty
// table and a hint. StationsChanged is emitted on both paths.
void StationsTab::Reload()
{
    const std::optional<std::string> bytes = ReadDataFile(path_);
    if (!bytes) {
        Fill({});
        status_->setText(tr("No %1 yet: add stations and save.").arg(path_));
        emit StationsChanged();
        return;
    }
    const StationList list = ParseStationList(*bytes);
    // The table gets only the stations the parser returned, so a later Save writes the file
    // without the lines it left out.
    Fill(list.Stations);
    QStringList messages;
    for (const StationListMessage& m : list.Messages) {
        messages << QString::fromStdString(m.Format(path_.toStdString()));
    }
    status_->setText(messages.join(QLatin1Char('\n')));
    emit StationsChanged();
}

// Rebuilds the rows from nothing. Coordinates come from the given values, not the derived ones, so
// a station entered by locator alone keeps its two coordinate cells empty.
void StationsTab::Fill(const std::vector<ListedStation>& stations)
{
    filling_ = true;
    table_->setRowCount(0);
    for (const ListedStation& s : stations) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const QString texts[] = {QString::fromStdString(s.Call),
                                 QString::fromStdString(s.Locator),
                                 Optional(s.GivenLatitude),
                                 Optional(s.GivenLongitudeWest),
                                 Number(s.MinElevation),
                                 Number(s.MaxElevation),
                                 Optional(s.FrequencyMHz),
                                 Number(s.BeamwidthDeg),
                                 Number(s.ReceiverK),
                                 QString::fromStdString(s.Note)};
        for (int column = 0; column < table_->columnCount(); ++column) {
            table_->setItem(row, column, new QTableWidgetItem(texts[column]));
        }
    }
    filling_ = false;
}

// A cell that has no item counts as empty text, so the line has a field for every column.
std::string StationsTab::RowLine(int row) const
{
    std::string line;
    for (int column = 0; column < table_->columnCount(); ++column) {
        const QTableWidgetItem* item = table_->item(row, column);
        line += (column ? "," : "") + CsvField(item != nullptr ? item->text() : QString());
    }
    return line + "\n";
}

// Parses the row as a list of one under its own header and returns the first message that is not a
// warning. Rows are judged singly here, so a problem between two rows cannot show.
QString StationsTab::RowProblem(int row) const
{
    const StationList one = ParseStationList(Header() + RowLine(row));
    for (const StationListMessage& m : one.Messages) {
        if (!m.Warning) {
            return QString::fromStdString(m.Field.empty() ? m.Text : m.Field + ": " + m.Text);
        }
    }
    return {};
}

// Marks each cell of the row with its message and clears the marks of cells that are good again.
// Warnings colour a cell too, while the status line, fed by RowProblem, names errors only and
// speaks of this row alone.
void StationsTab::CheckRow(int row)
{
    const StationList one = ParseStationList(Header() + RowLine(row));
    // The tooltip and background set below would raise itemChanged and call CheckRow again without
    // end.
    filling_ = true;
    for (int column = 0; column < table_->columnCount(); ++column) {
        QTableWidgetItem* item = table_->item(row, column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            table_->setItem(row, column, item);
        }
        QString problem;
        for (const StationListMessage& m : one.Messages) {
            // A message about the row as a whole names no field and is shown on the first cell.
            // With several messages for one cell the last one stays.
            if (m.Field == ColumnNames[static_cast<std::size_t>(column)] || (m.Field.empty() && column == 0)) {
                problem = QString::fromStdString(m.Text);
            }
        }
        item->setToolTip(problem);
        item->setBackground(problem.isEmpty() ? QBrush() : QBrush(QColor(255, 200, 200)));
    }
    filling_ = false;
    const QString problem = RowProblem(row);
    status_->setText(problem.isEmpty() ? QString() : tr("Row %1: %2").arg(row + 1).arg(problem));
}

// The new row is not checked until one of its cells is edited; Stations and Save still judge it.
void StationsTab::AddStation()
{
    filling_ = true;
    const int row = table_->rowCount();
    table_->insertRow(row);
    const QString defaults[] = {QString(),
                                QString(),
                                QString(),
                                QString(),
                                QStringLiteral("0"),
                                QStringLiteral("90"),
                                QString(),
                                Number(DefaultListBeamwidthDeg),
                                Number(DefaultListReceiverK),
                                QString()};
    for (int column = 0; column < table_->columnCount(); ++column) {
        table_->setItem(row, column, new QTableWidgetItem(defaults[column]));
    }
    filling_ = false;
    table_->setCurrentCell(row, 0);
}

// With no current row currentRow() is -1 and nothing happens. The file and the listeners learn of
// the removal at the next Save.
void StationsTab::RemoveSelected()
{
    const int row = table_->currentRow();
    if (row >= 0) {
        table_->removeRow(row);
    }
}

// Reads the table, so unsaved edits count. Bad rows are skipped in silence, so an index here need
// not be a table row: with row 2 of 3 bad, the second station is row 3.
std::vector<ListedStation> StationsTab::Stations() const
{
    std::string bytes = Header();
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (RowProblem(row).isEmpty()) {
            bytes += RowLine(row);
        }
    }
    return ParseStationList(bytes).Stations;
}

// Throws InOutError at the first bad row, before anything is written, so a refused save leaves the
// file as it was.
void StationsTab::Save()
{
    std::string bytes = Header();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QString problem = RowProblem(row);
        if (!problem.isEmpty()) {
            throw InOutError(tr("%1 is not saved: row %2 (%3): %4")
                                 .arg(path_)
                                 .arg(row + 1)
                                 .arg(table_->item(row, 0) ? table_->item(row, 0)->text() : QString())
                                 .arg(problem)
                                 .toStdString());
        }
        bytes += RowLine(row);
    }
    // The rows passed one by one; parsing them together catches what shows only in the list as a
    // whole.
    const StationList list = ParseStationList(bytes);
    for (const StationListMessage& m : list.Messages) {
        if (!m.Warning) {
            throw InOutError(tr("%1 is not saved: row %2, %3: %4")
                                 .arg(path_)
                                 .arg(m.Line - 1)
                                 .arg(QString::fromStdString(m.Field), QString::fromStdString(m.Text))
                                 .toStdString());
        }
    }
    // The file is written from the parsed stations, not from the cell texts.
    WriteDataFile(path_, StationListBytes(list.Stations));
    status_->setText(tr("Saved %n station(s) to %1.", nullptr, static_cast<int>(list.Stations.size())).arg(path_));
    emit StationsChanged();
}
