#pragma once

#include <cstdint>
#include <stdexcept>

namespace store {

// How long work tells how far it got and hears a request to stop. The work calls step() now and
// then (not for every unit); a front end shows it (a progress dialog, a line on a terminal).
class Progress {
public:
    virtual ~Progress() = default;
    // `done` units of `total` are finished (units are the work's own: bets, bytes, rows, pages).
    // Returns false when the user asked to stop; the work then undoes what it did and throws
    // Cancelled.
    virtual bool step(std::int64_t done, std::int64_t total) = 0;
};

// Thrown by work that stopped because its Progress asked it to; everything is as before the
// work started. The command wrapper shows nothing for it.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

}  // namespace store
