// Files in memory, and in the browser their pieces handed to the page as they
// are written.
#include "outputs/file/memoryfile.h"

#include <utility>

#include "process/quote.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's side (web/page.js): it keeps the pieces outside the program's memory.
EM_JS(void, pageFilePiece, (int id, const char* data, std::size_t size),
      { Module.page.filePiece(id, HEAPU8.slice(data, data + size)); });
EM_JS(void, pageFileDone, (int id, const char* name), { Module.page.fileDone(id, UTF8ToString(name)); });
EM_JS(void, pageFileDropped, (int id), { Module.page.fileDropped(id); });
#endif

namespace demo3d::outputs {

namespace {

// A static inside a function is made at first use, so it is ready whichever file's statics are
// initialised first.
std::map<std::string, std::string>& files() {
    static std::map<std::string, std::string> kept;
    return kept;
}

MemoryFileSink& sink() {
#ifdef __EMSCRIPTEN__
    static MemoryFileSink current{
        [](int id, const char* data, std::size_t size) { pageFilePiece(id, data, size); },
        [](int id, const std::string& name) { pageFileDone(id, name.c_str()); },
        [](int id) { pageFileDropped(id); },
    };
#else
    static MemoryFileSink current;
#endif
    return current;
}

int lastId = 0;

}  // namespace

void setMemoryFileSink(MemoryFileSink next) { sink() = std::move(next); }

bool MemoryFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    id_ = ++lastId;
    // Settled once for the whole file, by `piece` alone. A sink that sets `piece` must set `done`
    // too, since commit calls it unchecked; `dropped` may be empty.
    streamed_ = static_cast<bool>(sink().piece);
    open_ = true;
    return true;
}

// With 60000 bytes held, 10000 more would pass 65536, so the held ones go out first and the new
// ones are kept. A write of 65536 or more goes out uncopied; nothing is held by then, so the order
// stays right.
bool MemoryFile::write(const void* data, std::size_t size, std::string&) {
    if (streamed_ && bytes_.size() + size > kPieceSize) handOut();
    if (streamed_ && size >= kPieceSize) {
        sink().piece(id_, static_cast<const char*>(data), size);
        return true;
    }
    bytes_.append(static_cast<const char*>(data), size);
    return true;
}

void MemoryFile::handOut() {
    if (bytes_.empty()) return;
    sink().piece(id_, bytes_.data(), bytes_.size());
    bytes_.clear();
}

bool MemoryFile::commit(std::string& why) {
    if (!open_) {
        why = process::quote(target_) + ": nothing was written";
        return false;
    }
    if (streamed_) {
        handOut();
        sink().done(id_, target_);
        // Cleared so that the abandon below does not report as dropped a file just reported done.
        streamed_ = false;
    } else {
        // A second file completed under the same name replaces the first.
        files()[target_] = std::move(bytes_);
    }
    abandon();
    return true;
}

void MemoryFile::abandon() {
    if (open_ && streamed_ && sink().dropped) sink().dropped(id_);
    bytes_.clear();
    // clear alone may keep the capacity, and a file kept whole can be large.
    bytes_.shrink_to_fit();
    streamed_ = false;
    open_ = false;
}

// Leaves an empty map behind, so each file is handed over once.
std::map<std::string, std::string> takeMemoryFiles() { return std::exchange(files(), {}); }

}  // namespace demo3d::outputs
