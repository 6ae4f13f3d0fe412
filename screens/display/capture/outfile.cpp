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
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        why = target + ": is a directory";
        return false;
    }
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            why = reason(target);
            return false;
        }
        target_ = target;
        fd_ = fd;
        direct_ = true;
        return true;
    }
    std::string pattern = target + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        why = reason(target);
        return false;
    }
    ::fchmod(fd, 0644 & ~[] {
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }());
    target_ = target;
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
            fd_ = -1;
            why = reason(target_);
            abandon(true);
            return false;
        }
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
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
