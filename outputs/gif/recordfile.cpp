// A recording reaches its file in large writes, not one a GIF block; the
// first that fails stops it, and its reason is kept for the user.
#include "outputs/gif/recordfile.h"

namespace demo3d::outputs {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

bool RecordingFile::open(const std::string& target, std::string& why) {
    committed_ = false;
    if (!file_->open(target, why)) return false;
    buffer_.reserve(kBufferSize);
    return true;
}

bool RecordingFile::write(const std::uint8_t* data, std::size_t size) {
    if (!error_.empty() || !file_->isOpen()) return false;
    if (buffer_.size() + size > kBufferSize && !flush()) return false;
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

bool RecordingFile::flush() {
    if (!file_->write(buffer_.data(), buffer_.size(), error_)) return false;
    buffer_.clear();
    return true;
}

bool RecordingFile::commit(std::string& why) {
    if (!error_.empty() || !flush()) {
        why = error_;
        abandon();
        return false;
    }
    committed_ = file_->commit(why);
    return committed_;
}

void RecordingFile::abandon() {
    file_->abandon();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

}  // namespace demo3d::outputs
