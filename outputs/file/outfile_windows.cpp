// Output files on Windows: written under a temporary name beside the target,
// then moved over it with MoveFileEx, which replaces a file in one step. A
// device (NUL, CON, a named pipe) is written directly. Names are in the
// system's code page, as the command line gives them.
#include "outputs/file/outfile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace demo3d::display {

namespace {

std::string systemMessage(DWORD error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

std::string reason(const std::string& path, DWORD error = GetLastError()) {
    return path + ": " + systemMessage(error);
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The handle as a C runtime descriptor, which is what the class keeps.
int descriptorOf(HANDLE h) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

// Opens what exists under `target` to see whether it is a file on a disk.
DWORD typeOf(const std::string& target) {
    HANDLE h = CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type;
}

}  // namespace

// Windows programs rarely meet links; the name is the file.
bool followLinks(const std::string& target, std::string& file, std::string&) {
    file = target;
    return true;
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    path_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = target + ": is a directory";
        return false;
    }
    const DWORD type = typeOf(target);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        HANDLE h = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            why = reason(target);
            return false;
        }
        fd_ = descriptorOf(h);
        direct_ = fd_ >= 0;
        if (!direct_) why = target + ": cannot be written";
        return direct_;
    }
    for (int attempt = 0;; ++attempt) {
        std::string candidate = path_;
        candidate.append(".tmp-").append(std::to_string(GetCurrentProcessId()));
        if (attempt) candidate.append("-").append(std::to_string(attempt));
        // Hidden while it is not complete; the move keeps the attributes, so
        // they are set back before it.
        HANDLE h = CreateFileA(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            fd_ = descriptorOf(h);
            if (fd_ < 0) {
                DeleteFileA(candidate.c_str());
                why = target + ": cannot be written";
                return false;
            }
            temp_ = candidate;
            return true;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 100) {
            why = reason(target, error);
            return false;
        }
    }
}

bool OutputFile::write(const void* data, std::size_t size, std::string& why) {
    HANDLE h = handleOf(fd_);
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr)) {
            why = reason(target_);
            return false;
        }
        p += written;
        size -= written;
    }
    return true;
}

bool OutputFile::commit(std::string& why) {
    if (fd_ < 0) {
        why = target_ + ": nothing was written";
        return false;
    }
    if (direct_) {
        _close(fd_);
        fd_ = -1;
        direct_ = false;
        return true;
    }
    // Data that the disk refuses shows here at the latest.
    if (!FlushFileBuffers(handleOf(fd_))) {
        why = reason(target_);
        abandon();
        return false;
    }
    _close(fd_);
    fd_ = -1;
    SetFileAttributesA(temp_.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = reason(target_);
        abandon();
        return false;
    }
    temp_.clear();
    return true;
}

void OutputFile::abandon() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    if (!temp_.empty()) DeleteFileA(temp_.c_str());
    temp_.clear();
    direct_ = false;
    unnamed_ = false;
}

std::string fileIdentity(const std::string& target) {
    HANDLE h = CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(h);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        if (type == FILE_TYPE_CHAR) return "";
        if (known) {
            return std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
        }
    }
    // Not there yet: the place it would be made, in one spelling (names do not
    // differ by case, and / and \ are the same).
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(target.c_str(), sizeof full, full, nullptr);
    std::string place = n > 0 && n < sizeof full ? std::string(full, n) : target;
    for (char& c : place) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return place;
}

bool checkWritable(const std::string& target, std::string& why) {
    OutputFile probe;
    if (!probe.open(target, why)) return false;
    probe.abandon();
    return true;
}

}  // namespace demo3d::display
