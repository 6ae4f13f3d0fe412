// Output files on a POSIX disk: unnamed or hidden while written, renamed into place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "outputs/file/diskfile.h"
#include "process/quote.h"

namespace demo3d::outputs {

namespace {

// Links followed at most, as the kernel does.
constexpr int kMostLinks = 40;
// Temporary names tried in turn: a run that was killed leaves its own behind.
constexpr int kMostAttempts = 100;

std::string reason(const std::string& path, int error = errno) {
    return process::quote(path) + ": " + std::strerror(error);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file `target` names with its links followed, also when the last one
// points at nothing yet. False with `why` on a loop of links.
bool followLinks(const std::string& target, std::string& file, std::string& why) {
    file = target;
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(file.c_str(), buf, sizeof buf - 1);
        if (n < 0) {
            why = reason(target);
            return false;
        }
        const std::string to(buf, static_cast<std::size_t>(n));
        file = to.front() == '/' || file.find('/') == std::string::npos ? to : folderOf(file) + "/" + to;
    }
    why = reason(target, ELOOP);
    return false;
}

// A name for the temporary beside `leaf` that its folder takes however long
// `leaf` is: hidden, the target's own name as far as it fits (cut between
// characters), and different for each process and attempt.
std::string temporaryName(const std::string& leaf, long nameMax, int attempt) {
    std::string suffix = ".tmp-" + std::to_string(::getpid());
    if (attempt > 0) suffix.append("-").append(std::to_string(attempt));
    const long room = nameMax - 1 - static_cast<long>(suffix.size());
    std::size_t keep = std::min(leaf.size(), static_cast<std::size_t>(std::max(room, 0L)));
    while (keep > 0 && keep < leaf.size() && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    std::string name = ".";
    name.append(leaf, 0, keep).append(suffix);
    return name;
}

}  // namespace

bool DiskFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        why = process::quote(target) + ": is a directory";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // Without O_NONBLOCK a pipe with no reader would hold the start for good.
        fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            why = errno == ENXIO && S_ISFIFO(st.st_mode) ? "nothing is reading " + process::quote(target)
                                                         : reason(target);
            return false;
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags != -1) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        direct_ = true;
        return true;
    }
    // A link that names nothing yet is followed by hand; one that names a file
    // by the system.
    std::string path = target;
    if (!exists && !followLinks(target, path, why)) return false;
    if (exists) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    if (!openFolder(path, why)) {
        abandon();
        return false;
    }
    if (temporary_ == Temporary::unnamed) {
        // The umask applies as to any new file.
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // It is named later through its link in /proc; without that, a named
            // temporary file.
            if (::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) == 0) {
                unnamed_ = true;
                return true;
            }
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Where the file system has no unnamed files; where the folder cannot be
    // written, this gives the reason.
    for (int attempt = 0;; ++attempt) {
        const std::string temp = temporaryName(leaf_, nameMax_, attempt);
        fd_ = ::openat(folder_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = temp;
            return true;
        }
        if (errno != EEXIST || attempt == kMostAttempts) {
            why = reason(target);
            abandon();
            return false;
        }
    }
}

// Holds the folder of `path` (links followed) and checks that it takes the name.
bool DiskFile::openFolder(const std::string& path, std::string& why) {
    // Held by its folder it could be written, but no other program could open it.
    if (path.size() >= PATH_MAX) {
        why = reason(target_, ENAMETOOLONG);
        return false;
    }
    folder_ = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        why = reason(target_);
        return false;
    }
    leaf_ = leafOf(path);
    if (leaf_.empty()) {
        why = process::quote(target_) + ": is a directory";
        return false;
    }
    // -1 is no limit.
    nameMax_ = ::fpathconf(folder_, _PC_NAME_MAX);
    if (nameMax_ < 0) nameMax_ = LONG_MAX;
    if (static_cast<long>(leaf_.size()) > nameMax_) {
        why = reason(target_, ENAMETOOLONG);
        return false;
    }
    return true;
}

bool DiskFile::write(const void* data, std::size_t size, std::string& why) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = reason(target_);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Gives the unnamed file its temporary name, from which it is renamed over
// the target: a link cannot replace a file that is there.
bool DiskFile::name(std::string& why) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
        const std::string temp = temporaryName(leaf_, nameMax_, attempt);
        if (::linkat(AT_FDCWD, self.c_str(), folder_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = temp;
            return true;
        }
        if (errno != EEXIST || attempt == kMostAttempts) {
            why = reason(target_);
            return false;
        }
    }
}

bool DiskFile::commit(std::string& why) {
    if (fd_ < 0) {
        why = process::quote(target_) + ": nothing was written";
        return false;
    }
    if (direct_) {
        const bool ok = ::close(fd_) == 0;
        if (!ok) why = reason(target_);
        fd_ = -1;
        direct_ = false;
        return ok;
    }
    if (unnamed_ && !name(why)) {
        abandon();
        return false;
    }
    if (::renameat(folder_, temp_.c_str(), folder_, leaf_.c_str()) != 0) {
        why = reason(target_);
        abandon();
        return false;
    }
    temp_.clear();
    const int fd = fd_;
    fd_ = -1;
    // A file system that reports a failed write only now: the file is not whole.
    const bool ok = ::close(fd) == 0;
    if (!ok) {
        why = reason(target_);
        ::unlinkat(folder_, leaf_.c_str(), 0);
    }
    abandon();
    return ok;
}

void DiskFile::abandon() {
    if (!temp_.empty() && ::unlinkat(folder_, temp_.c_str(), 0) != 0 && fd_ >= 0) {
        // It cannot go (its folder made read-only, say): at least it takes no room.
        [[maybe_unused]] const int ignored = ::ftruncate(fd_, 0);
    }
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
    fd_ = -1;
    folder_ = -1;
    direct_ = false;
    unnamed_ = false;
}

std::string DiskFile::identity(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode)) return "";
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    std::string file, why;
    if (!followLinks(target, file, why)) file = target;
    std::error_code ec;
    const auto place = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec), ec);
    return ec ? file : place.string();
}

}  // namespace demo3d::outputs
