// Feeds arbitrary texts to the entries' text-to-real conversion under both
// separators. A text of another form must raise the conversion error and
// nothing else; every accepted value must be finite, and showing it in the
// general form and the display patterns must not fail and must read back.
#include "common/DisplayPattern.h"
#include "common/Errors.h"
#include "common/NumberLine.h"
#include "common/RealText.h"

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
    for (char separator : {',', '.'}) {
        double value = 0;
        try {
            value = ParseReal(text, separator);
        } catch (const ConversionError&) {
            continue;
        }
        Check(std::isfinite(value));

        const std::string shown = FormatGeneral(value, separator);
        const double back = ParseReal(shown, separator);
        Check(FormatNumberLine(back) == FormatNumberLine(value));

        for (const char* pattern : {"##0.00", "00.000", "######", "###0.0000", "##0.000", "##0.0", "#####",
                                    "###0.00"}) {
            const std::string patterned = FormatPattern(pattern, value, separator);
            // Every shown text (an empty one aside) is itself an entry text.
            if (!patterned.empty()) {
                const double again = ParseReal(patterned, separator);
                Check(std::isfinite(again));
            }
        }
    }
    return 0;
}
