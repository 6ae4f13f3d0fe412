// Output files on disk, each written under a temporary and put over its
// target only when complete; a target that is a device (/dev/stdout, a pipe,
// NUL, CON) is written directly, since replacing it would replace the device.
//
// POSIX (diskfile_posix.cpp): while it is written a file is unnamed where the
// file system allows it (so not even a crash or SIGKILL leaves a trace), else
// under a short hidden name beside its target, renamed over the target when
// complete. Symbolic links are followed, dangling or not: the file a link
// names is the one written.
//
// Windows (diskfile_windows.cpp): a hidden temporary name beside the target,
// moved over it with MoveFileEx, which replaces a file in one step. Names are
// in the system's code page, as the command line gives them.
#pragma once

#include <string>

#include "outputs/file/outputfile.h"

namespace demo3d::outputs {

class DiskFile final : public OutputFile {
public:
#ifndef _WIN32
    enum class Temporary{
        unnamed,  // where the system can make one, else named
        named,    // always a name beside the target
    };

    explicit DiskFile(Temporary temporary = Temporary::unnamed) : temporary_(temporary) {}
#endif
    ~DiskFile() override { abandon(); }

    // Also refuses a name the file system cannot take: a last part longer than
    // its folder allows, a path longer than the system's limit.
    bool open(const std::string& target, std::string& why) override;
#ifdef _WIN32
    bool isOpen() const override { return handle_ != nullptr; }
#else
    bool isOpen() const override { return fd_ >= 0; }
#endif
    bool direct() const override { return direct_; }
    // Goes on after signals.
    bool write(const void* data, std::size_t size, std::string& why) override;
    bool commit(std::string& why) override;
    void abandon() override;

    // One string for each file however it is named: the device and inode (on
    // Windows the volume and file index) of a file that exists, else its full
    // path (on Windows in one spelling: names do not differ by case, / is \).
    static std::string identity(const std::string& target);

private:
    std::string target_;  // as the user named it
    std::string temp_;    // its temporary name, while it has one
    bool direct_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    bool openFolder(const std::string& path, std::string& why);
    bool name(std::string& why);

    Temporary temporary_;
    std::string leaf_;  // the file written, links followed: its name in folder_
    long nameMax_ = 0;  // the longest name folder_ takes
    int folder_ = -1;   // where it is put, held so that a long path is walked once
    int fd_ = -1;
    bool unnamed_ = false;  // in no folder until it is complete
#endif
};

}  // namespace demo3d::outputs
