#pragma once

#include "cli/Options.h"
#include "cli/SharedOptions.h"
#include "conditions/core/PathConditions.h"

#include <span>

// What the conditions and azel-dat commands share: the beams and receivers
// of the two stations, and the run of the core on the request.

// --hpbw DEG, --hpbw1, --hpbw2, --tr K, --tr1, --tr2
std::span<const OptionDefinition> BeamOptionDefinitions();

// The setup from the options: the frequency (default 144 MHz), beamwidths
// (default 10 degrees, within (0, 90]) and receiver temperatures (default
// 50 K, not negative); --hpbw1 and --hpbw2 override --hpbw, likewise --tr.
// UsageError naming the option otherwise.
ConditionsSetup ReadConditionsSetup(const OptionValues& values, const SkyRequest& request);

// The conditions at instant for the request (the stations get its height).
// The sky map that cannot be read and a refusal of the model are WorkErrors.
PathConditions ComputeRequestedConditions(ConditionsCalculator& calculator, const SkyRequest& request,
                                          const UtcInstant& instant, std::array<Station, 2> stations,
                                          const ConditionsSetup& setup);

// The calculator over the program's sky map; WorkError when it cannot be read.
ConditionsCalculator MakeConditionsCalculator();
