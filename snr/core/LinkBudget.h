#pragma once

#include <array>
#include <string>
#include <string_view>

// The inputs of an Earth-Moon-Earth link budget. The S/N window owns the one
// instance of the program; all fields start at zero and the band name empty
// until the window loads its settings.
struct LinkBudget {
    std::string BandName;            ///< text of the chosen band; not used by the computation
    double PathLoss = 0.0;           ///< Earth-Moon-Earth path loss at perigee, dB
    double Bandwidth = 0.0;          ///< receiver IF bandwidth, Hz
    double NoiseFigure = 0.0;        ///< pre-amplifier noise figure, dB
    double ReceiveGain = 0.0;        ///< receive antenna gain, dBi
    double ReceiveCableLoss = 0.0;   ///< receive cable loss, dB
    double AntennaTemperature = 0.0; ///< antenna noise temperature, K
    double TransmitPower = 0.0;      ///< transmitter output power, W
    double TransmitGain = 0.0;       ///< transmit antenna gain, dBi
    double TransmitCableLoss = 0.0;  ///< transmit cable loss, dB
};

// The inputs a first run starts with: the 144 MHz band and a typical station.
LinkBudget DefaultLinkBudget();

// The nine numeric inputs in the order of the settings file, with the caption
// a user knows each by and its unit.
struct LinkBudgetInput {
    const char* Caption;
    const char* Unit;
    double LinkBudget::*Field;
};

inline constexpr std::array<LinkBudgetInput, 9> LinkBudgetInputs{{
    {"Path Loss (Perigee)", "dB", &LinkBudget::PathLoss},
    {"Receiver IF Bandwidth", "Hz", &LinkBudget::Bandwidth},
    {"Pre-Amplifier Noise Figure", "dB", &LinkBudget::NoiseFigure},
    {"Receive Antenna Gain", "dBi", &LinkBudget::ReceiveGain},
    {"Receive Cable Loss", "dB", &LinkBudget::ReceiveCableLoss},
    {"Antenna Noise Temperature", "K", &LinkBudget::AntennaTemperature},
    {"Transmit Output Power", "W", &LinkBudget::TransmitPower},
    {"Transmit Antenna Gain", "dBi", &LinkBudget::TransmitGain},
    {"Transmit Cable Loss", "dB", &LinkBudget::TransmitCableLoss},
}};

// An amateur band the window offers, and its Earth-Moon-Earth path loss at
// perigee, dB. Numbers, not texts: each locale shows them its own way.
struct BandEntry {
    const char* Name;
    double PathLoss;
};

inline constexpr BandEntry BandTable[] = {
    {"144 MHz", 251.5},
    {"432 MHz", 261.0},
    {"1296 MHz", 270.5},
    {"2304 MHz", 276.0},
};

// The band of that exact name, or nullptr for a text that names none.
const BandEntry* FindBand(std::string_view name);

// Boltzmann's constant to three digits, J/K. The shown noise power is
// calibrated against this value, not the exact SI one.
inline constexpr double BoltzmannConstant = 1.38e-23;

// Reference temperature of a noise figure, K.
inline constexpr double NoiseReferenceTemperature = 290.0;

// Every step of the computation. Only the four shown values reach the
// window; the others are kept for checking.
struct LinkBudgetResults {
    double TransmitPowerDbw;    ///< transmit power, dBW (shown)
    double TotalNoiseFigure;    ///< noise figure plus receive cable loss, dB
    double ReceiverTemperature; ///< noise temperature of the receiver, K
    double SystemTemperature;   ///< receiver plus antenna temperature, K (shown)
    double NoisePower;          ///< k*B*T, dBW (shown)
    double Eirp;                ///< effective radiated power, dBW
    double ReceivedSignal;      ///< echo power at the receiver, dBW
    double SignalToNoise;       ///< echo signal to noise, dB (shown)
};

// The link budget of inputs. The receive cable loss counts only as noise
// figure in front of the pre-amplifier, and the antenna temperature is added
// unattenuated.
//
// A step without a value raises FloatingPointError before anything is
// returned: a transmit power or noise product k*B*T of zero is a division by
// zero, one below zero an invalid operation, and a receiver temperature (or
// any later value) beyond the range of a double an overflow. The inputs are
// taken as finite reals.
LinkBudgetResults ComputeLinkBudgetValues(const LinkBudget& inputs);

// A ratio in decibels and back.
double RatioToDecibels(double ratio);
double DecibelsToRatio(double decibels);
