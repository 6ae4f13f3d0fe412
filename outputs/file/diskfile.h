// Output files on disk. While it is written a file is unnamed where the file
// system allows it (so not even a crash or SIGKILL leaves a trace), else under
// a short hidden name beside its target; it is renamed over the target when
// complete, with the mode, owner and group of the file it replaces. A name for
// a descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) and a target that is
// not a regular file (a pipe, a terminal) are written through, never
// replaced; so is a file whose folder takes no temporary. Symbolic links are
// followed, dangling or not, as the kernel would follow them.
#pragma once

#include <sys/stat.h>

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
    // Goes on after signals, but gives up on a reader that takes nothing for a
    // moment once a stop signal has come.
    bool write(const void* data, std::size_t size, std::string& why) override;
    bool commit(std::string& why) override;
    void abandon() override;

    static std::string identity(const std::string& target);
    // Whether `target` is the file (or the same device) open on descriptor `fd`.
    static bool sameAsDescriptor(const std::string& target, int fd);

private:
    bool openThrough(int fd, std::string& why);
    bool openTemporary(std::string& why);
    bool name(std::string& why);
    bool keepOwnership(std::string& why);

    Temporary temporary_;
    std::string target_;  // as the user named it
    std::string leaf_;    // the file written, links followed: its name in folder_
    std::string temp_;    // its temporary name in folder_, while it has one
    long nameMax_ = 0;    // the longest name folder_ takes
    int folder_ = -1;     // where it is put, held so that a long path is walked once
    int fd_ = -1;
    bool direct_ = false;    // written through to a device, pipe or descriptor
    bool unnamed_ = false;   // in no folder until it is complete
    bool inPlace_ = false;   // an existing file written over, its folder taking no temporary
    bool written_ = false;   // anything has gone to it
    bool socket_ = false;    // sent to without blocking, whatever the descriptor's flags
    bool blocking_ = false;  // a descriptor shared with others: its flags are left alone
    bool replaces_ = false;  // a file of that name was there when it was opened
};

// Whether a link that lies in `folder` and belongs to `linkOwner` may be
// followed by `follower`, by the kernel's rule for shared folders when
// `protectedLinks` (fs.protected_symlinks) is on: in a sticky folder anyone may
// write to, only the links of the follower or of the folder's owner.
bool mayFollowLink(const struct stat& folder, uid_t linkOwner, uid_t follower, bool protectedLinks);

}  // namespace demo3d::display
