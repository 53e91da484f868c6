/*
 * Turns the station figures into the signal-to-noise ratio of the echo by a fixed chain of steps,
 * fed by the inputs and by results stored earlier in the chain. Every result passes one of two
 * local guards, which throw instead of letting a NaN or an infinity into the struct, so a caller
 * never receives half a budget. The default inputs and the lookup of a band by its exact name
 * stand beside the chain.
 */
#include "snr/core/LinkBudget.h"

#include <cmath>

#include "common/Errors.h"

namespace {

// The logarithm only exists for positive arguments; the two ways to miss it
// are reported as the floating-point unit would report them.
double DecibelsOfPositive(double ratio)
{
    // A NaN fails every comparison, so it needs its own test here, or it would pass all three
    // checks.
    if (std::isnan(ratio) || ratio < 0.0)
        throw FloatingPointError::InvalidOperation();
    if (ratio == 0.0)
        throw FloatingPointError::DivisionByZero();
    if (std::isinf(ratio))
        throw FloatingPointError::Overflow();
    return RatioToDecibels(ratio);
}

double Finite(double value)
{
    if (std::isnan(value))
        throw FloatingPointError::InvalidOperation();
    if (std::isinf(value))
        throw FloatingPointError::Overflow();
    return value;
}

} // namespace

double RatioToDecibels(double ratio)
{
    return 10.0 * std::log10(ratio);
}

double DecibelsToRatio(double decibels)
{
    return std::pow(10.0, decibels / 10.0);
}

LinkBudgetResults ComputeLinkBudgetValues(const LinkBudget& in)
{
    LinkBudgetResults r{};
    r.TransmitPowerDbw = DecibelsOfPositive(in.TransmitPower);
    r.TotalNoiseFigure = Finite(in.NoiseFigure + in.ReceiveCableLoss);
    // With the default budget 1.5 + 0.2 = 1.7 dB is a ratio of 1.479, so 290 * 0.479 gives 138.9
    // K.
    r.ReceiverTemperature = Finite(NoiseReferenceTemperature * (DecibelsToRatio(r.TotalNoiseFigure) - 1.0));
    r.SystemTemperature = Finite(r.ReceiverTemperature + in.AntennaTemperature);
    r.NoisePower = DecibelsOfPositive(BoltzmannConstant * in.Bandwidth * r.SystemTemperature);
    r.Eirp = Finite(r.TransmitPowerDbw - in.TransmitCableLoss + in.TransmitGain);
    r.ReceivedSignal = Finite(r.Eirp - in.PathLoss + in.ReceiveGain);
    // With the default budget: -179.05 - (-180.69) = 1.64 dB.
    r.SignalToNoise = Finite(r.ReceivedSignal - r.NoisePower);
    return r;
}

LinkBudget DefaultLinkBudget()
{
    LinkBudget budget;
    budget.BandName = "144 MHz";
    budget.PathLoss = 251.5;
    budget.Bandwidth = 200.0;
    budget.NoiseFigure = 1.5;
    budget.ReceiveGain = 22.1;
    budget.ReceiveCableLoss = 0.2;
    budget.AntennaTemperature = 170.0;
    budget.TransmitPower = 750.0;
    budget.TransmitGain = 22.1;
    budget.TransmitCableLoss = 0.5;
    return budget;
}

const BandEntry* FindBand(std::string_view name)
{
    for (const BandEntry& band : BandTable) {
        if (name == band.Name)
            return &band;
    }
    return nullptr;
}
