// Output files on disk. While it is written a file is unnamed where the file
// system allows it (so not even a crash or SIGKILL leaves a trace), else under
// a short hidden name beside its target; it is renamed over the target when
// complete. A target that exists and is not a regular file (/dev/stdout, a
// pipe) is written directly: renaming over it would replace the device.
// Symbolic links are followed, dangling or not: the file a link names is the
// one written.
#pragma once

#include <string>

#include "outputs/file/outputfile.h"

namespace demo3d::display {

class DiskFile final : public OutputFile {
public:
    enum class Temporary {
        unnamed,  // where the system can make one, else named
        named,    // always a name beside the target
    };

    explicit DiskFile(Temporary temporary = Temporary::unnamed) : temporary_(temporary) {}
    ~DiskFile() override { abandon(); }

    // Also refuses a name the file system cannot take: a last part longer than
    // its folder allows, a path longer than the system's limit.
    bool open(const std::string& target, std::string& why) override;
    bool isOpen() const override { return fd_ >= 0; }
    bool direct() const override { return direct_; }
    // Goes on after signals.
    bool write(const void* data, std::size_t size, std::string& why) override;
    bool commit(std::string& why) override;
    void abandon() override;

    static std::string identity(const std::string& target);

private:
    bool openFolder(const std::string& path, std::string& why);
    bool name(std::string& why);

    Temporary temporary_;
    std::string target_;  // as the user named it
    std::string leaf_;    // the file written, links followed: its name in folder_
    std::string temp_;    // its temporary name in folder_, while it has one
    long nameMax_ = 0;    // the longest name folder_ takes
    int folder_ = -1;     // where it is put, held so that a long path is walked once
    int fd_ = -1;
    bool direct_ = false;
    bool unnamed_ = false;  // in no folder until it is complete
};

}  // namespace demo3d::display
