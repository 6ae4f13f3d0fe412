// Output files where there is no file system to write to (the browser): each
// is kept in memory under its name once complete, for the page to take.
#include "outputs/file/memoryfile.h"

#include <utility>

#include "outputs/file/outfile.h"

namespace demo3d::display {

namespace {

std::map<std::string, std::string>& files() {
    static std::map<std::string, std::string> kept;
    return kept;
}

}  // namespace

bool followLinks(const std::string& target, std::string& file, std::string&) {
    file = target;
    return true;
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    fd_ = 0;
    unnamed_ = true;  // in no list until complete
    return true;
}

bool OutputFile::write(const void* data, std::size_t size, std::string&) {
    bytes_.append(static_cast<const char*>(data), size);
    return true;
}

bool OutputFile::commit(std::string& why) {
    if (fd_ < 0) {
        why = target_ + ": nothing was written";
        return false;
    }
    files()[target_] = std::move(bytes_);
    abandon();
    return true;
}

void OutputFile::abandon() {
    bytes_.clear();
    fd_ = -1;
    unnamed_ = false;
}

bool checkWritable(const std::string& target, std::string& why) {
    OutputFile probe;
    return probe.open(target, why);
}

std::string fileIdentity(const std::string& target) { return target; }

std::map<std::string, std::string> takeMemoryFiles() { return std::exchange(files(), {}); }

}  // namespace demo3d::display
