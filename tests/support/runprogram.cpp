/*
 * Runs the binary through the shell with its output sent to two files in a fresh folder, reads
 * them back and deletes the folder.
 */
#include "tests/support/runprogram.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace demo3d::testing {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

std::string makeTempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("demo3d-" + tag + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in `pattern` itself.
    if (!::mkdtemp(pattern.data())) return "";
    return pattern;
}

ProgramOutput runProgram(const std::string& args, const std::string& env) {
    const std::string dir = makeTempDir("run");
    const std::string out = dir + "/out", err = dir + "/err";
    // The shell splits and expands `args` and `env`, so quoting is the caller's. `env` comes after
    // the -u options and can set DISPLAY again.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + env + " " DEMO3D_BINARY " " + args +
                                " </dev/null >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    ProgramOutput result;
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) result.status = 128 + WTERMSIG(raw);
    result.out = slurp(out);
    result.err = slurp(err);
    std::filesystem::remove_all(dir);
    return result;
}

}  // namespace demo3d::testing
