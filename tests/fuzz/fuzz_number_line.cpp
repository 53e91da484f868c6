// Feeds arbitrary file contents to the number-line reader the way the two
// data files are read: one text line, then numbers until the end. A bad token
// must raise the in/out error and nothing else; every value read must be
// finite and survive being written and read again.
#include "common/Errors.h"
#include "common/NumberLine.h"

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
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    NumberLineReader reader(bytes);
    const std::string band = reader.ReadTextLine();
    Check(band.size() <= size);
    Check(band.find('\r') == std::string::npos);

    // Each read takes at least one byte or reports the end, so this many
    // reads reach the end of any input.
    for (std::size_t i = 0; i <= size; ++i) {
        double value = 0;
        try {
            value = reader.ReadNumber();
        } catch (const InOutError&) {
            continue;
        }
        Check(std::isfinite(value));
        const std::string line = FormatNumberLine(value);
        Check(line.size() == 23);
        NumberLineReader again(line + "\r\n");
        const double back = again.ReadNumber();
        // Reading the written line is the value to 15 digits: writing that
        // once more must give the very same line. The 15-digit rounding is
        // within 5E-15 of the value, the read back within half a unit of
        // the last place more.
        Check(FormatNumberLine(back) == line);
        Check(std::fabs(back - value) <= 5.2e-15 * std::fabs(value) + 5e-324);
    }
    return 0;
}
