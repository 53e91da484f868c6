// Feeds arbitrary inputs to the link budget (nine reals from the first 72
// bytes, the rest as the band text). The computation must give finite
// results or raise the floating-point error and nothing else; the settings
// file written for the inputs must have its documented size and read back
// without a problem to the same band line and the same number lines.
#include "common/Errors.h"
#include "common/NumberLine.h"
#include "snr/core/LinkBudget.h"
#include "snr/core/SettingsFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    LinkBudget inputs;
    for (const LinkBudgetInput& input : LinkBudgetInputs) {
        double value = 0;
        const std::size_t n = size < sizeof value ? size : sizeof value;
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        // The entries give finite reals only; the largest ones are left out,
        // since their 15-digit number lines round past the largest double.
        if (!std::isfinite(value) || std::fabs(value) > 1e300)
            return 0;
        inputs.*input.Field = value;
    }
    inputs.BandName.assign(reinterpret_cast<const char*>(data), size);

    try {
        const LinkBudgetResults r = ComputeLinkBudgetValues(inputs);
        for (double value : {r.TransmitPowerDbw, r.TotalNoiseFigure, r.ReceiverTemperature, r.SystemTemperature,
                             r.NoisePower, r.Eirp, r.ReceivedSignal, r.SignalToNoise})
            Check(std::isfinite(value));
    } catch (const FloatingPointError&) {
    }

    const std::string bytes = SettingsFileBytes(inputs);
    const std::string bandLine = SettingsBandLine(inputs.BandName);
    Check(bytes.size() == bandLine.size() + 2 + 9 * 25);
    LinkBudget back;
    Check(ReadSettings(bytes, back).empty());
    Check(back.BandName == bandLine);
    for (const LinkBudgetInput& input : LinkBudgetInputs)
        Check(FormatNumberLine(back.*input.Field) == FormatNumberLine(inputs.*input.Field));
    return 0;
}
