#include "ephemeris/Sky.h"

#include <stdexcept>

// The precise model is built on ERFA; until it is, asking for it is an error
// the caller reports, never a silent fall-back to the series.
Sky ComputePreciseSky(const ModelOptions&, const UtcInstant&, const std::array<Station, 2>&)
{
    throw std::invalid_argument("the precise model is not available in this build");
}
