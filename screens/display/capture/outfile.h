// A file written under a temporary name beside its target and renamed into
// place only when complete, so a failure never leaves half a file behind.
// A target that exists and is not a regular file (/dev/stdout, a pipe) is
// written directly: renaming over it would replace the device. A symbolic
// link is followed, so the file it names is replaced.
#pragma once

#include <cstdio>
#include <string>

namespace demo3d::display {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // abandons what is not committed

    // Creates the temporary file; false with `why` when it cannot be made.
    bool open(const std::string& target, std::string& why);
    int fd() const { return fd_; }

    // Flushes, closes and renames into place. `closed` says the caller's
    // library has closed the descriptor already.
    bool commit(std::string& why, bool closed = false);
    // Removes the temporary file.
    void abandon(bool closed = false);

private:
    std::string target_;  // as the user named it
    std::string path_;    // what the temporary file is renamed to
    std::string temp_;
    int fd_ = -1;
    bool direct_ = false;
};

// Whether `target` could be written: makes and removes a temporary file beside it.
bool checkWritable(const std::string& target, std::string& why);

}  // namespace demo3d::display
