// Output files on a POSIX disk: unnamed or hidden while written, renamed into place.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <utility>

#include "outputs/file/diskfile.h"
#include "process/quote.h"
#include "process/signals.h"

namespace demo3d::outputs {

using process::quote;

namespace {

// Links followed at most, as the kernel does.
constexpr int kMostLinks = 40;
// Temporary names tried in turn: a run that was killed leaves its own behind.
constexpr int kMostAttempts = 100;
// How much of the target's name its temporary keeps: enough to tell whose it is.
constexpr std::size_t kTemporaryKeeps = 32;
// Once a stop signal has come, how long a reader may take nothing before its
// output is given up (a reader that is alive wakes well within it).
constexpr long kStopGraceNs = 500'000'000;

std::string reason(const std::string& path, int error = errno) { return quote(path) + ": " + std::strerror(error); }

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor of ours a name stands for (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N), or -1. Opened by name, such a file would be found again
// only where /proc is, and as a fresh file of its own, not the caller's.
int descriptorNamed(const std::string& path) {
    static const char* const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int fd = 0; fd < 3; ++fd)
        if (path == kStandard[fd]) return fd;
    const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                    "/proc/" + std::to_string(::getpid()) + "/fd/"};
    for (const std::string& prefix : prefixes) {
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        const char* first = path.data() + prefix.size();
        const char* last = path.data() + path.size();
        int fd = -1;
        const auto [end, ec] = std::from_chars(first, last, fd);
        if (ec == std::errc() && end == last && *first != '+') return fd;
    }
    return -1;
}

// fs.protected_symlinks; on where it cannot be read, as most systems set it.
bool protectedLinks() {
    static const bool on = [] {
        std::ifstream in("/proc/sys/fs/protected_symlinks");
        int value = 1;
        return !(in >> value) || value != 0;
    }();
    return on;
}

// Where a target leads: a descriptor of ours, or a name in a folder (held).
struct Place {
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
        if (folder >= 0) ::close(folder);
    }
    int takeFolder() { return std::exchange(folder, -1); }

    int descriptor = -1;
    int folder = -1;
    std::string leaf;
    bool exists = false;
    struct stat st {};  // the file's, when it exists
};

// Follows `target` to the file it names. The folders on the way are the
// kernel's to walk; a link in the last place is followed here, where a new
// file must be made beside what it names, and only as the kernel would follow
// it. False with `why`.
bool locate(const std::string& target, Place& place, std::string& why) {
    std::string path = target;
    int base = AT_FDCWD;  // where a link's relative text starts: its own folder
    for (int links = 0;; ++links) {
        if (const int fd = descriptorNamed(path); fd >= 0) {
            if (base >= 0) ::close(base);
            place.descriptor = fd;
            return true;
        }
        const std::string leaf = leafOf(path);
        int folder = -1;
        if (path.size() < PATH_MAX && !leaf.empty())
            folder = ::openat(base, folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = path.size() >= PATH_MAX ? ENAMETOOLONG : errno;
        if (base >= 0) ::close(base);
        if (leaf.empty() || leaf == "." || leaf == "..") {
            why = quote(target) + ": is a directory";
            return false;
        }
        if (folder < 0) {
            why = reason(target, error);
            return false;
        }
        place.folder = folder;
        place.leaf = leaf;
        if (::fstatat(folder, leaf.c_str(), &place.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return true;
            why = reason(target);
            return false;
        }
        if (!S_ISLNK(place.st.st_mode)) {
            place.exists = true;
            return true;
        }
        if (links == kMostLinks) {
            why = reason(target, ELOOP);
            return false;
        }
        struct stat in {};
        if (::fstat(folder, &in) != 0 || !mayFollowLink(in, place.st.st_uid, ::geteuid(), protectedLinks())) {
            why = quote(target) +
                  ": not followed: a link of another user in a shared folder (sticky and writable "
                  "by all), which the system does not follow";
            return false;
        }
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(folder, leaf.c_str(), text, sizeof text);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof text)) {
            why = reason(target, n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG);
            return false;
        }
        path.assign(text, static_cast<std::size_t>(n));
        base = place.takeFolder();
    }
}

// What the file `target` names is, where it exists.
bool fileOf(const std::string& target, struct stat& st) {
    Place place;
    std::string why;
    if (!locate(target, place, why)) return false;
    if (place.descriptor >= 0) return ::fstat(place.descriptor, &st) == 0;
    st = place.st;
    return place.exists;
}

// A name for the temporary beside `leaf` that its folder takes however long
// `leaf` is: hidden, the start of the target's name (cut between characters)
// and the program's, and different for each process and attempt.
std::string temporaryName(const std::string& leaf, long nameMax, int attempt) {
    std::string suffix = ".demo3d-" + std::to_string(::getpid());
    if (attempt > 0) suffix.append("-").append(std::to_string(attempt));
    const long room = std::min(nameMax - 1 - static_cast<long>(suffix.size()), static_cast<long>(kTemporaryKeeps));
    std::size_t keep = std::min(leaf.size(), static_cast<std::size_t>(std::max(room, 0L)));
    while (keep > 0 && keep < leaf.size() && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
    std::string name = ".";
    name.append(leaf, 0, keep).append(suffix);
    return name;
}

// Waits until `fd` takes bytes (or has an error for the write to tell). False
// once a stop signal has come and it took nothing for a moment: a run ends
// whatever its reader does. The stop signals are let in only inside the wait,
// so that one never comes between the look at the flag and the wait.
bool awaitRoom(int fd) {
    const sigset_t stops = process::stopSignals();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    bool room = true;
    for (;;) {
        struct pollfd p = {fd, POLLOUT, 0};
        const struct timespec grace = {0, kStopGraceNs};
        const int n = ::ppoll(&p, 1, process::stopSignal() != 0 ? &grace : nullptr, &before);
        if (n == 0) room = false;
        if (n >= 0 || errno != EINTR) break;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return room;
}

}  // namespace

bool mayFollowLink(const struct stat& folder, uid_t linkOwner, uid_t follower, bool protectedLinks) {
    if (!protectedLinks) return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkOwner == follower || linkOwner == folder.st_uid;
}

bool DiskFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    Place place;
    if (!locate(target, place, why)) return false;
    if (place.descriptor >= 0) return openThrough(place.descriptor, why);
    folder_ = place.takeFolder();
    leaf_ = place.leaf;
    if (place.exists && S_ISDIR(place.st.st_mode)) {
        why = quote(target) + ": is a directory";
        abandon();
        return false;
    }
    if (place.exists && !S_ISREG(place.st.st_mode)) {
        // Without O_NONBLOCK a pipe with no reader would hold the start for
        // good; the file is our own, so it stays so and a write waits in ppoll.
        fd_ = ::openat(folder_, leaf_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd_ < 0) {
            why = errno == ENXIO && S_ISFIFO(place.st.st_mode) ? "nothing is reading " + quote(target) : reason(target);
            abandon();
            return false;
        }
        direct_ = true;
        return true;
    }
    // -1 is no limit.
    nameMax_ = ::fpathconf(folder_, _PC_NAME_MAX);
    if (nameMax_ < 0) nameMax_ = LONG_MAX;
    if (static_cast<long>(leaf_.size()) > nameMax_) {
        why = reason(target_, ENAMETOOLONG);
        abandon();
        return false;
    }
    replaces_ = place.exists;
    if (openTemporary(why)) return true;
    const int error = errno;
    // A folder that takes no new file, and a file in it the user may write:
    // written over, as `echo >` would.
    if (place.exists && (error == EACCES || error == EPERM)) {
        fd_ = ::openat(folder_, leaf_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ >= 0) {
            inPlace_ = true;
            why.clear();
            return true;
        }
    }
    abandon();
    return false;
}

// Written through descriptor `fd` of ours (the caller's standard output, say):
// where it goes is the caller's, even a file, so it is never replaced.
bool DiskFile::openThrough(int fd, std::string& why) {
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || flags < 0) {
        why = reason(target_);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = quote(target_) + ": is a directory";
        return false;
    }
    if ((flags & O_ACCMODE) == O_RDONLY || (flags & O_PATH)) {
        why = reason(target_, EBADF);
        return false;
    }
    direct_ = true;
    socket_ = S_ISSOCK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !socket_) {
        // A pipe or device opened again is ours to make non-blocking; the
        // caller's own stays as it was.
        fd_ = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ >= 0) return true;
        blocking_ = true;
    }
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) {
        why = reason(target_);
        direct_ = false;
        return false;
    }
    return true;
}

// An unnamed file in the folder, else a hidden one. A file that replaces
// another is made for its owner alone, and given the other's mode when done.
bool DiskFile::openTemporary(std::string& why) {
    const mode_t mode = replaces_ ? 0600 : 0666;
    if (temporary_ == Temporary::unnamed) {
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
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
        fd_ = ::openat(folder_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temp_ = temp;
            return true;
        }
        if (errno != EEXIST || attempt == kMostAttempts) {
            const int error = errno;
            why = reason(target_, error);
            errno = error;
            return false;
        }
    }
}

bool DiskFile::write(const void* data, std::size_t size, std::string& why) {
    if (inPlace_ && !written_ && ::ftruncate(fd_, 0) != 0) {
        why = reason(target_);
        return false;
    }
    written_ = true;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        if (direct_ && !awaitRoom(fd_)) {
            why = quote(target_) + ": not finished: the run was stopped and its reader took nothing";
            return false;
        }
        // A blocking pipe with room takes PIPE_BUF bytes without waiting.
        const std::size_t most = blocking_ ? std::min<std::size_t>(size, PIPE_BUF) : size;
        const ssize_t n = socket_ ? ::send(fd_, p, most, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd_, p, most);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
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

// The file it replaces keeps its permissions, and its owner and group where
// this process may give them (root, or a group it is in). Not set-user-ID and
// the like: what is written is a picture, never a program.
bool DiskFile::keepOwnership(std::string& why) {
    struct stat old {};
    if (::fstatat(folder_, leaf_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) return true;
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fchmod(fd_, old.st_mode & 0777) != 0) {
        why = reason(target_);
        return false;
    }
    return true;
}

bool DiskFile::commit(std::string& why) {
    if (fd_ < 0) {
        why = quote(target_) + ": nothing was written";
        return false;
    }
    if (direct_ || inPlace_) {
        bool ok = !inPlace_ || written_ || ::ftruncate(fd_, 0) == 0;
        ok = ::close(fd_) == 0 && ok;
        if (!ok) why = reason(target_);
        fd_ = -1;
        abandon();
        return ok;
    }
    if ((replaces_ && !keepOwnership(why)) || (unnamed_ && !name(why))) {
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
    // Written over and not finished: an empty file says so better than half a one.
    if (inPlace_ && written_ && fd_ >= 0) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd_, 0);
    }
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
    fd_ = -1;
    folder_ = -1;
    direct_ = unnamed_ = inPlace_ = written_ = socket_ = blocking_ = replaces_ = false;
}

std::string DiskFile::identity(const std::string& target) {
    Place place;
    std::string why;
    struct stat st {};
    // Not to be followed, or not there: the open says why.
    if (!locate(target, place, why) || (place.descriptor >= 0 && ::fstat(place.descriptor, &st) != 0)) return target;
    if (place.descriptor < 0 && !place.exists) {
        // Not made yet: its place, the folder as the file system knows it.
        if (::fstat(place.folder, &st) != 0) return target;
        return "in " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + " " + place.leaf;
    }
    if (place.descriptor < 0) st = place.st;
    if (S_ISCHR(st.st_mode)) return "";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool DiskFile::sameAsDescriptor(const std::string& target, int fd) {
    struct stat file {
    }, open{};
    if (!fileOf(target, file) || ::fstat(fd, &open) != 0) return false;
    // /dev/tty: the terminal of this process's session, whichever it is.
    if (S_ISCHR(file.st_mode) && file.st_rdev == makedev(5, 0)) return ::isatty(fd) && ::tcgetsid(fd) == ::getsid(0);
    if (S_ISCHR(file.st_mode) && S_ISCHR(open.st_mode)) return file.st_rdev == open.st_rdev;
    return file.st_dev == open.st_dev && file.st_ino == open.st_ino;
}

}  // namespace demo3d::outputs
