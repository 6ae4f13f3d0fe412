// Output files where there is no file system to write to (the browser): each
// is kept in memory under the name given once it is complete, until the page
// takes it.
#pragma once

#include <map>
#include <string>

#include "outputs/file/outputfile.h"

namespace demo3d::outputs {

class MemoryFile final : public OutputFile {
public:
    ~MemoryFile() override { abandon(); }

    bool open(const std::string& target, std::string& why) override;
    bool isOpen() const override { return open_; }
    bool direct() const override { return false; }
    bool write(const void* data, std::size_t size, std::string& why) override;
    bool commit(std::string& why) override;
    void abandon() override;

    // A name is the file: there are no links or devices.
    static std::string identity(const std::string& target) { return target; }

private:
    std::string target_;
    std::string bytes_;  // what is written so far, in no list until complete
    bool open_ = false;
};

// Every file completed since the last call, by name; they are the caller's now.
std::map<std::string, std::string> takeMemoryFiles();

}  // namespace demo3d::outputs
