// Output files on a Windows disk: hidden while written, moved into place,
// through the wide-character calls.
#include <windows.h>

#include <algorithm>
#include <string>

#include "outputs/file/diskfile.h"
#include "process/quote.h"
#include "process/utf16_windows.h"

namespace demo3d::outputs {

namespace {

// The full path of a name, or the name where it has none.
std::wstring fullPath(const std::wstring& name) {
    // Called without a buffer, this returns the length needed with the closing null; the second
    // call returns the length without it. So "C:\a" gives 5, then 4, and n >= size means the path
    // no longer fitted the buffer.
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return name;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return name;
    full.resize(n);
    return full;
}

// The system allocates the text, which has to go back through LocalFree. Its messages end in a
// full stop and a line break, trimmed here so that the text can stand after a path. A code without
// a text of its own reads like "error 1234".
std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n && text ? process::narrowed(std::wstring_view(text, n)) : "error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// The default argument is read at the call, so a caller must come here before any other system
// call changes the last error, or pass on a code it saved.
std::string reason(const std::string& path, DWORD error = GetLastError()) {
    return process::quote(path) + ": " + systemMessage(error);
}

// Opens what exists under `target` to see whether it is a file on a disk.
DWORD typeOf(const std::string& target) {
    // Asking for no access, only for the type, lets this succeed where a read or write would be
    // refused. A name with nothing behind it gives FILE_TYPE_UNKNOWN, which open treats as an
    // ordinary file to be made.
    HANDLE h = CreateFileW(systemPath(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type;
}

}  // namespace

std::wstring systemPath(const std::string& name) {
    std::wstring wide = process::widened(name);
    // Windows' own margin below MAX_PATH, for a folder's 8.3 name.
    constexpr std::size_t kLong = MAX_PATH - 12;
    const std::wstring full = fullPath(wide);
    if (full.size() < kLong || full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return wide;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() > 2 && full[1] == L':') return L"\\\\?\\" + full;
    return wide;
}

// A device or pipe is opened itself and written directly. Any other target, there or not, gets a
// new temporary in the same folder, so that commit can move it into place by renaming; until then
// an existing target is untouched.
bool DiskFile::open(const std::string& target, std::string& why) {
    abandon();
    target_ = target;
    if (target.empty()) {
        why = "empty file name";
        return false;
    }
    const DWORD attributes = GetFileAttributesW(systemPath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        why = process::quote(target) + ": is a directory";
        return false;
    }
    const DWORD type = typeOf(target);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        HANDLE h = CreateFileW(systemPath(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            why = reason(target);
            return false;
        }
        handle_ = h;
        // With temp_ left empty, commit and abandon only close the handle and have no file to move
        // or delete.
        direct_ = true;
        return true;
    }
    for (int attempt = 0;; ++attempt) {
        // For process 42, "a.png" is tried as "a.png.tmp-42", then "a.png.tmp-42-1" and so on.
        std::string candidate = target_;
        candidate.append(".tmp-").append(std::to_string(GetCurrentProcessId()));
        if (attempt) candidate.append("-").append(std::to_string(attempt));
        // Hidden while it is not complete; the move keeps the attributes, so
        // they are set back before it.
        HANDLE h = CreateFileW(systemPath(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            temp_ = candidate;
            return true;
        }
        const DWORD error = GetLastError();
        // Only a name already taken is worth another try; CREATE_NEW refuses it instead of opening
        // the file there. The last attempt is number 101, so 102 names are tried in all.
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 100) {
            why = reason(target, error);
            return false;
        }
    }
}

bool DiskFile::write(const void* data, std::size_t size, std::string& why) {
    HANDLE h = handle_;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile counts in 32 bits: 4 GiB cast directly would become 0 and the loop would never
        // advance. In steps of 1 GiB it takes four rounds.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr)) {
            why = reason(target_);
            return false;
        }
        // A call may take less than the chunk, so the next round starts from what was really
        // written.
        p += written;
        size -= written;
    }
    return true;
}

bool DiskFile::commit(std::string& why) {
    if (!handle_) {
        why = process::quote(target_) + ": nothing was written";
        return false;
    }
    if (direct_) {
        CloseHandle(handle_);
        handle_ = nullptr;
        direct_ = false;
        return true;
    }
    // Data that the disk refuses shows here at the latest.
    if (!FlushFileBuffers(handle_)) {
        why = reason(target_);
        abandon();
        return false;
    }
    // The handle was opened without FILE_SHARE_DELETE, so the move would be refused while it is
    // open.
    CloseHandle(handle_);
    handle_ = nullptr;
    const std::wstring temp = systemPath(temp_);
    SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(temp.c_str(), systemPath(target_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = reason(target_);
        // The handle is closed by now, so this only deletes the temporary. The reason is taken
        // first, since the deletion may change the last error.
        abandon();
        return false;
    }
    // The temporary's name no longer belongs to this object, and a later abandon must not delete
    // by it.
    temp_.clear();
    return true;
}

// Closes before deleting, because the open handle does not share deletion. Each member is reset,
// so calling it again, or with nothing open, does nothing.
void DiskFile::abandon() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
    if (!temp_.empty()) DeleteFileW(systemPath(temp_).c_str());
    temp_.clear();
    direct_ = false;
}

// Two names of one existing disk file give the same volume and file index, however they are
// spelled. What cannot be identified that way, a pipe included, is compared by its normalised
// path.
std::string DiskFile::identity(const std::string& target) {
    const std::wstring path = systemPath(target);
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened here.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(h);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        if (type == FILE_TYPE_CHAR) return "";
        if (known) {
            // The high half is widened before the shift, as shifting a 32-bit value by 32 is
            // undefined. High 1 and low 2 give 4294967298.
            return std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
        }
    }
    // Not there yet: the place it would be made, in one spelling (names do not
    // differ by case, and / and \ are the same).
    std::wstring place = fullPath(process::widened(target));
    // The same place named in the \\?\ form.
    if (place.rfind(L"\\\\?\\UNC\\", 0) == 0) place.replace(0, 8, L"\\\\");
    if (place.rfind(L"\\\\?\\", 0) == 0 && place.size() > 6 && place[5] == L':') place.erase(0, 4);
    CharLowerBuffW(place.data(), static_cast<DWORD>(place.size()));
    std::replace(place.begin(), place.end(), L'/', L'\\');
    return process::narrowed(place);
}

}  // namespace demo3d::outputs
