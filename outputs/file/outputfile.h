// A file written where no one sees it until it is complete, then put in place
// under its name, so that a failure or a signal never leaves half a file.
// A target that exists and is not a regular file (/dev/stdout, a pipe) is
// written directly: renaming over it would replace the device. Symbolic links
// are followed, dangling or not: the file a link names is the one written.
#pragma once

#include <cstddef>
#include <string>

namespace demo3d::display {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // abandons what is not committed

    // Makes the unnamed file (or opens the device or pipe) and never blocks:
    // a pipe nobody reads is refused. False with `why`.
    bool open(const std::string& target, std::string& why);
    bool isOpen() const { return fd_ >= 0; }
    // Written straight to a device or pipe: nothing to put in place.
    bool direct() const { return direct_; }

    // Writes all of it, going on after signals; false with `why` (the reason
    // the system gave, the target named).
    bool write(const void* data, std::size_t size, std::string& why);
    // Puts the file in place under its name and closes it; false with `why`,
    // and then nothing is left of it.
    bool commit(std::string& why);
    // Closes it; nothing is left of what was written (a device keeps what it took).
    void abandon();

private:
    bool name(std::string& why);

    std::string target_;  // as the user named it
    std::string path_;    // the file written: links followed
    std::string temp_;    // its temporary name, while it has one
    int fd_ = -1;
    bool direct_ = false;
    bool unnamed_ = false;  // O_TMPFILE: not in any folder until it is complete
    std::string bytes_;     // kept in memory (memoryfile.h): what is written so far
};

// The file `target` names with its links followed, also when the last one
// points at nothing yet. False with `why` on a loop of links.
bool followLinks(const std::string& target, std::string& file, std::string& why);

// Whether `target` could be written: opens and abandons it.
bool checkWritable(const std::string& target, std::string& why);

// What makes two names one file: the file itself where it exists, else the
// place it would be made. Empty for a device, which can be written by many.
std::string fileIdentity(const std::string& target);

}  // namespace demo3d::display
