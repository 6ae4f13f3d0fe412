// Output files: unnamed until complete where the file system allows it (so not
// even a crash or SIGKILL leaves a temporary file), a named temporary file
// beside the target where it does not.
#include "outputs/file/outfile.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace demo3d::display {

namespace {

// Links followed at most, as the kernel does.
constexpr int kMostLinks = 40;

std::string reason(const std::string& path, int error = errno) { return path + ": " + std::strerror(error); }

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool followLinks(const std::string& target, std::string& file, std::string& why) {
    file = target;
    for (int i = 0; i < kMostLinks; ++i) {
        struct stat st{};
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

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A link that names nothing yet is followed by hand; one that names a file
    // by the system, which also knows /dev/stdout's (whose target is no path).
    path_ = target;
    if (!exists && !followLinks(target, path_, why)) return false;
    if (exists && S_ISREG(st.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            path_ = real;
            std::free(real);
        }
    }
    if (exists && S_ISDIR(st.st_mode)) {
        why = target + ": is a directory";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // Without O_NONBLOCK a pipe with no reader would hold the start for good.
        fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            why = errno == ENXIO && S_ISFIFO(st.st_mode) ? "nothing is reading " + target : reason(target);
            return false;
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags != -1) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        direct_ = true;
        return true;
    }
    const std::string folder = folderOf(path_);
    // The umask applies as to any new file.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        // It is named later through /proc; without /proc, a named temporary file.
        if (::access("/proc/self/fd", X_OK) == 0) {
            unnamed_ = true;
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    }
    // Where the file system has no unnamed files; where the folder cannot be
    // written, mkstemp gives the reason as well.
    std::string pattern = path_ + ".tmp-XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
        why = reason(target);
        return false;
    }
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // mkstemp makes 0600; a finished file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    temp_ = pattern;
    return true;
}

bool OutputFile::write(const void* data, std::size_t size, std::string& why) {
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

// Gives the unnamed file a temporary name beside its target.
bool OutputFile::name(std::string& why) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
        // Appended piece by piece: GCC 12 at -O3 sees a false overlap in a chain of +.
        std::string candidate = path_;
        candidate.append(".tmp-").append(std::to_string(::getpid()));
        if (attempt) candidate.append("-").append(std::to_string(attempt));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = candidate;
            return true;
        }
        if (errno != EEXIST || attempt > 100) {
            why = reason(target_);
            return false;
        }
    }
}

bool OutputFile::commit(std::string& why) {
    if (fd_ < 0) {
        why = target_ + ": nothing was written";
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
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        why = reason(target_);
        abandon();
        return false;
    }
    temp_.clear();
    const int fd = fd_;
    fd_ = -1;
    unnamed_ = false;
    // A file system that reports a failed write only now: the file is not whole.
    if (::close(fd) != 0) {
        why = reason(target_);
        ::unlink(path_.c_str());
        return false;
    }
    return true;
}

void OutputFile::abandon() {
    if (!temp_.empty() && ::unlink(temp_.c_str()) != 0 && fd_ >= 0) {
        // It cannot go (its folder made read-only, say): at least it takes no room.
        [[maybe_unused]] const int ignored = ::ftruncate(fd_, 0);
    }
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    direct_ = false;
    unnamed_ = false;
}

std::string fileIdentity(const std::string& target) {
    struct stat st{};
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

bool checkWritable(const std::string& target, std::string& why) {
    OutputFile probe;
    if (!probe.open(target, why)) return false;
    probe.abandon();
    return true;
}

}  // namespace demo3d::display
