// The command line read by CLI11, which writes the help and the parse errors.
#include <CLI/CLI.hpp>
#include <deque>

#include "app/optiontable.h"

namespace demo3d {

// Table-driven: the rows of optionEntries() become CLI11 options bound to local storage, parsing
// fills that storage, and what was given goes to checkOptions() as plain words.
OptionsResult parseOptions(int argc, const char* const* argv) {
    CLI::App app{helpTitle(), "demo3d"};
    const std::string version = versionText();
    app.set_version_flag("-V,--version", version.substr(0, version.size() - 1));
    app.get_formatter()->column_width(30);
    app.footer(helpFooter());

    // One index ties an entry to its flag, value and list. The containers get their full size here
    // and must not grow later, as the options are bound to their elements. The flags cannot be a
    // vector<bool>, which packs its bits and has no bool& to bind.
    const std::vector<OptionEntry> entries = optionEntries();
    // CLI11 keeps pointers to these: a deque does not move them.
    std::deque<bool> flags(entries.size(), false);
    std::vector<std::string> values(entries.size());
    std::vector<std::vector<std::string>> lists(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OptionEntry& entry = entries[i];
        if (!entry.takesValue) {
            app.add_flag(entry.name, flags[i], entry.help);
        } else if (entry.repeatable) {
            // Without allow_extra_args(false) a list option would also swallow the words after its
            // value; now two values take two uses of the option.
            app.add_option(entry.name, lists[i], entry.help)->type_name(entry.valueName)->allow_extra_args(false);
        } else if (!entry.choices.empty()) {
            app.add_option(entry.name, values[i], entry.help)->check(CLI::IsMember(entry.choices));
        } else {
            app.add_option(entry.name, values[i], entry.help)->type_name(entry.valueName);
        }
    }

    try {
        // CallForHelp and CallForVersion derive from ParseError, so their handlers must come
        // first, or asking for help would end as bad input.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        OptionsResult result;
        result.outcome = OptionsResult::Outcome::exitOk;
        result.message = app.help();
        return result;
    } catch (const CLI::CallForVersion&) {
        OptionsResult result;
        result.outcome = OptionsResult::Outcome::exitOk;
        result.message = version;
        return result;
    } catch (const CLI::ParseError& e) {
        // The parser's own words name the option.
        return badCommandLine(e.what());
    }

    GivenOptions given;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OptionEntry& entry = entries[i];
        if (!entry.takesValue) {
            // "--ega=false" counts, and leaves it off.
            if (flags[i]) given[entry.name];
        } else if (app.count(entry.name)) {
            // count() tells an option given with an empty value from one not given at all.
            given[entry.name] = entry.repeatable ? lists[i] : std::vector<std::string>{values[i]};
        }
    }
    return checkOptions(given);
}

}  // namespace demo3d
