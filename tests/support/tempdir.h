// A directory of its own for each test, removed afterwards, so that tests can
// run side by side.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace demo3d::testing {

class TempDir {
public:
    explicit TempDir(const std::string& tag = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Every name in the directory, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
};

}  // namespace demo3d::testing
