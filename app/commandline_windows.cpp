// The command line and the console on Windows, in UTF-8 inside.
#include "app/commandline_windows.h"

// windows.h first: shellapi.h needs it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <new>

#include "process/utf16_windows.h"

namespace demo3d {

std::vector<std::string> commandLineWords() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> line;
    if (!words) return line;
    for (int i = 0; i < count; ++i) line.push_back(process::narrowed(words[i]));
    LocalFree(words);
    return line;
}

CommandLine::CommandLine() : words_(commandLineWords()) {
    for (const std::string& word : words_) pointers_.push_back(word.c_str());
    pointers_.push_back(nullptr);
}

namespace {

bool consoleFreed = false;

// Wine shows the Unix terminal it was started from as a console whose window
// is hidden; Windows' own consoles have a window that shows, or a terminal's
// stand-in for one.
bool wineTerminal(HWND console) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") && !IsWindowVisible(console);
}

}  // namespace

void freeOwnConsole() {
    HWND console = GetConsoleWindow();
    DWORD processes[2];
    if (!console || GetConsoleProcessList(processes, 2) != 1 || wineTerminal(console)) return;
    consoleFreed = FreeConsole() != 0;
}

bool writeText(std::FILE* stream, std::string_view text) {
    // With no memory left for the conversion (the message may be that memory
    // ran out), the bytes go as they are.
    try {
        if (consoleFreed && stream == stderr) {
            std::wstring message = process::widened(text);
            while (!message.empty() && message.back() == L'\n') message.pop_back();
            return MessageBoxW(nullptr, message.c_str(), L"demo3d", MB_ICONERROR | MB_OK) != 0;
        }
        HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        if ((stream == stdout || stream == stderr) && console != INVALID_HANDLE_VALUE &&
            GetConsoleMode(console, &mode)) {
            // What stdio holds goes first, so that the order stays.
            std::fflush(stream);
            const std::wstring wide = process::widened(text);
            DWORD written = 0;
            return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
        }
    } catch (const std::bad_alloc&) {
    }
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace demo3d
