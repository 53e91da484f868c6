#include "radio/core/DopplerTuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

// Below this the receive dial is "where we left it": rigs round, and a
// read-back a few hertz off is no hand on the knob.
constexpr Hertz KnobToleranceHz = 10;
// The knob is not watched this long after transmitting ends, while the rig
// settles back onto its receive VFO.
constexpr double KnobQuietSeconds = 2;
// The receive frequency is set at most once a second.
constexpr double ReceiveCadenceSeconds = 1;
// Without a schedule a rig's split frequency is set at most this often:
// rigs that swap VFOs to set it interrupt reception.
constexpr double SplitCadenceSeconds = 10;
// A second rig has no such gap.
constexpr double SecondRigCadenceSeconds = 1;
// With a schedule the split frequency is set in the last seconds before a transmit period.
constexpr double SplitLeadSeconds = 2;
// One VFO: the transmit frequency goes on the VFO this long before transmitting.
constexpr double OneVfoLeadSeconds = 1;

Hertz Distance(Hertz a, Hertz b)
{
    return a > b ? a - b : b - a;
}

std::string Megahertz(Hertz hz)
{
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%06lld MHz", static_cast<long long>(hz / 1000000),
                  static_cast<long long>(std::llabs(hz % 1000000)));
    return text;
}

} // namespace

std::string_view SplitName(SplitMode split)
{
    switch (split) {
    case SplitMode::Rig: return "rig";
    case SplitMode::OneVfo: return "one-vfo";
    case SplitMode::None: return "none";
    case SplitMode::SecondRig: return "second-rig";
    }
    return "none";
}

std::string CheckTunerSettings(const TunerSettings& settings)
{
    if (settings.SkedHz <= 0)
        return "the sked frequency must be above 0";
    if (settings.StepHz < 1)
        return "the tuning step must be at least 1 Hz";
    if (settings.Split == SplitMode::OneVfo && !settings.Periods)
        return "one VFO needs a transmit/receive schedule (a period and which half is ours): without one it "
               "cannot know when to put the transmit frequency on the VFO";
    if (settings.Periods && !IsAllowedPeriod(settings.Periods->PeriodSeconds))
        return "the period must be 7.5, 15, 30, 60, 120 or 300 s";
    for (const Conversion* conversion : {&settings.Receive, &settings.Transmit})
        if (conversion->Inverted && conversion->LoHz <= 0)
            return "an inverting transverter needs its local oscillator frequency";
    return {};
}

DopplerTuner::DopplerTuner(TunerSettings settings, RangeRateSource rates)
    : settings_(std::move(settings))
    , rates_(std::move(rates))
    , sked_(settings_.SkedHz)
{
    if (const std::string problem = CheckTunerSettings(settings_); !problem.empty())
        throw std::invalid_argument(problem);
}

DopplerShifts DopplerTuner::ShiftsAt(UtcSecond t) const
{
    const std::array<double, 2> rates = rates_(t);
    return ::ShiftsAt(sked_, rates[0], rates[1]);
}

AirFrequencies DopplerTuner::AirAt(UtcSecond t) const
{
    return MethodFrequencies(settings_.Method, sked_, ShiftsAt(t), settings_.ShiftHz);
}

Hertz DopplerTuner::ReceiveDialAt(UtcSecond t) const
{
    return RoundToStep(DialOf(AirAt(t).Receive, settings_.Receive), settings_.StepHz);
}

Hertz DopplerTuner::TransmitDialAt(UtcSecond t) const
{
    const UtcSecond when =
        settings_.Periods ? PeriodMiddle(*settings_.Periods, ComingTransmitPeriod(*settings_.Periods, t)) : t;
    return RoundToStep(DialOf(AirAt(when).Transmit, settings_.Transmit), settings_.StepHz);
}

TunerFigures DopplerTuner::Figures(UtcSecond t) const
{
    return {sked_, ShiftsAt(t), receiveHeld_, transmitHeld_, Transmitting(t)};
}

bool DopplerTuner::Transmitting(UtcSecond now) const
{
    if (ptt_)
        return *ptt_;
    return settings_.Periods && ScheduledTransmitting(*settings_.Periods, now);
}

void DopplerTuner::PttSeen(std::optional<bool> down, UtcSecond now)
{
    if (!down) {
        if (!pttUnknownSaid_)
            messages_.push_back(settings_.Periods
                                    ? "the rig does not tell its PTT state: transmitting is taken from the schedule"
                                    : "the rig does not tell its PTT state: it is tuned as for receiving all the "
                                      "time (give a schedule to tune the transmit side for transmitting)");
        pttUnknownSaid_ = true;
        ptt_.reset();
        return;
    }
    if (ptt_.value_or(false) && !*down)
        pttUpAt_ = now;
    ptt_ = down;
    if (*down && holding_)
        pttDownWhileHolding_ = true;
}

bool DopplerTuner::KnobWatched(UtcSecond now) const
{
    if (holding_ || Transmitting(now) || now - pttUpAt_ < KnobQuietSeconds)
        return false;
    if (!ptt_ && settings_.Periods) {
        // Without PTT the end of a scheduled transmission counts as PTT going up.
        const Schedule& schedule = *settings_.Periods;
        const std::int64_t period = PeriodIndex(schedule, now);
        if (IsTransmitPeriod(schedule, period - 1) && now - PeriodStart(schedule, period) < KnobQuietSeconds)
            return false;
    }
    return true;
}

void DopplerTuner::ReceiveRead(Hertz dialHz, UtcSecond now)
{
    if (holding_)
        return; // the VFO holds the transmit frequency
    if (!receiveHeld_) {
        receiveHeld_ = dialHz;
        return;
    }
    if (!KnobWatched(now))
        return;
    const Hertz moved = dialHz - *receiveHeld_;
    if (Distance(dialHz, *receiveHeld_) <= std::max(settings_.StepHz, KnobToleranceHz))
        return;
    sked_ += AirChangeOf(moved, settings_.Receive);
    receiveHeld_ = dialHz;
    messages_.push_back("the receive dial was turned by " + std::string(moved > 0 ? "+" : "") + std::to_string(moved)
                        + " Hz: keeping that offset, the sked frequency is now " + Megahertz(sked_));
}

void DopplerTuner::Done(const TuneAction& action, Hertz heldHz, UtcSecond now)
{
    if (action.Target == TuneTarget::Receive) {
        receiveHeld_ = heldHz;
        receiveSetAt_ = now;
    } else {
        transmitHeld_ = heldHz;
        transmitSetAt_ = now;
    }
}

void DopplerTuner::Disconnected()
{
    transmitHeld_.reset();
    transmitPeriod_.reset();
}

std::vector<std::string> DopplerTuner::TakeMessages()
{
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
}

std::vector<TuneAction> DopplerTuner::Update(UtcSecond now)
{
    std::vector<TuneAction> actions;
    const bool frozen = Transmitting(now) && !settings_.ChangeWhileTransmitting;
    if (settings_.Split == SplitMode::OneVfo)
        UpdateOneVfo(now, actions);
    if (!holding_ && !frozen && now - receiveSetAt_ >= ReceiveCadenceSeconds) {
        const Hertz target = ReceiveDialAt(now);
        if (!receiveHeld_ || Distance(target, *receiveHeld_) >= settings_.StepHz)
            actions.push_back({TuneTarget::Receive, target});
    }
    if (settings_.Split == SplitMode::Rig || settings_.Split == SplitMode::SecondRig)
        UpdateTransmit(now, frozen, actions);
    return actions;
}

void DopplerTuner::UpdateTransmit(UtcSecond now, bool frozen, std::vector<TuneAction>& actions)
{
    if (frozen)
        return;
    if (settings_.Periods) {
        // Once per transmit period, in the seconds before it begins (or at
        // once when nothing has been set yet).
        const Schedule& schedule = *settings_.Periods;
        const std::int64_t period = ComingTransmitPeriod(schedule, now);
        const bool due = !transmitHeld_ || now >= PeriodStart(schedule, period) - SplitLeadSeconds;
        if (!due || transmitPeriod_ == period)
            return;
        transmitPeriod_ = period;
        const Hertz target = TransmitDialAt(now);
        if (!transmitHeld_ || Distance(target, *transmitHeld_) >= settings_.StepHz)
            actions.push_back({TuneTarget::Transmit, target});
        return;
    }
    const double cadence = settings_.Split == SplitMode::Rig ? SplitCadenceSeconds : SecondRigCadenceSeconds;
    if (transmitHeld_ && now - transmitSetAt_ < cadence)
        return;
    const Hertz target = TransmitDialAt(now);
    if (!transmitHeld_ || Distance(target, *transmitHeld_) >= settings_.StepHz)
        actions.push_back({TuneTarget::Transmit, target});
}

void DopplerTuner::UpdateOneVfo(UtcSecond now, std::vector<TuneAction>& actions)
{
    const Schedule& schedule = *settings_.Periods;
    const bool pttDown = ptt_.value_or(false);
    if (holding_) {
        // Back to receiving as soon as the transmission is over or the
        // period ends, whichever first; never under a transmission.
        const bool over = pttDownWhileHolding_ && ptt_ && !*ptt_;
        if (!pttDown && (over || now >= holdEnd_)) {
            holding_ = false;
            receiveHeld_.reset();
            receiveSetAt_ = -1e300;
        }
        return;
    }
    if (pttDown) {
        if (!transmittingOnReceiveSaid_)
            messages_.push_back("transmitting while the VFO holds the receive frequency: the transmission is off "
                                "the Doppler-corrected frequency (is the schedule the one in use?)");
        transmittingOnReceiveSaid_ = true;
        return;
    }
    const std::int64_t period = PeriodIndex(schedule, now + OneVfoLeadSeconds);
    if (!IsTransmitPeriod(schedule, period) || PeriodStart(schedule, period) <= now || heldPeriod_ == period)
        return;
    heldPeriod_ = period;
    holding_ = true;
    pttDownWhileHolding_ = false;
    holdEnd_ = PeriodStart(schedule, period + 1);
    actions.push_back({TuneTarget::Transmit, TransmitDialAt(now)});
}
