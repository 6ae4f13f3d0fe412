// demo3d.scr: the program as Windows runs a screensaver. /s and /p become
// demo3d's --screensaver and --window-id with the knobs from the registry;
// /c (or nothing) shows the settings dialog that keeps them there.
#include <cstdio>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/screensaver_windows.h"
#include "process/status.h"

int main(int argc, char** argv) {
    using namespace demo3d;
    const std::vector<std::string> words(argv + 1, argv + argc);
    const SaverCommand command = readSaverCommandLine(words, loadKnobs());
    switch (command.mode) {
        case SaverCommand::Mode::configure:
            return configure(command.owner);
        case SaverCommand::Mode::nothing:
            return kStatusOk;
        case SaverCommand::Mode::bad:
            std::fprintf(stderr, "demo3d: %s\n", command.why.c_str());
            return kStatusBadInput;
        case SaverCommand::Mode::run:
            break;
    }
    std::vector<std::string> line{argc > 0 ? argv[0] : "demo3d.scr"};
    line.insert(line.end(), command.options.begin(), command.options.end());
    std::vector<const char*> pointers;
    for (const std::string& word : line) pointers.push_back(word.c_str());
    pointers.push_back(nullptr);
    return runProgram(static_cast<int>(line.size()), pointers.data());
}
