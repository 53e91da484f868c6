#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "skeds/core/StationList.h"

class QPushButton;
class QTableWidget;
class QLabel;

// The station list (Stations.csv) to edit in a table: one row per station,
// one column per field of the file. Every cell is checked as it is edited,
// by the file's own reader, and a bad one is marked with the reason; the
// list is saved only when every row is good.
class StationsTab : public QWidget {
    Q_OBJECT
public:
    // path: the list's file, Stations.csv of the data place unless given.
    explicit StationsTab(QWidget* parent = nullptr, QString path = QString::fromLatin1(StationListFileName));

    const QString& Path() const { return path_; }

    // Reads the file again; its bad lines are named in the status line and left out.
    void Reload();
    // Writes the rows (refused with the reason while a row is bad).
    void Save();
    void AddStation();
    void RemoveSelected();

    // The good rows as stations, in table order.
    std::vector<ListedStation> Stations() const;
    // Why the row is bad, empty for a good one.
    QString RowProblem(int row) const;

signals:
    // The stations were read or saved.
    void StationsChanged();

private:
    void Fill(const std::vector<ListedStation>& stations);
    void CheckRow(int row);
    std::string RowLine(int row) const;

    QString path_;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    bool filling_ = false;
};
