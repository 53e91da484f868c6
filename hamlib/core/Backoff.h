#pragma once

#include <algorithm>

// The pause before connecting again: the first after a failure, doubled
// after each further one up to a ceiling, and back to the first once a
// connection has worked. The clients never give up.
class ReconnectBackoff {
public:
    ReconnectBackoff(double firstSeconds, double maxSeconds)
        : first_(firstSeconds)
        , max_(maxSeconds)
        , next_(firstSeconds)
    {
    }
    // The pause to wait now, seconds.
    double Next() const { return next_; }
    // The pause was waited out in full: the next one is longer.
    void Waited() { next_ = std::min(next_ * 2, max_); }
    // The connection works again.
    void Reset() { next_ = first_; }

private:
    double first_;
    double max_;
    double next_;
};
