/*
 * Puts the plan page and two new tabs into host and keeps the Skeds tab's station list in step
 * with the Stations tab.
 */
#include "skeds/PlannerTabs.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "skeds/SkedsTab.h"
#include "skeds/StationsTab.h"

PlannerSkedsTabs AddSkedsTabs(QWidget* host, QWidget* planPage)
{
    PlannerSkedsTabs tabs;
    tabs.Tabs = new QTabWidget(host);
    tabs.Tabs->setObjectName(QStringLiteral("plannerTabs"));
    tabs.Stations = new StationsTab(tabs.Tabs);
    tabs.Stations->setObjectName(QStringLiteral("stationsTab"));
    tabs.Skeds = new SkedsTab(tabs.Tabs);
    tabs.Skeds->setObjectName(QStringLiteral("skedsTab"));
    tabs.Tabs->addTab(planPage, QObject::tr("Plan"));
    tabs.Tabs->addTab(tabs.Stations, QObject::tr("Stations"));
    tabs.Tabs->addTab(tabs.Skeds, QObject::tr("Skeds"));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs.Tabs);

    // The first list is handed over directly, since a change signalled before the connection below
    // would not reach the Skeds tab.
    tabs.Skeds->SetStations(tabs.Stations->Stations());
    StationsTab* stations = tabs.Stations;
    SkedsTab* skeds = tabs.Skeds;
    // With skeds as the context object, the connection ends when either tab is destroyed, so the
    // captured pointers are not used afterwards.
    QObject::connect(stations, &StationsTab::StationsChanged, skeds,
                     [stations, skeds] { skeds->SetStations(stations->Stations()); });
    return tabs;
}
