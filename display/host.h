// How the program's host is set up from outside the scene code: which backend
// to open, and who watches the screen at each wait (captures, recordings).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/backend.h"

namespace demo3d::display {

enum class Wait { key, delay };

// Sees the finished screen whenever the program waits. `count` numbers the
// waits of each kind from 1: key wait 1 is the title page, 2 the key that stops
// the animation, 3 the closing page; delay K ends frame K.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void waitBegins(const Framebuffer& screen, Wait kind, long count, Time now) = 0;
    // The run is over, normally or cut short; `now` is when the last screen went.
    virtual void finish(Time /*now*/) {}
};

void configureHost(const HostSettings& settings);
void addObserver(Observer* observer);
void clearObservers();

// A key arrives in time for the n-th kbhit (the key poll of frame n). 0: never.
void keyAtPoll(long n);

// Why the last initgraph failed, for the one line main writes on stderr.
const std::string& startupFailure();

// Lets a test install its own backend instead of opening one from settings.
void useBackend(std::unique_ptr<Backend> backend);

// Tells every observer the run is over and closes the backend, if open.
// Safe to call more than once; main calls it on every way out.
void shutdownHost();

// Closes the host and forgets everything: settings, observers, counts, keys
// and the screen. For tests and benchmarks that run the program repeatedly.
void resetHost();

// The live framebuffer, for tests.
const Framebuffer* currentScreen();

}  // namespace demo3d::display
