#pragma once

#include "platform/AppContext.h"

// The program's windows, created once in this order: the frame Form1, the
// S/N window Form3 (hidden), the empty child Form4, the print-table window
// Form7 and last the AZ/EL window Form2, which ends up the frame's active
// child in front. Each is reached through its global reference afterwards
// and is handed context, which must outlive it. Needs a QApplication. First
// removes what interrupted saves of the data files left in the working
// directory.
void CreateWindows(AppContext& context);

// Registers in context the windows of their own that the AZ/EL window's
// context menu opens, in menu order: rotator tracking, the Planner.
void RegisterWindows(AppContext& context);

// Removes the temporary copies ("EMEData.Dat.XXXXXX", "SNData.Dat.XXXXXX")
// that a save killed before its rename leaves in the working directory.
void RemoveStaleDataFileCopies();

// Destroys every window CreateWindows made and clears the references.
void DestroyWindows();
