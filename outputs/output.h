// What a run writes as it goes (captures, a recording): made from the
// command line, prepared before the run, shown every wait, finished at the end.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/host.h"

namespace demo3d::outputs {

// Something to tell the user after the run; a failure makes the run's status 3.
struct Problem {
    std::string what;
    bool failure = true;
};

class Output : public display::Observer {
public:
    // Before the run: makes what it writes to, or finds it cannot (bad input).
    virtual bool prepare(std::string& why) = 0;
    // The files it writes, as the user named them.
    virtual std::vector<std::string> targets() const = 0;
    // After the run. `cutShort`: the user ended it before its end.
    virtual std::vector<Problem> problems(bool cutShort) const = 0;
};

// What an output needs to know of the run it writes.
struct RunPlan {
    long frames = 0;            // the run ends after this frame; 0: when a key is pressed
    display::Time pageHold{0};  // how long a page is shown where waits take no time
    // The title and the closing page are shown: an output that needs one
    // refuses to be made without them.
    bool pages = true;
};

// One kind of output, as the registry lists it: the option that asks for it.
struct OutputType {
    const char* option;     // "--capture"
    const char* valueName;  // "WHEN=FILE"
    const char* help;
    bool repeatable;
    // From the option's values, as given. Null with `why` for a bad value or
    // one the plan has no room for; nothing is opened yet.
    std::unique_ptr<Output> (*make)(const std::vector<std::string>& values, const RunPlan& plan, std::string& why);
};

// Every output of this build, in the order they are made.
std::span<const OutputType* const> outputTypes();

// A file that two outputs (or two captures) would write, by its name or both
// its names; "" when there is none. A character device (/dev/null) may be shared.
std::string targetUsedTwice(const std::vector<std::unique_ptr<Output>>& outputs);

}  // namespace demo3d::outputs
