#include "outputs/file/memoryfile.h"

#include <utility>

#include "process/quote.h"

namespace demo3d::outputs {

namespace {

std::map<std::string, std::string>& files() {
    static std::map<std::string, std::string> kept;
    return kept;
}

}  // namespace

bool MemoryFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    open_ = true;
    return true;
}

bool MemoryFile::write(const void* data, std::size_t size, std::string&) {
    bytes_.append(static_cast<const char*>(data), size);
    return true;
}

bool MemoryFile::commit(std::string& why) {
    if (!open_) {
        why = process::quote(target_) + ": nothing was written";
        return false;
    }
    files()[target_] = std::move(bytes_);
    abandon();
    return true;
}

void MemoryFile::abandon() {
    bytes_.clear();
    open_ = false;
}

std::map<std::string, std::string> takeMemoryFiles() { return std::exchange(files(), {}); }

}  // namespace demo3d::outputs
