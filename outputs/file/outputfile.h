// A file an output writes, seen under its name only once it is complete, so
// that a failure or a signal never leaves half a file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace demo3d::outputs {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    virtual ~OutputFile() = default;  // what is not committed is abandoned

    // Makes it ready to be written, or finds that `target` cannot be (a name
    // too long, a folder that is not there, a pipe nobody reads), without
    // blocking. False with `why`, which names the target.
    virtual bool open(const std::string& target, std::string& why) = 0;
    virtual bool isOpen() const = 0;
    // Written straight to where it goes (a device or pipe): there is nothing
    // to put in place, and closing it between open and write would be seen.
    virtual bool direct() const = 0;

    // Writes all of it; false with `why` (the reason the system gave, the
    // target named).
    virtual bool write(const void* data, std::size_t size, std::string& why) = 0;
    // Puts the file in place under its name and closes it; false with `why`,
    // and then nothing is left of it.
    virtual bool commit(std::string& why) = 0;
    // Closes it; nothing is left of what was written (a device keeps what it took).
    virtual void abandon() = 0;
};

// A file of the kind this build writes: on disk, or kept in memory where
// there is no file system to write to (the browser).
std::unique_ptr<OutputFile> makeOutputFile();

// What makes two names one file of that kind: the file itself where it
// exists, else the place it would be made. Empty for a device, which can be
// written by many.
std::string fileIdentity(const std::string& target);

// Whether `target` is where standard output goes (the same file, or the same
// terminal by another name): a backend that draws there cannot share it.
bool isStandardOutput(const std::string& target);

}  // namespace demo3d::outputs
