#pragma once

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <vector>

#include "ephemeris/Sky.h"
#include "skeds/core/Skeds.h"
#include "skeds/core/StationList.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The best windows with every listed station over a span: found on "Find",
// listed in a table sortable by any column and filtered by call and rating,
// exported as a calendar (ICS) or saved as CSV in the command line's form.
// Choosing a row announces that station and window (the Planner's chart
// shows it).
class SkedsTab : public QWidget {
    Q_OBJECT
public:
    explicit SkedsTab(QWidget* parent = nullptr);

    // What the search works from; the own station defaults to station 1 of
    // the application context, the model to its model.
    void SetStations(std::vector<ListedStation> stations);
    void SetOwn(const Station& own, double minElevation);
    void SetModel(EphemerisModel model);
    void SetSpan(long long startSecond, int days);

    // Runs the search (and every filter) now.
    void Find();
    // The windows the table shows, in table order, and writing them.
    std::vector<SkedWindow> ShownWindows() const;
    void ExportCalendar(const QString& path) const;
    void SaveList(const QString& path) const;

signals:
    void WindowChosen(const ListedStation& station, long long startSecond, long long endSecond);

private:
    void FillTable();
    void ExportCalendarClick();
    void SaveListClick();
    void RowChosen();

    std::vector<ListedStation> stations_;
    std::vector<SkedWindow> windows_; ///< as found, before the filters
    SkedRequest request_;
    QLineEdit* from_ = nullptr;
    QSpinBox* days_ = nullptr;
    QLineEdit* callFilter_ = nullptr;
    QSpinBox* minRating_ = nullptr;
    QCheckBox* bestPerDay_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
};

Q_DECLARE_METATYPE(ListedStation)
