// Streams a recording to its output file with plain write(2), so that every
// failure is seen with its errno and a write cut short by a signal goes on.
#include "screens/display/capture/gif/recordfile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace demo3d::display {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

}  // namespace

bool RecordingFile::open(const std::string& target, std::string& why) {
    target_ = target;
    // Over a file size limit a write should fail like a full disk, not kill the run.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!file_.open(target, why)) return false;
    fd_ = file_.fd();
    buffer_.reserve(kBufferSize);
    return true;
}

bool RecordingFile::write(const std::uint8_t* data, std::size_t size) {
    if (!error_.empty() || fd_ < 0) return false;
    if (buffer_.size() + size > kBufferSize && !flush()) return false;
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

bool RecordingFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            // Stop signals do not restart system calls.
            if (errno == EINTR) continue;
            error_ = reason(target_);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool RecordingFile::commit(std::string& why) {
    if (!error_.empty() || !flush()) {
        why = error_;
        abandon();
        return false;
    }
    fd_ = -1;
    return file_.commit(why);
}

void RecordingFile::abandon() {
    file_.abandon();
    fd_ = -1;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

}  // namespace demo3d::display
