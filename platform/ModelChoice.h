#pragma once

#include <QString>
#include <optional>

#include "ephemeris/Sky.h"

// Which model a window other than the AZ/EL window shows when it opens. The
// AZ/EL window's model is the program's one choice; a window may change it for
// itself, and that change is kept in the user's settings together with the
// AZ/EL model it was made against. Once the user chooses in the AZ/EL window
// again, every window follows that choice.

// The model for the window whose settings are in group ("Planner",
// "Tracking"), given the AZ/EL window's model now.
EphemerisModel OpeningModel(const QString& group, EphemerisModel azelModel);

// Keeps what the window shows and the AZ/EL window's model at the time.
void RememberModel(const QString& group, EphemerisModel shown, EphemerisModel azelModel);

// The AZ/EL window's model was chosen: the windows' own choices give way.
void ForgetOwnModels();

// The stored word of a model ("series", "precise": the command line's model
// names), and back (anything else is nothing).
QString ModelWord(EphemerisModel model);
std::optional<EphemerisModel> ModelOfWord(const QString& word);
