// The command line read without a parsing library, for builds that must be
// small (the browser's): the same options, values and checks, simpler words.
#include <algorithm>
#include <string_view>

#include "app/optiontable.h"

namespace demo3d {

namespace {

// Lays out the help from the entries the parser matches against, in their order.
std::string plainHelp(const std::vector<OptionEntry>& entries) {
    std::string text = helpTitle() + "\nUsage: demo3d [OPTIONS]\n\nOptions:\n";
    auto row = [&](std::string left, const std::string& help) {
        left = "  " + left;
        // Left text of 29 characters or fewer is padded to 30, so "  --seed S" gets 20 spaces. At
        // 30 or more the help moves to a new line behind 30 spaces, and the resize below then
        // changes nothing.
        if (left.size() >= 30) left += "\n" + std::string(30, ' ');
        left.resize(std::max<std::size_t>(left.size(), 30), ' ');
        text += left + help + "\n";
    };
    row("-h,--help", "Print this help message and exit");
    row("-V,--version", "Display program version information and exit");
    for (const OptionEntry& entry : entries) {
        std::string left = entry.name;
        // Choices take the place of the value name: "--name {a,b}".
        if (!entry.choices.empty()) {
            left += " {";
            for (const std::string& c : entry.choices) left += (c == entry.choices.front() ? "" : ",") + c;
            left += "}";
        } else if (entry.takesValue) {
            left += " " + entry.valueName + (entry.repeatable ? " ..." : "");
        }
        row(left, entry.help);
    }
    return text + "\n" + helpFooter() + "\n";
}

}  // namespace

// Reads left to right and stops at the first error or request for help or version. It settles just
// names, counts and choices; checkOptions judges what the values mean.
OptionsResult parsePlainOptions(int argc, const char* const* argv) {
    const std::vector<OptionEntry> entries = optionEntries();
    GivenOptions given;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Seen only where an option may stand: after an option that is waiting for its value, "-h"
        // is taken as that value.
        if (word == "-h" || word == "--help") {
            OptionsResult result;
            result.outcome = OptionsResult::Outcome::exitOk;
            result.message = plainHelp(entries);
            return result;
        }
        if (word == "-V" || word == "--version") {
            OptionsResult result;
            result.outcome = OptionsResult::Outcome::exitOk;
            result.message = versionText();
            return result;
        }
        // Only words starting with "--" are split at '='. "--seed=5" gives the name "--seed" and
        // the value "5"; otherwise equals is npos and the name is the whole word.
        const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        const auto entry =
            std::find_if(entries.begin(), entries.end(), [&](const OptionEntry& e) { return e.name == name; });
        if (entry == entries.end()) {
            return badCommandLine(word.rfind("-", 0) == 0 ? "unknown option '" + name + "'"
                                                          : "unexpected argument '" + word + "'");
        }
        if (!entry->takesValue) {
            if (equals != std::string::npos) return badCommandLine(name + " takes no value");
            // Indexing creates the key with an empty list, which is how a flag counts as given;
            // repeating it changes nothing.
            given[name];
            continue;
        }
        // As CLI11 does, the next word is the value whatever it looks like: "--seed -1".
        std::string value;
        if (equals != std::string::npos) {
            // "--seed=" yields an empty value, which is still passed on as given.
            value = word.substr(equals + 1);
        } else if (i + 1 < argc) {
            // Stepping i here keeps the loop from reading the value again as an option.
            value = argv[++i];
        } else {
            return badCommandLine(name + " needs a value");
        }
        if (!entry->choices.empty() &&
            std::find(entry->choices.begin(), entry->choices.end(), value) == entry->choices.end()) {
            std::string choices;
            for (const std::string& c : entry->choices) choices += (choices.empty() ? "" : ", ") + c;
            return badCommandLine(name + " takes " + choices + ", not '" + value + "'");
        }
        // Indexing creates the list on first use, so a list that is not empty means an earlier
        // value.
        std::vector<std::string>& values = given[name];
        if (!entry->repeatable && !values.empty()) return badCommandLine(name + " is given twice");
        values.push_back(value);
    }
    return checkOptions(given);
}

#ifndef DEMO3D_HAVE_CLI11
// Defined just where CLI11 is not built in, so that parseOptions has one definition;
// parsePlainOptions is compiled either way.
OptionsResult parseOptions(int argc, const char* const* argv) { return parsePlainOptions(argc, argv); }
#endif

}  // namespace demo3d
