// Where a recording's bytes go as the run goes, buffered, into an output file
// (put in place under its name only when complete, or a device or pipe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outputs/file/outputfile.h"

namespace demo3d::outputs {

class RecordingFile {
public:
    // Opens or creates what the bytes go to; false with `why` when it cannot.
    bool open(const std::string& target, std::string& why);
    // Buffered; false once anything failed (see error()).
    bool write(const std::uint8_t* data, std::size_t size);
    // Everything written out and the file under its name; false with `why`.
    bool commit(std::string& why);
    // Nothing left of the file.
    void abandon();

    // Put in place (or written through) whole.
    bool committed() const { return committed_; }
    // Why the last write failed, empty if none did.
    const std::string& error() const { return error_; }

private:
    bool flush();

    std::unique_ptr<OutputFile> file_ = makeOutputFile();
    std::vector<std::uint8_t> buffer_;
    std::string error_;
    bool committed_ = false;
};

}  // namespace demo3d::outputs
