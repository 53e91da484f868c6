#pragma once

class QWidget;
class SkedsTab;
class StationsTab;

// The tabs of skeds with many stations: "Stations" (the station list) and
// "Skeds" (the rated windows with every listed station). The skeds follow
// the list as it is read and saved.
struct SkedsTabs {
    StationsTab* Stations = nullptr;
    SkedsTab* Skeds = nullptr;
};

// Makes both tabs as children of parent, the skeds following the list.
SkedsTabs CreateSkedsTabs(QWidget* parent);
