// demo3d.scr: how Windows starts a screensaver (/s, /p HWND, /c) turned into
// demo3d's own options, and the knobs its settings dialog keeps in the
// registry for those runs.
#pragma once

#include <string>
#include <vector>

#include "app/program.h"

namespace demo3d {

// What the settings dialog sets; the defaults are the program's.
struct SaverKnobs {
    unsigned delay = RunSettings{}.delay;
    int objects = RunSettings{}.objects;
    bool fps = false;
    bool operator==(const SaverKnobs&) const = default;
};

struct SaverCommand {
    enum class Mode { run, configure, nothing, bad } mode = Mode::configure;
    // For run: demo3d's command line after the program's name.
    std::vector<std::string> options;
    // For configure: the window the dialog belongs to (/c:HWND), or 0.
    unsigned long owner = 0;
    // For bad: what was wrong.
    std::string why;
};

// Reads the words after the program's name. Options of demo3d's own ("--...")
// are taken as they are, so the .scr runs everything demo3d.exe does.
SaverCommand readSaverCommandLine(const std::vector<std::string>& words, const SaverKnobs& knobs);

// HKCU\Software\demo3d: values missing or out of range read as the defaults.
SaverKnobs loadKnobs();
bool saveKnobs(const SaverKnobs& knobs);

// Shows the settings dialog, owned by that window (or none): 0 once it is
// closed, 1 if it could not be shown.
int configure(unsigned long owner);

}  // namespace demo3d
