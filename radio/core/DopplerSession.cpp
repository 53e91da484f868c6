/*
 * Runs the loop between a tuner, which decides on frequencies, and one or two rig links, which
 * carry them out. Run opens the main link and retries with back-off; Serve then feeds dial and PTT
 * readings to the tuner and hands the actions from its Update to Carry, which reports back what
 * the rig holds. While serving, replies come through Ask, where an empty result means a lost
 * connection and a refusal is an ordinary reply. A lost main link travels up as false to Run,
 * while trouble on the transmit link stays inside SetOnTransmitRig. Finish comes last, after the
 * loop.
 */
#include "radio/core/DopplerSession.h"

#include "hamlib/core/Backoff.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace {

// Polling and retry deadlines use steady time, so a change of the wall clock cannot stall or bunch
// them; the tuner is given Utc() instead.
double SteadyNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One daemon: its link, whether it wants the VFO argument, its back-off.
struct Daemon {
    RigLink* Link = nullptr;
    bool VfoMode = false;
    ReconnectBackoff Backoff;
    double NextAttempt = 0; ///< steady s; for the transmit daemon, which is connected when needed
    std::string Said;       ///< the last connection message, said once
};

// Keeps references to the tuner, settings, stop signal and observer, so they must outlive it.
class Session {
public:
    Session(DopplerTuner& tuner, RigLink& rig, RigLink* transmitRig, const DopplerSessionSettings& settings,
            const StopSignal& stop, const DopplerObserver& observer)
        : tuner_(tuner)
        , settings_(settings)
        , stop_(stop)
        , observer_(observer)
        , rig_{&rig, false, {settings.FirstBackoffSeconds, settings.MaxBackoffSeconds}, 0, {}}
        , transmit_{transmitRig, false, {settings.FirstBackoffSeconds, settings.MaxBackoffSeconds}, 0, {}}
    {
    }

    void Run()
    {
        while (!stop_.Requested()) {
            std::string error;
            if (!rig_.Link->Open(error)) {
                // A stop during the attempt ends the session without reporting a failed
                // connection.
                if (stop_.Requested())
                    break;
                Connection(rig_, false, "cannot connect to " + rig_.Link->Name() + ": " + error + "; trying again");
                WaitBackoff(rig_);
                continue;
            }
            // On a stop the main link is left open, because Finish may still need it to move the
            // VFO.
            if (Serve(error))
                break;
            // The tuner forgets the transmit frequency and its period, so they are set anew after
            // the reconnect. It keeps the receive dial, so a knob turned in the meantime can still
            // be noticed.
            tuner_.Disconnected();
            rig_.Link->Close();
            if (stop_.Requested())
                break;
            Connection(rig_, false, "connection to " + rig_.Link->Name() + " lost: " + error + "; reconnecting");
            WaitBackoff(rig_);
        }
        Finish();
    }

private:
    UtcSecond Utc() const { return settings_.Utc(); }

    void Connection(Daemon& daemon, bool connected, const std::string& message)
    {
        // Repeated attempts failing with the same text are said once; a different message in
        // between, such as a successful connection, lets it be said again.
        if (message == daemon.Said)
            return;
        daemon.Said = message;
        if (observer_.Connection)
            observer_.Connection(connected, message);
    }

    void Say(const std::string& message)
    {
        if (observer_.Message)
            observer_.Message(message);
    }

    void WaitBackoff(Daemon& daemon)
    {
        // Wait gives false when a stop cuts it short; a wait that ran its full length is the one
        // reported to the back-off.
        if (stop_.Wait(daemon.Backoff.Next()))
            daemon.Backoff.Waited();
    }

    // A command the daemon refused: said once per command, then left alone.
    void Refused(const RigCommand& command, int code)
    {
        // A PTT that cannot be read is the tuner's to tell, with what follows from it.
        if (command.Kind == RigCommandKind::GetPtt || !refused_.insert(command.Kind).second)
            return;
        std::string what = "the rig refused \"" + RigCommandText(command) + "\": " + RigStatusMeaning(code);
        if (command.Kind == RigCommandKind::SetSplit)
            what += "; going on without setting the transmit frequency (try --split one-vfo)";
        Say(what);
    }

    // One exchange; nothing when the connection is gone (error says why).
    // A garbled reply counts as a lost connection: the stream is out of step.
    std::optional<RigReply> Ask(Daemon& daemon, RigCommandKind kind, std::string& error, Hertz frequency = 0)
    {
        const RigCommand command{kind, frequency, daemon.VfoMode};
        std::optional<RigReply> reply = daemon.Link->Exchange(command, error, true);
        if (reply && reply->Kind == RigReplyKind::Garbage) {
            error = "unexpected reply to \"" + RigCommandText(command) + "\": \"" + reply->Text + "\"";
            // Closing here makes the next use of this daemon start from a fresh connection, with
            // no leftover text to mistake for an answer.
            daemon.Link->Close();
            return std::nullopt;
        }
        // The refusal is still returned, so the caller decides how to go on without the command.
        if (reply && reply->Kind == RigReplyKind::Status && reply->Code != 0)
            Refused(command, reply->Code);
        return reply;
    }

    static bool IsValue(const std::optional<RigReply>& reply)
    {
        return reply && (reply->Kind == RigReplyKind::Value || reply->Kind == RigReplyKind::Split);
    }

    // What a fresh connection needs first: the VFO mode, then the receive dial.
    bool Greet(Daemon& daemon, std::string& error)
    {
        // The question itself carries the VFO flag, so an answer from an earlier connection must
        // be cleared first. A refusal leaves the flag false.
        daemon.VfoMode = false;
        std::optional<RigReply> mode = Ask(daemon, RigCommandKind::CheckVfo, error);
        if (!mode)
            return false;
        daemon.VfoMode = mode->Kind == RigReplyKind::Value && mode->Value == 1;
        return true;
    }

    // True when the session ends (stopped); false when the connection is lost.
    bool Serve(std::string& error)
    {
        if (!Greet(rig_, error))
            return false;
        std::optional<RigReply> dial = Ask(rig_, RigCommandKind::GetFrequency, error);
        if (!dial)
            return false;
        // On the first connection the tuner adopts this reading as the held frequency; later
        // readings are compared with it to detect a turned knob.
        if (IsValue(dial))
            tuner_.ReceiveRead(dial->Value, Utc());
        if (tuner_.Settings().Split == SplitMode::Rig && !SplitOn(error))
            return false;
        Connection(rig_, true, "connected to " + rig_.Link->Name());
        // The back-off starts over after the opening exchanges, not at Open, so a daemon that
        // accepts connections and then drops them keeps being retried more slowly.
        rig_.Backoff.Reset();
        double nextPtt = SteadyNow();
        double nextTick = nextPtt;
        for (;;) {
            if (stop_.Requested())
                return true;
            const double now = SteadyNow();
            if (pttReadable_ && now >= nextPtt) {
                // Keeps the rhythm but drops missed polls. With 0.25 s and a poll due at 10.00,
                // running at 10.05 sets the next for 10.25, while running at 11.00 sets it for
                // 11.00, one prompt poll instead of a burst.
                nextPtt = std::max(nextPtt + settings_.PttPollSeconds, now);
                if (!ReadPtt(error))
                    return false;
            }
            const bool tick = now >= nextTick;
            if (tick) {
                nextTick = std::max(nextTick + settings_.TickSeconds, now);
                std::optional<RigReply> read = Ask(rig_, RigCommandKind::GetFrequency, error);
                if (!read)
                    return false;
                if (IsValue(read))
                    tuner_.ReceiveRead(read->Value, Utc());
            }
            // Runs on each pass, not just on ticks, and after the readings, so a PTT change is
            // acted on in the pass that saw it.
            if (!Carry(tuner_.Update(Utc()), error))
                return false;
            // Collects what the readings and the update left in the tuner. If Carry fails first,
            // the messages stay there for a later pass or for Finish.
            TellMessages();
            if (tick && observer_.Tick)
                observer_.Tick(tuner_.Figures(Utc()));
            // Once the PTT is given up nextPtt no longer advances; including it would put the wake
            // time in the past and make the loop spin.
            const double wake = pttReadable_ ? std::min(nextPtt, nextTick) : nextTick;
            if (!stop_.Wait(std::max(0.0, wake - SteadyNow())))
                return true;
        }
    }

    // A reply without a value is no lost connection: it ends PTT polling for the rest of the
    // session, reconnects included.
    bool ReadPtt(std::string& error)
    {
        std::optional<RigReply> ptt = Ask(rig_, RigCommandKind::GetPtt, error);
        if (!ptt)
            return false;
        if (ptt->Kind == RigReplyKind::Value) {
            tuner_.PttSeen(ptt->Value != 0, Utc());
        } else {
            // Without PTT the schedule, if any, tells when we transmit.
            pttReadable_ = false;
            tuner_.PttSeen(std::nullopt, Utc());
        }
        return true;
    }

    // "S 1 VFOB": an "I" sent while split is off is lost.
    bool SplitOn(std::string& error)
    {
        // A refusal is remembered across reconnects and still returns true, so callers must look
        // at splitRefused_ to know whether split can be used.
        if (splitRefused_)
            return true;
        std::optional<RigReply> reply = Ask(rig_, RigCommandKind::SetSplit, error);
        if (!reply)
            return false;
        splitRefused_ = reply->Kind == RigReplyKind::Status && reply->Code != 0;
        return true;
    }

    bool Carry(const std::vector<TuneAction>& actions, std::string& error)
    {
        for (const TuneAction& action : actions) {
            std::optional<Hertz> held;
            if (!Set(action, held, error))
                return false;
            // Without Done the tuner keeps its previous held frequency, so a refused setting is
            // never recorded as made.
            if (!held)
                continue;
            const UtcSecond utc = Utc();
            tuner_.Done(action, *held, utc);
            if (observer_.Tuned)
                observer_.Tuned(action, *held, tuner_.Figures(utc));
        }
        return true;
    }

    // Sets one frequency and reads it back; `held` stays empty when the rig
    // refused. False when the main connection is lost.
    bool Set(const TuneAction& action, std::optional<Hertz>& held, std::string& error)
    {
        const SplitMode split = tuner_.Settings().Split;
        // Returns true whatever happened on the second rig, since false would make Serve drop the
        // main connection.
        if (action.Target == TuneTarget::Transmit && split == SplitMode::SecondRig)
            return SetOnTransmitRig(action, held), true;
        if (action.Target == TuneTarget::Transmit && split == SplitMode::Rig) {
            if (splitRefused_)
                return true;
            if (!SplitOn(error))
                return false;
            // Tested again because the SplitOn just above may have met the first refusal.
            if (splitRefused_)
                return true;
            return SetAndRead(rig_, RigCommandKind::SetSplitFrequency, action.DialHz, held, error);
        }
        // The receive frequency, or the transmit one on the single VFO.
        return SetAndRead(rig_, RigCommandKind::SetFrequency, action.DialHz, held, error);
    }

    bool SetAndRead(Daemon& daemon, RigCommandKind kind, Hertz dial, std::optional<Hertz>& held, std::string& error)
    {
        std::optional<RigReply> reply = Ask(daemon, kind, error, dial);
        if (!reply)
            return false;
        if (reply->Kind != RigReplyKind::Status || reply->Code != 0)
            return true;
        // The requested dial stands in when the rig cannot read back, or reports split as off.
        // Otherwise the reading replaces it: asked for 144100003, a rig that answers 144100000 is
        // held at 144100000, and the tuner measures later changes from there.
        held = dial;
        if (kind == RigCommandKind::SetSplitFrequency) {
            // The split frequency reads back only while split is on.
            std::optional<RigReply> split = Ask(daemon, RigCommandKind::GetSplit, error);
            if (!split)
                return false;
            if (split->Kind != RigReplyKind::Split || split->Value != 1)
                return true;
        }
        const RigCommandKind read =
            kind == RigCommandKind::SetSplitFrequency ? RigCommandKind::GetSplitFrequency : RigCommandKind::GetFrequency;
        std::optional<RigReply> back = Ask(daemon, read, error);
        if (!back)
            return false;
        if (IsValue(back))
            held = back->Value;
        return true;
    }

    // The second rig: connected when needed, its failures never stop the receive side.
    void SetOnTransmitRig(const TuneAction& action, std::optional<Hertz>& held)
    {
        if (!transmit_.Link)
            return;
        std::string error;
        if (!transmit_.Link->IsOpen()) {
            // Returns at once instead of sleeping, so that the receive side keeps its pace while
            // the second rig is away.
            if (SteadyNow() < transmit_.NextAttempt)
                return;
            if (!transmit_.Link->Open(error) || !Greet(transmit_, error)) {
                transmit_.Link->Close();
                Connection(transmit_, false,
                           "cannot connect to the transmit rig " + transmit_.Link->Name() + ": " + error
                               + "; trying again");
                // The deadline takes the place of a real wait, so the back-off is told straight
                // away that the wait is done.
                transmit_.NextAttempt = SteadyNow() + transmit_.Backoff.Next();
                transmit_.Backoff.Waited();
                return;
            }
            Connection(transmit_, true, "connected to the transmit rig " + transmit_.Link->Name());
            transmit_.Backoff.Reset();
        }
        if (!SetAndRead(transmit_, RigCommandKind::SetFrequency, action.DialHz, held, error)) {
            transmit_.Link->Close();
            Connection(transmit_, false, "connection to the transmit rig " + transmit_.Link->Name() + " lost: " + error);
            // The setting may have succeeded before the read-back failed; clearing the value keeps
            // Carry from reporting a frequency on a lost rig.
            held.reset();
        }
    }

    void TellMessages()
    {
        for (const std::string& message : tuner_.TakeMessages())
            Say(message);
    }

    // On a stop: the single VFO back on the receive frequency.
    void Finish()
    {
        TellMessages();
        // Must come before the links are closed. The receive dial is worked out for the present
        // moment, as the Doppler has moved on since the VFO was last receiving.
        if (rig_.Link->IsOpen() && tuner_.HoldingTransmit()) {
            std::string error;
            const RigCommand restore{RigCommandKind::SetFrequency, tuner_.ReceiveDialAt(Utc()), rig_.VfoMode};
            if (rig_.Link->Exchange(restore, error, false))
                Say("the VFO is back on the receive frequency");
            else
                Say("while stopping, " + rig_.Link->Name() + ": " + error);
        }
        if (transmit_.Link)
            transmit_.Link->Close();
        rig_.Link->Close();
        Connection(rig_, false, "disconnected from " + rig_.Link->Name());
    }

    DopplerTuner& tuner_;
    const DopplerSessionSettings& settings_;
    const StopSignal& stop_;
    const DopplerObserver& observer_;
    Daemon rig_;
    Daemon transmit_;
    bool pttReadable_ = true;
    bool splitRefused_ = false;
    // One set serves both daemons, so a kind of command refused by one is not announced again for
    // the other.
    std::set<RigCommandKind> refused_;
};

} // namespace

// Blocks until a stop is requested, so it belongs on a worker thread where a user interface must
// stay responsive. `settings.Utc` must be set, as it is called unchecked; `transmitRig` may be
// null. The links stay the caller's but are closed on return.
void RunDopplerSession(DopplerTuner& tuner, RigLink& rig, RigLink* transmitRig, const DopplerSessionSettings& settings,
                       const StopSignal& stop, const DopplerObserver& observer)
{
    Session(tuner, rig, transmitRig, settings, stop, observer).Run();
}
