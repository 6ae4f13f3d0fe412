// Output files where there is no file system to write to (the browser): each
// is kept in memory under the name given once it is complete, until the page
// takes it; or, where a sink is set, handed out in pieces as it is written,
// so that a long recording does not grow the program's memory.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "outputs/file/outputfile.h"

namespace demo3d::outputs {

// Where memory files go as they are written: the pieces of file `id` in order,
// then either done (under its name) or dropped.
struct MemoryFileSink {
    std::function<void(int id, const char* data, std::size_t size)> piece;
    std::function<void(int id, const std::string& name)> done;
    std::function<void(int id)> dropped;
};

// The sink for files opened from now on; an empty one keeps them here.
void setMemoryFileSink(MemoryFileSink sink);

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

    // What a file held here before it goes to a sink, at most.
    static constexpr std::size_t kPieceSize = 64 * 1024;

private:
    void handOut();

    std::string target_;
    std::string bytes_;  // what is written so far, in no list until complete
    int id_ = 0;
    bool streamed_ = false;  // its pieces go to the sink
    bool open_ = false;
};

// Every file completed since the last call and kept here, by name; they are
// the caller's now.
std::map<std::string, std::string> takeMemoryFiles();

}  // namespace demo3d::outputs
