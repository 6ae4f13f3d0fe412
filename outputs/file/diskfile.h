// Output files on disk, each written under a temporary and put over its
// target only when complete; a target that is a device (/dev/stdout, a pipe,
// NUL, CON) is written directly, since replacing it would replace the device.
//
// POSIX (diskfile_posix.cpp): while it is written a file is unnamed where the
// file system allows it (so not even a crash or SIGKILL leaves a trace), else
// under a short hidden name beside its target, renamed over the target when
// complete, with the mode, owner and group of the file it replaces. A name for
// a descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) and a target that is
// not a regular file (a pipe, a terminal) are written through, never
// replaced; so is a file whose folder takes no temporary. Symbolic links are
// followed, dangling or not, as the kernel would follow them.
//
// Windows (diskfile_windows.cpp): a hidden temporary name beside the target,
// moved over it with MoveFileEx, which replaces a file in one step. Names are
// in UTF-8 and reach Windows in UTF-16 (systemPath).
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    // Goes on after signals, but on POSIX gives up on a reader that takes
    // nothing for a moment once a stop signal has come.
    bool write(const void* data, std::size_t size, std::string& why) override;
    bool commit(std::string& why) override;
    void abandon() override;

    // One string for each file however it is named: the device and inode (on
    // Windows the volume and file index) of a file that exists, else its
    // folder's and its name (on Windows its full path in one spelling: names
    // do not differ by case, / is \).
    static std::string identity(const std::string& target);
#ifndef _WIN32
    // Whether `target` is the file (or the same device) open on descriptor `fd`.
    static bool sameAsDescriptor(const std::string& target, int fd);
#endif

private:
    std::string target_;   // as the user named it
    std::string temp_;     // its temporary name, while it has one
    bool direct_ = false;  // written through to a device, pipe or descriptor
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    bool openThrough(int fd, std::string& why);
    bool openTemporary(std::string& why);
    bool name(std::string& why);
    bool keepOwnership(std::string& why);

    Temporary temporary_;
    std::string leaf_;  // the file written, links followed: its name in folder_
    long nameMax_ = 0;  // the longest name folder_ takes
    int folder_ = -1;   // where it is put, held so that a long path is walked once
    int fd_ = -1;
    bool unnamed_ = false;   // in no folder until it is complete
    bool inPlace_ = false;   // an existing file written over, its folder taking no temporary
    bool written_ = false;   // anything has gone to it
    bool socket_ = false;    // sent to without blocking, whatever the descriptor's flags
    bool blocking_ = false;  // a descriptor shared with others: its flags are left alone
    bool replaces_ = false;  // a file of that name was there when it was opened
#endif
};

#ifdef _WIN32
// A name as Windows' wide-character calls take it. A long one goes as its full
// path in the \\?\ form, which MAX_PATH does not limit (nor the .tmp-PID
// suffix push over it); that form is taken as it is, so it is given only the
// full path, which is already in one spelling. Devices and names already in
// either form are left as they are.
std::wstring systemPath(const std::string& name);
#else
// Whether a link that lies in `folder` and belongs to `linkOwner` may be
// followed by `follower`, by the kernel's rule for shared folders when
// `protectedLinks` (fs.protected_symlinks) is on: in a sticky folder anyone may
// write to, only the links of the follower or of the folder's owner.
bool mayFollowLink(const struct stat& folder, uid_t linkOwner, uid_t follower, bool protectedLinks);
#endif

}  // namespace demo3d::outputs
