// Feeds arbitrary texts to the date and time-of-day readers. A text of
// another form must raise the conversion error and nothing else; an accepted
// date is a whole day number of the years 0 to 9999 whose text reads back to
// the same day, an accepted time a fraction of a day in [0, 1) whose text
// reads back to the same second.
#include "common/Calendar.h"
#include "common/Errors.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    try {
        const double day = ParseDate(text);
        Check(std::isfinite(day) && day == std::floor(day));
        const CivilDate civil = CivilFromDayNumber(day);
        Check(IsValidCivilDate(civil.Year, civil.Month, civil.Day));
        Check(civil.Year >= 0 && civil.Year <= 9999);
        const std::string shown = FormatDate(day);
        Check(shown.size() == 10);
        Check(ParseDate(shown) == day);
    } catch (const ConversionError&) {
    }

    try {
        const double fraction = ParseTimeOfDay(text);
        Check(std::isfinite(fraction) && fraction >= 0 && fraction < 1);
        const std::string shown = FormatTimeOfDay(fraction);
        Check(shown.size() == 8);
        Check(ParseTimeOfDay(shown) == fraction);
    } catch (const ConversionError&) {
    }
    return 0;
}
