// The options themselves, apart from whichever parser reads them: what each is
// called and says in --help, and what the words given come to.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/options.h"

namespace demo3d {

struct OptionEntry {
    std::string name;       // "--seed"
    std::string valueName;  // in --help; empty for a flag, or where the choices say it
    std::string help;
    std::vector<std::string> choices;  // if any, the only values taken
    bool takesValue = false;
    bool repeatable = false;
};

// In the order --help lists them.
std::vector<OptionEntry> optionEntries();

// --help's first line, and what follows the options.
std::string helpTitle();
std::string helpFooter();
std::string versionText();

// What was given, by option name, before any value is checked: a flag given is
// there with no values, an option with each value in order.
using GivenOptions = std::map<std::string, std::vector<std::string>>;

// Checks the values and makes the options; nothing is opened or written.
OptionsResult checkOptions(const GivenOptions& given);

// A parse error as the user sees it: what was wrong and the way on.
OptionsResult badCommandLine(const std::string& what);

}  // namespace demo3d
