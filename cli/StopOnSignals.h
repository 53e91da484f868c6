#pragma once

#include "hamlib/core/DaemonConnection.h"

// While it lives, Ctrl-C and SIGTERM request `stop` (the long-running
// commands then end cleanly and exit 0), and SIGPIPE is ignored: a reader
// of stdout that goes away shows as a failed write, not as a sudden death.
// One at a time.
class StopOnSignals {
public:
    explicit StopOnSignals(StopSignal& stop);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct Saved;
    Saved* saved_;
};
