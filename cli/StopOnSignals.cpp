/*
 * Routes SIGINT and SIGTERM to one StopSignal through a global atomic pointer, because a signal
 * handler receives no context of its own. The constructor saves the previous actions and the
 * destructor puts them back.
 */
#include "cli/StopOnSignals.h"

#include <atomic>

#include <signal.h>

namespace {

// The stop of the running command, for the signal handlers.
std::atomic<StopSignal*> ActiveStop{nullptr};

extern "C" void RequestStopOnSignal(int)
{
    if (StopSignal* stop = ActiveStop.load())
        stop->Request();
}

} // namespace

struct StopOnSignals::Saved {
    struct sigaction Int {};
    struct sigaction Term {};
    struct sigaction Pipe {};
};

StopOnSignals::StopOnSignals(StopSignal& stop) : saved_(new Saved)
{
    // Set before the handlers go in, so the first signal already finds its target.
    ActiveStop.store(&stop);
    struct sigaction action {};
    action.sa_handler = RequestStopOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &saved_->Int);
    ::sigaction(SIGTERM, &action, &saved_->Term);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_->Pipe);
}

StopOnSignals::~StopOnSignals()
{
    ::sigaction(SIGINT, &saved_->Int, nullptr);
    ::sigaction(SIGTERM, &saved_->Term, nullptr);
    ::sigaction(SIGPIPE, &saved_->Pipe, nullptr);
    // Cleared after the old actions are back and before the caller's StopSignal can end.
    ActiveStop.store(nullptr);
    delete saved_;
}
