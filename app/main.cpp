// demo3d: the native program, a whole run from the command line (app/run.h).
#include "app/run.h"
#ifdef _WIN32
#include "app/commandline_windows.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
// The system's display libraries keep some memory to the end by design; a
// sanitizer build should report only leaks of its own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:libSDL2\n"
           "leak:libdbus\n";
}
// Quiet about them, too: a clean run says nothing.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

#ifdef _WIN32
// demo3d.exe: a console of its own let go, and the words as typed, in UTF-8
// (argv has them in the ANSI code page).
int main() {
    demo3d::freeOwnConsole();
    demo3d::CommandLine typed;
    return demo3d::runProgram(typed.argc(), typed.argv());
}
#else
int main(int argc, char** argv) { return demo3d::runProgram(argc, argv); }
#endif
