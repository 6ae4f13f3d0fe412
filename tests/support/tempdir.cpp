#include "tests/support/tempdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace demo3d::testing {

namespace {

// Removes `name` in the folder `at` with all it holds, walking by descriptors:
// a test may make a tree deeper than any one path can name.
void removeTree(int at, const std::string& name) {
    if (::unlinkat(at, name.c_str(), 0) == 0) return;
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (DIR* d = ::fdopendir(fd)) {
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        for (const std::string& n : names) removeTree(::dirfd(d), n);
        ::closedir(d);
    } else {
        ::close(fd);
    }
    ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

TempDir::TempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("demo3d-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    if (!path_.empty()) removeTree(AT_FDCWD, path_);
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace demo3d::testing
