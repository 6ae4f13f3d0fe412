// The host side of the program: it owns the loop, the clock and the input,
// and steps a program that says at each step what it waits for. The native
// loop and the browser's main-loop callback drive the same turn.
#pragma once

#include <string>
#include <vector>

#include "display/backend.h"
#include "display/fps.h"
#include "display/phase.h"

namespace demo3d::display {

// What a step ends on.
struct Wait {
    enum class For { key, delay, end } what = For::end;
    unsigned ms = 0;  // for a delay
    int status = 0;   // for the end: the program's exit status

    static Wait key() { return {For::key, 0, 0}; }
    static Wait delay(unsigned ms) { return {For::delay, ms, 0}; }
    static Wait end(int status) { return {For::end, 0, status}; }
};

// A program as a host runs it.
class Stepped {
public:
    virtual ~Stepped() = default;
    // Does the work up to the next wait. Keys that came are in keys().
    virtual Wait step() = 0;
    virtual Phase phase() const = 0;
    // The last animation frame done (0 before the first).
    virtual long frame() const = 0;
    // What it draws on; null until graphics has started.
    virtual Framebuffer* screen() = 0;
    virtual KeyQueue& keys() = 0;
};

// Sees the finished screen once at every wait: `phase` says which (a page, or
// the end of animation frame `frame`), `now` is the run's clock.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void shown(const Framebuffer& screen, Phase phase, long frame, Time now) = 0;
    // The run is over, normally or cut short; `now` is when the last screen went.
    virtual void finish(Time /*now*/) {}
    // It has failed and can make nothing more.
    virtual bool spent() const { return false; }
};

// How a run ended, for main's message and exit status.
struct Ending {
    int status = 0;
    bool cutShort = false;  // by a signal or the host (a closed window), before its end
    std::string why;        // the host's words, if any
};

class Host {
public:
    Host(Backend& backend, bool fps, std::vector<Observer*> observers);
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // What the host waits for after a turn.
    struct Next {
        enum class Kind { key, delay, end } kind = Kind::end;
        Time deadline{0};  // for a delay, on the backend's clock
    };

    // Ends the last wait, steps the program to its next one and shows the
    // screen: the frames-per-second figure, the backend, the observers. After
    // the end (or a HostStop from the backend, which it lets through) call
    // finish().
    Next turn(Stepped& program);

    // The native loop: turns, waiting in the backend between them, until the
    // program ends, a stop signal comes or the backend stops the run. Where
    // nobody watches, it also ends (status 3) once every observer is spent.
    Ending run(Stepped& program);

    // Tells the observers the run is over and gives the host back. Once.
    void finish();

    Backend& backend() { return backend_; }
    // The program's status once it has ended.
    int status() const { return status_; }

private:
    Backend& backend_;
    std::vector<Observer*> observers_;
    bool fps_;
    FpsFigure figure_;
    std::vector<std::uint8_t> underFigure_;
    Framebuffer* figureOn_ = nullptr;
    std::uint64_t presentedVersion_ = ~std::uint64_t{0};
    Phase presentedPhase_ = Phase::start;
    bool finished_ = false;
    int status_ = 0;
};

}  // namespace demo3d::display
