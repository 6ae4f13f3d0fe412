/*
 * Output goes either to a temporary file that commit() renames over the target, or straight to a
 * target that is not a regular file. open() picks the way and leaves its mark in temp_ or direct_,
 * which commit() and abandon() then follow. Both end by clearing that state, so the destructor
 * finds nothing left to undo.
 */
#include "screens/display/capture/outfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace demo3d::display {

namespace {

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

OutputFile::~OutputFile() {
    if (!temp_.empty() || fd_ >= 0) abandon();
}

bool OutputFile::open(const std::string& target, std::string& why) {
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        why = target + ": is a directory";
        return false;
    }
    target_ = target;
    if (exists && !S_ISREG(st.st_mode)) {
        // No O_CREAT: the target was just seen to exist, and nothing is made if it has gone since.
        fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            why = reason(target);
            return false;
        }
        direct_ = true;
        return true;
    }
    // Through a symbolic link, the file it names is the one replaced, not the link.
    path_ = target;
    struct stat lst{};
    if (exists && ::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            path_ = real;
            std::free(real);
        }
    }
    // Beside the final path, since rename() cannot cross file systems. mkstemp fills in the X's in
    // place, so `pattern` then holds the real name.
    std::string pattern = path_ + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        why = reason(target);
        return false;
    }
    // mkstemp makes 0600; a finished file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Set only once the file exists, so abandon() never unlinks a name that was not created.
    temp_ = pattern;
    fd_ = fd;
    return true;
}

bool OutputFile::commit(std::string& why, bool closed) {
    if (direct_) {
        const bool ok = closed || fd_ < 0 || ::close(fd_) == 0;
        if (!ok) why = reason(target_);
        fd_ = -1;
        direct_ = false;
        return ok;
    }
    if (temp_.empty()) {
        why = target_ + ": nothing was written";
        return false;
    }
    if (!closed && fd_ >= 0) {
        if (::close(fd_) != 0) {
            // The descriptor is given up even when close fails; closing it again could hit a
            // number already reused.
            fd_ = -1;
            why = reason(target_);
            abandon(true);
            return false;
        }
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        why = reason(target_);
        abandon(true);
        return false;
    }
    temp_.clear();
    return true;
}

void OutputFile::abandon(bool closed) {
    if (!closed && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    direct_ = false;
    // Direct output has no temporary name, so the target itself is never unlinked.
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool checkWritable(const std::string& target, std::string& why) {
    OutputFile probe;
    if (!probe.open(target, why)) return false;
    probe.abandon();
    return true;
}

}  // namespace demo3d::display
