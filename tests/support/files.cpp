/*
 * Reads files, searches PATH and inspects another process's open descriptors, asking the system
 * anew at each call and keeping no state. Failure shows only in the result, so readFile gives the
 * same for an empty file and an unreadable one.
 */
#include "tests/support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace demo3d::testing {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string toolPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((dir + "/" + tool).c_str(), X_OK) == 0) return dir + "/" + tool;
    return "";
}

bool installed(const std::string& tool) { return !toolPath(tool).empty(); }

long long largestOpenFile(pid_t pid, const std::string& under) {
    long long largest = -1;
    std::error_code ec;
    // The links name the real folder.
    const std::string prefix = std::filesystem::weakly_canonical(under, ec).string() + "/";
    // For a process that is gone, ec takes the error and the loop has no rounds, which leaves -1.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(fd.path(), linkError).string();
        if (linkError || target.rfind(prefix, 0) != 0) continue;
        struct stat st {};
        // stat follows the /proc link to the open file itself, so a file whose name is gone is
        // still measured.
        if (::stat(fd.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > largest) largest = st.st_size;
    }
    return largest;
}

bool waitUntil(const std::function<bool()>& ok, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more look after the deadline, so even a limit of 0 asks once.
    return ok();
}

}  // namespace demo3d::testing
