#pragma once

#include "radio/core/DopplerTuner.h"
#include "radio/core/RigctldClient.h"

#include <functional>
#include <string>

struct DopplerSessionSettings {
    double TickSeconds = 1;         ///< between readings of the receive dial and updates, s
    double PttPollSeconds = 0.25;   ///< between readings of the PTT (at most 10 a second), s
    double FirstBackoffSeconds = 1; ///< the first wait before connecting again, doubled after each failure, s
    double MaxBackoffSeconds = 30;  ///< the longest wait between attempts, s
    // The wall clock, seconds since 1970 UTC; the tuner's time.
    std::function<UtcSecond()> Utc;
};

// What the session tells its user. Every member may be empty.
struct DopplerObserver {
    // The connection changed: connected or not, and the message for it.
    std::function<void(bool connected, const std::string& message)> Connection;
    // Anything else worth a line: the tuner's messages, refused commands.
    std::function<void(const std::string& message)> Message;
    // A frequency was set; `held` is what the rig reads back.
    std::function<void(const TuneAction& action, Hertz held, const TunerFigures& figures)> Tuned;
    // After each update: the figures of the moment.
    std::function<void(const TunerFigures& figures)> Tick;
};

// Keeps the rig on frequency until `stop` is requested: connects (again and
// again with back-off, never giving up), asks whether the daemon is in VFO
// mode, reads the receive dial before setting anything, switches split on
// for a rig's own split (again after every reconnect, and before every
// transmit frequency), polls the PTT and reads the dial as the settings say
// and carries out what the tuner asks. A command the daemon refuses is said
// once and the session goes on without it. With `transmitRig` the transmit
// frequency goes to that daemon's VFO instead. On a stop a single VFO that
// holds the transmit frequency is put back on the receive frequency.
void RunDopplerSession(DopplerTuner& tuner, RigLink& rig, RigLink* transmitRig, const DopplerSessionSettings& settings,
                       const StopSignal& stop, const DopplerObserver& observer);
