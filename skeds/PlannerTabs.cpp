#include "skeds/PlannerTabs.h"

#include "skeds/SkedsTab.h"
#include "skeds/StationsTab.h"

SkedsTabs CreateSkedsTabs(QWidget* parent)
{
    SkedsTabs tabs;
    tabs.Stations = new StationsTab(parent);
    tabs.Stations->setObjectName(QStringLiteral("stationsTab"));
    tabs.Skeds = new SkedsTab(parent);
    tabs.Skeds->setObjectName(QStringLiteral("skedsTab"));

    tabs.Skeds->SetStations(tabs.Stations->Stations());
    StationsTab* stations = tabs.Stations;
    SkedsTab* skeds = tabs.Skeds;
    QObject::connect(stations, &StationsTab::StationsChanged, skeds,
                     [stations, skeds] { skeds->SetStations(stations->Stations()); });
    return tabs;
}
