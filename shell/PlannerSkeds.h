#pragma once

class PlannerWindow;

// Adds the Stations and Skeds tabs to planner. The skeds are its station 1's,
// with its minimum elevation and the model it shows; a chosen sked is shown
// on its chart, that station as station 2 from the window's day.
void AddSkedsTabs(PlannerWindow& planner);
