// The program's exit statuses, each with the words --help, the README and the
// manual page give it: the one list every ending is told from.
#pragma once

namespace demo3d {

// Not "Status": Xlib defines that as a macro.
enum ExitStatus : int {
    kStatusOk = 0,
    kStatusNoGraphics = 1,
    kStatusWriteFailed = 1,  // --help or --version could not be written, as the system's tools have it
    kStatusBadInput = 2,
    kStatusOutputFailed = 3,
    kStatusDisplayLost = 4,
    kStatusOutOfMemory = 5,
};

struct StatusLine {
    int status;
    const char* meaning;
};

// In the order --help lists them; a signal's 128 + N comes after.
inline constexpr StatusLine kStatusLines[] = {
    {kStatusOk, "a normal run"},
    {kStatusNoGraphics, "graphics could not start, or --help or --version could not be written"},
    {kStatusBadInput, "bad input"},
    {kStatusOutputFailed, "an output file could not be written"},
    {kStatusDisplayLost, "the display went away during the run"},
    {kStatusOutOfMemory, "out of memory"},
};

}  // namespace demo3d
