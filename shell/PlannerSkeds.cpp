/*
 * Puts the Stations and Skeds tabs into the planner window and wires the skeds tab both ways:
 * showing it hands it the planner's station and model, and choosing a window there sets the
 * planner's second station and start.
 */
#include "shell/PlannerSkeds.h"

#include "planner/PlannerWindow.h"
#include "skeds/PlannerTabs.h"
#include "skeds/SkedsTab.h"
#include "skeds/StationsTab.h"

void AddSkedsTabs(PlannerWindow& planner)
{
    const SkedsTabs tabs = CreateSkedsTabs(&planner);
    planner.AddPage(tabs.Stations, PlannerWindow::tr("Stations"));
    planner.AddPage(tabs.Skeds, PlannerWindow::tr("Skeds"));
    // The tab is also the connection's context, so Qt drops the connection when the tab is
    // destroyed.
    SkedsTab* skeds = tabs.Skeds;
    // Read when the tab is shown: the Planner's stations and model change meanwhile.
    QObject::connect(&planner, &PlannerWindow::PageShown, skeds, [&planner, skeds](const QWidget* page) {
        if (page == skeds) {
            skeds->SetOwn(planner.OwnStation(), planner.OwnMinElevation());
            skeds->SetModel(planner.ModelShown());
        }
    });
    QObject::connect(skeds, &SkedsTab::WindowChosen, &planner,
                     [&planner](const ListedStation& station, long long startSecond, long long) {
                         planner.ShowStation2From(Station{station.Latitude, station.LongitudeWest, 0},
                                                  station.MinElevation, startSecond);
                     });
}
