#include "app/options.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/commandline.h"
#include "outputs/file/outputfile.h"
#include "process/quote.h"
#include "process/status.h"
#include "scene/state.h"

namespace demo3d {

namespace {

using process::Option;

// Where nobody is there to press a key, a run needs its number of frames.
constexpr long kUnwatchedFrames = 400;

// "window, then terminal": what auto tries, in order.
std::string automaticOrder() {
    std::string order;
    for (const display::BackendType* type : display::backendTypes())
        if (type->automatic) order += std::string(order.empty() ? "" : ", then ") + type->name;
    return order;
}

// One line a backend, for the help's footer, and those this build lacks.
std::string backendHelp() {
    std::string text = "Backends:\n";
    for (const display::BackendType* type : display::backendTypes()) {
        std::string name = type->name;
        name.resize(std::max<std::size_t>(name.size() + 2, 12), ' ');
        text += "  " + name + type->help + "\n";
    }
    std::string absent;
    for (const display::AbsentBackend& a : display::absentBackends()) {
        absent += std::string(absent.empty() ? "" : ", ") + a.name;
        if (!a.options) continue;
        const std::unique_ptr<display::BackendSettings> settings = a.options->make();
        if (settings->options().empty()) continue;
        std::string names;
        for (const Option& option : settings->options())
            names += (names.empty() ? "--" : ", --") + std::string(option.name());
        absent += " (" + names + ")";
    }
    if (!absent.empty()) text += "Not in this build: " + absent + "\n";
    return text;
}

// The backend whose waits take no time, where pages are held: headless.
const char* virtualBackend() {
    for (const display::BackendType* type : display::backendTypes())
        if (type->virtualClock) return type->name;
    return nullptr;
}

// An option of one backend given with another is refused by name. With auto,
// one of a backend auto may choose is taken: it counts when that one starts.
std::string notApplying(const std::vector<const OptionRow*>& given, const std::string& chosen) {
    for (const OptionRow* row : given) {
        if (!row->backend || chosen == row->backend) continue;
        const display::BackendType* owner = display::findBackendType(row->backend);
        if (chosen == "auto" && owner && owner->automatic) continue;
        return std::string("--") + row->option->name() + " is an option of the " + row->backend + " backend, " +
               (chosen == "auto" ? "which auto does not choose" : "not of " + chosen);
    }
    return "";
}

std::string help(std::span<const OptionRow> rows) {
    std::string text =
        "demo3d: three-dimensional wireframe objects in flight, with a star field.\n"
        "Usage: demo3d [OPTIONS]\n\nOptions:\n" +
        optionLines(rows) + "\n" + backendHelp() +
        "\nKeys: any key starts the animation, any key stops it, a last key leaves the closing page.\n";
    for (const display::BackendType* type : display::backendTypes())
        if (type->options && type->options->helpNotes) text += std::string("\n") + type->options->helpNotes;
    text += "\nExit status:\n";
    for (const StatusLine& line : kStatusLines)
        text += "  " + std::to_string(line.status) + "      " + line.meaning + "\n";
#ifdef _WIN32
    // The console's events stand for the signals there.
    return text +
           "  130    ended by Ctrl-C or Ctrl-Break\n"
           "  143    ended by the console closing, a logoff or a shutdown\n";
#else
    return text + "  128+N  ended by signal N (it dies of that signal)\n";
#endif
}

}  // namespace

OptionsResult parseOptions(int argc, const char* const* argv) {
    OptionsResult result;
    Options& o = result.options;
    auto fail = [&](std::string message) {
        result.outcome = OptionsResult::Outcome::badInput;
        result.message = std::move(message);
        return std::move(result);
    };

    // Fields of the table that are not the options' own: what is known only
    // once the whole line is read.
    std::optional<long> frames;
    bool noPages = false;
    display::Time hold = std::chrono::seconds(3);
    const auto outputTypes = outputs::outputTypes();
    std::vector<std::vector<std::string>> outputValues(outputTypes.size());

    std::vector<const char*> backends = {"auto"};
    for (const display::BackendType* type : display::backendTypes()) backends.push_back(type->name);
    const std::string backendLine = "Where to show the demo; auto tries " + automaticOrder();
    const std::string framesLine =
        "End the animation after frame N (headless: " + std::to_string(kUnwatchedFrames) + ")";
    std::vector<Option> common = {
        Option::choice("backend", backendLine.c_str(), o.host.backend, backends).withDefault(),
        Option::whole("seed", "S", "Start the random numbers from S (0 to 65535) instead of the clock", o.run.seed, 0,
                      65535),
        Option::whole("frames", "N", framesLine.c_str(), frames, 1, 1000000000),
        Option::flag("ega", "Be an EGA display: 640x350 instead of 640x480", o.host.ega),
        Option::flag("no-pages", "Skip the title page and the closing page", noPages),
        Option::whole("delay", "MS", "Milliseconds to wait at the end of each frame", o.run.delay, 0, 1000)
            .withDefault(),
        Option::whole("objects", "N", "How many objects fly", o.run.objects, 1, kObjectSlots).withDefault(),
        Option::flag("fps", "Show the frames per second in the top-right corner", o.host.fps),
    };
    std::vector<Option> late;
    for (std::size_t i = 0; i < outputTypes.size(); ++i) {
        const outputs::OutputType& type = *outputTypes[i];
        // Its option as the registry spells it: "--capture".
        late.push_back(Option::list(type.option + 2, type.valueName, type.help, outputValues[i], type.repeatable));
    }
    const Option pageHold =
        Option::seconds("page-hold", "SECONDS", "Headless recording: seconds each page is shown", hold, 60)
            .withDefault();

    // In --help's order: the common options, each backend's, the outputs'.
    std::vector<OptionRow> rows;
    for (const Option& option : common) rows.push_back({&option});
    // Each backend's own settings, at their defaults, its options bound to them.
    for (const display::BackendType* type : display::backendTypes()) {
        if (!type->options) continue;
        const auto& settings = o.host.backendSettings[type->name] = type->options->make();
        for (const Option& option : settings->options()) rows.push_back({&option, nullptr, type->name});
    }
    std::vector<std::unique_ptr<display::BackendSettings>> absentSettings;
    for (const display::AbsentBackend& absent : display::absentBackends()) {
        if (!absent.options) continue;
        absentSettings.push_back(absent.options->make());
        for (const Option& option : absentSettings.back()->options()) rows.push_back({&option, absent.name});
    }
    for (const Option& option : late) rows.push_back({&option});
    // Pages are held only where waits take no time.
    rows.push_back({&pageHold, nullptr, virtualBackend()});

    const CommandLine read = readCommandLine(rows, argc, argv);
    switch (read.outcome) {
        case CommandLine::Outcome::help:
            result.outcome = OptionsResult::Outcome::exitOk;
            result.message = help(rows);
            return result;
        case CommandLine::Outcome::version:
            result.outcome = OptionsResult::Outcome::exitOk;
            result.message = std::string("demo3d ") + DEMO3D_VERSION + "\n";
            return result;
        case CommandLine::Outcome::bad:
            return fail(read.error);
        case CommandLine::Outcome::read:
            break;
    }

    if (const std::string why = notApplying(read.given, o.host.backend); !why.empty()) return fail(why);
    for (const auto& [name, settings] : o.host.backendSettings) {
        std::string why;
        if (!settings->settle(o.host, why)) return fail(why);
    }
    const display::BackendType* chosen = display::findBackendType(o.host.backend);
    const bool virtualClock = chosen && chosen->virtualClock;
    o.run.frames = frames ? *frames : virtualClock ? kUnwatchedFrames : 0;
    o.run.pages = !noPages && !o.host.noPages;

    // Pages wait for a key; where waits take no time, their pages are held instead.
    outputs::RunPlan plan;
    plan.frames = o.run.frames;
    plan.pages = o.run.pages;
    if (virtualClock) plan.pageHold = hold;
    for (std::size_t i = 0; i < outputTypes.size(); ++i) {
        const outputs::OutputType& type = *outputTypes[i];
        const std::vector<std::string>& values = outputValues[i];
        if (values.empty()) continue;
        std::string why;
        auto output = type.make(values, plan, why);
        if (!output) return fail(why);
        o.outputs.push_back(std::move(output));
    }
    if (const std::string twice = outputs::targetUsedTwice(o.outputs); !twice.empty()) {
        return fail(twice + ": the same file is named for two outputs");
    }
    // The terminal backend draws on standard output: no output may go there
    // too. Under auto, where it is the first that could start.
    for (const auto& output : o.outputs) {
        for (const std::string& target : output->targets()) {
            if (!outputs::isStandardOutput(target)) continue;
            const display::BackendType* drawing = chosen;
            for (const display::BackendType* type : display::backendTypes()) {
                if (drawing || !type->automatic) continue;
                const auto own = o.host.backendSettings.find(type->name);
                std::string why;
                if (type->canStart(o.host, own == o.host.backendSettings.end() ? nullptr : own->second.get(), why))
                    drawing = type;
            }
            if (drawing && drawing->name == std::string_view("terminal"))
                return fail(process::quote(target) + ": is the terminal the terminal backend draws on");
        }
    }
    return result;
}

}  // namespace demo3d
