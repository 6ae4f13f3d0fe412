// demo3d.scr: the program as Windows runs a screensaver. /s and /p become
// demo3d's --screensaver and --window-id with the knobs from the registry;
// /c (or nothing) shows the settings dialog that keeps them there.
#include <string>
#include <vector>

#include "app/commandline_windows.h"
#include "app/run.h"
#include "app/screensaver_windows.h"
#include "process/status.h"

int main() {
    using namespace demo3d;
    // The words as typed, in UTF-8: argv has them in the ANSI code page.
    std::vector<std::string> line = commandLineWords();
    const std::vector<std::string> words(line.size() > 1 ? line.begin() + 1 : line.end(), line.end());
    const SaverCommand command = readSaverCommandLine(words, loadKnobs());
    switch (command.mode) {
        case SaverCommand::Mode::configure:
            return configure(command.owner);
        case SaverCommand::Mode::nothing:
            return kStatusOk;
        case SaverCommand::Mode::bad:
            writeText(stderr, "demo3d: " + command.why + "\n");
            return kStatusBadInput;
        case SaverCommand::Mode::run:
            break;
    }
    if (line.empty()) line.emplace_back("demo3d.scr");
    line.resize(1);
    line.insert(line.end(), command.options.begin(), command.options.end());
    std::vector<const char*> pointers;
    for (const std::string& word : line) pointers.push_back(word.c_str());
    pointers.push_back(nullptr);
    return runProgram(static_cast<int>(line.size()), pointers.data());
}
