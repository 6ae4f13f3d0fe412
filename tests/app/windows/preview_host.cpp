// Plays the Screen Saver Settings dialog for demo3d.scr /p: makes a window,
// starts `SCR /p HWND` drawing into it, and once the file GO exists destroys
// the window, as the dialog does when its preview is over, and sees the
// screensaver end.
//   preview_host SCR GO  ->  "window HWND X Y W H", then "ended STATUS MS"
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Anything the screensaver does not draw stays this colour.
constexpr COLORREF kUntouched = RGB(255, 0, 255);
constexpr DWORD kMostWait = 20000;
constexpr DWORD kEndGrace = 3000;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void pumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: preview_host SCR GO\n");
        return 2;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = CreateSolidBrush(kUntouched);
    wc.lpszClassName = "demo3dPreviewHost";
    RegisterClassA(&wc);
    // The size of the preview in the settings dialog, about.
    RECT frame{0, 0, 320, 240};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window =
        CreateWindowA(wc.lpszClassName, "demo3d preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 1;
    pumpFor(300);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT client{};
    GetClientRect(window, &client);
    const auto handle = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
    std::printf("window %lu %ld %ld %ld %ld\n", handle, origin.x, origin.y, client.right, client.bottom);
    std::fflush(stdout);

    std::string line = "\"";
    line.append(argv[1]).append("\" /p ").append(std::to_string(handle));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start %s\n", argv[1]);
        return 1;
    }
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < kMostWait) {
        pumpFor(50);
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
    }
    DWORD status = 0;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &status);
        std::printf("ended early %lu\n", status);
        return 1;
    }
    const DWORD gone = GetTickCount();
    DestroyWindow(window);
    const bool ended = WaitForSingleObject(pi.hProcess, kEndGrace) == WAIT_OBJECT_0;
    if (!ended) {
        std::printf("still running %lu ms after its window was destroyed\n", kEndGrace);
        TerminateProcess(pi.hProcess, 1);
        return 1;
    }
    GetExitCodeProcess(pi.hProcess, &status);
    std::printf("ended %lu %lu\n", status, GetTickCount() - gone);
    return status == 0 ? 0 : 1;
}
