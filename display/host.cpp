/*
 * Drives a stepped program against a backend: each turn takes in keys, runs the program to its
 * next wait, shows the screen and returns what to wait for. The native loop then sits in the
 * backend until a key or the deadline comes, and turns again. A program's end, a stop signal,
 * spent observers or a HostStop all lead to the same finish, which runs once.
 */
#include "display/host.h"

#include "process/signals.h"
#include "process/status.h"

namespace demo3d::display {

const char* phaseName(Phase phase) {
    switch (phase) {
        case Phase::start:
            return "start";
        case Phase::title:
            return "title";
        case Phase::animation:
            return "animation";
        case Phase::closing:
            return "closing";
        case Phase::done:
            return "done";
    }
    return "";
}

Host::Host(Backend& backend, bool fps, std::vector<Observer*> observers)
    : backend_(backend), observers_(std::move(observers)), fps_(fps) {}

Host::Next Host::turn(Stepped& program) {
    // The covered pixels go back before the step, so the program draws on its own picture and not
    // on the figure.
    if (figureOn_) {
        FpsFigure::restore(*figureOn_, underFigure_);
        figureOn_ = nullptr;
    }
    backend_.poll(program.keys());
    const Wait wait = program.step();
    // An ending step returns before the screen part, so what it drew is not presented or observed.
    if (wait.what == Wait::For::end) {
        status_ = wait.status;
        return {Next::Kind::end, Time{0}};
    }
    const Time start = backend_.now();
    Framebuffer* screen = program.screen();
    if (screen) {
        const Phase phase = program.phase();
        if (wait.what == Wait::For::delay && fps_) {
            figure_.count(program.frame(), start);
            underFigure_ = figure_.draw(*screen);
            figureOn_ = screen;
        }
        // The stored version starts at the largest value, so a fresh screen at version 0 still
        // counts as changed.
        if (screen->version() != presentedVersion_ || phase != presentedPhase_) {
            backend_.present(*screen, phase);
            presentedVersion_ = screen->version();
            presentedPhase_ = phase;
        }
        const Time now = backend_.now();
        for (Observer* o : observers_) o->shown(*screen, phase, program.frame(), now);
    }
    if (wait.what == Wait::For::key) return {Next::Kind::key, Time::max()};
    // Counted from before presenting: a 20 ms delay whose present took 5 ms leaves 15 ms to wait.
    return {Next::Kind::delay, start + std::chrono::milliseconds(wait.ms)};
}

Ending Host::run(Stepped& program) {
    Ending ending;
    // A stop signal ends the run at the next chance: between turns, and
    // whenever a wait wakes.
    auto signalled = [&] {
        if (const int sig = process::stopSignal()) {
            // The shell's convention: SIGINT, 2, gives status 130.
            ending = {128 + sig, true, ""};
            return true;
        }
        return false;
    };
    // Nothing is left to make: going on would only spend the machine's time.
    auto spent = [&] {
        // Without observers the loop below would find none unspent and end the run at once.
        if (backend_.watched() || observers_.empty()) return false;
        for (const Observer* o : observers_)
            if (!o->spent()) return false;
        ending = {kStatusOutputFailed, true, ""};
        return true;
    };
    try {
        while (!signalled()) {
            const Next next = turn(program);
            if (next.kind == Next::Kind::end) {
                ending.status = status_;
                break;
            }
            if (spent()) break;
            KeyQueue& keys = program.keys();
            if (next.kind == Next::Kind::key) {
                while (keys.empty() && !signalled()) backend_.wait(next.deadline, true, keys);
            } else {
                while (backend_.now() < next.deadline && !signalled()) backend_.wait(next.deadline, false, keys);
            }
        }
    } catch (const HostStop& stop) {
        ending = {stop.status, true, stop.why};
    }
    finish();
    return ending;
}

void Host::finish() {
    if (finished_) return;
    finished_ = true;
    // Read before the observers finish, so that each gets the same time however long another
    // takes.
    const Time now = backend_.now();
    for (Observer* o : observers_) o->finish(now);
    backend_.close();
}

}  // namespace demo3d::display
