// The command line read by CLI11, which writes the help and the parse errors.
#include <CLI/CLI.hpp>
#include <deque>

#include "app/optiontable.h"

namespace demo3d {

OptionsResult parseOptions(int argc, const char* const* argv) {
    CLI::App app{helpTitle(), "demo3d"};
    app.set_version_flag("-V,--version", versionText().substr(0, versionText().size() - 1));
    app.get_formatter()->column_width(30);
    app.footer(helpFooter());

    const std::vector<OptionSpec> specs = optionSpecs();
    // CLI11 keeps pointers to these: a deque does not move them.
    std::deque<bool> flags(specs.size(), false);
    std::vector<std::string> values(specs.size());
    std::vector<std::vector<std::string>> lists(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const OptionSpec& spec = specs[i];
        if (!spec.takesValue) {
            app.add_flag(spec.name, flags[i], spec.help);
        } else if (spec.repeatable) {
            app.add_option(spec.name, lists[i], spec.help)->type_name(spec.valueName)->allow_extra_args(false);
        } else if (!spec.choices.empty()) {
            app.add_option(spec.name, values[i], spec.help)->check(CLI::IsMember(spec.choices));
        } else {
            app.add_option(spec.name, values[i], spec.help)->type_name(spec.valueName);
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        OptionsResult result;
        result.outcome = OptionsResult::Outcome::exitOk;
        result.message = app.help();
        return result;
    } catch (const CLI::CallForVersion&) {
        OptionsResult result;
        result.outcome = OptionsResult::Outcome::exitOk;
        result.message = versionText();
        return result;
    } catch (const CLI::ParseError& e) {
        // The parser's own words name the option.
        return badCommandLine(e.what());
    }

    GivenOptions given;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const OptionSpec& spec = specs[i];
        if (!spec.takesValue) {
            // "--ega=false" counts, and leaves it off.
            if (flags[i]) given[spec.name];
        } else if (app.count(spec.name)) {
            given[spec.name] = spec.repeatable ? lists[i] : std::vector<std::string>{values[i]};
        }
    }
    return checkOptions(given);
}

}  // namespace demo3d
