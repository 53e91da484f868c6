#pragma once

class QTabWidget;
class QWidget;
class SkedsTab;
class StationsTab;

// The Planner's tabs: its own page first ("Plan"), then "Stations" (the
// station list) and "Skeds" (the rated windows with every listed station).
// The skeds follow the list as it is read and saved.
struct PlannerSkedsTabs {
    QTabWidget* Tabs = nullptr;
    StationsTab* Stations = nullptr;
    SkedsTab* Skeds = nullptr;
};

// Lays out host as the tabs with planPage as the first.
PlannerSkedsTabs AddSkedsTabs(QWidget* host, QWidget* planPage);
