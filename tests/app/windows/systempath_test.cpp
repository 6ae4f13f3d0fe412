// The names demo3d.exe gives Windows' file calls: long ones as full paths in
// the \\?\ form, in one spelling (that form turns no / into \ and resolves no
// ..), everything else as it was named; and one file however it is named.
// Run under wine.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "outputs/file/diskfile.h"
#include "process/utf16_windows.h"

namespace {

int failures = 0;

}  // namespace

int main() {
    using demo3d::process::narrowed;
    if (!SetCurrentDirectoryW(L"C:\\")) {
        std::printf("systempath: FAILED, no C:\\ to work in\n");
        return 1;
    }
    const std::string d(150, 'd'), e(150, 'e');
    const std::wstring wd(d.begin(), d.end()), we(e.begin(), e.end());
    struct Case {
        std::string name;
        std::wstring want;
    } cases[] = {
        {"t.png", L"t.png"},
        {"日本/Ελληνικά.png", L"日本/Ελληνικά.png"},
        {"C:/short/t.png", L"C:/short/t.png"},
        {"NUL", L"NUL"},
        {"\\\\.\\pipe\\" + d + e, L"\\\\.\\pipe\\" + wd + we},
        {"\\\\?\\C:\\" + d + "\\" + e, L"\\\\?\\C:\\" + wd + L"\\" + we},
        // Long: from the current folder, with / and .. resolved.
        {d + "/" + e + ".png", L"\\\\?\\C:\\" + wd + L"\\" + we + L".png"},
        {d + "/x/../" + e + "/日本.png", L"\\\\?\\C:\\" + wd + L"\\" + we + L"\\日本.png"},
        {"D:/" + d + "/" + e, L"\\\\?\\D:\\" + wd + L"\\" + we},
        {"\\\\server\\share\\" + d + "\\" + e, L"\\\\?\\UNC\\server\\share\\" + wd + L"\\" + we},
        // Just below the margin Windows keeps, and at it.
        {"C:\\" + std::string(244, 'x'), L"C:\\" + std::wstring(244, L'x')},
        {"C:\\" + std::string(245, 'x'), L"\\\\?\\C:\\" + std::wstring(245, L'x')},
    };
    for (const Case& c : cases) {
        const std::wstring got = demo3d::outputs::systemPath(c.name);
        if (got != c.want) {
            std::printf("FAIL: %s became %s\n", c.name.c_str(), narrowed(got).c_str());
            ++failures;
        }
    }
    // Names of one file not made yet, however spelled, are one file.
    const std::pair<std::string, std::string> same[] = {
        {"Nothing/Here.png", "C:\\nothing\\here.png"},
        {d + "/日本.png", "\\\\?\\C:\\" + d + "\\日本.png"},
        {"\\\\server\\share\\x.png", "\\\\?\\UNC\\server\\share\\x.png"},
    };
    for (const auto& [one, other] : same) {
        if (demo3d::outputs::DiskFile::identity(one) != demo3d::outputs::DiskFile::identity(other)) {
            std::printf("FAIL: %s and %s are taken for two files\n", one.c_str(), other.c_str());
            ++failures;
        }
    }
    std::printf("%s\n", failures ? "systempath: FAILED"
                                 : "systempath: long names go in the \\\\?\\ form, and one file is one however named");
    return failures ? 1 : 0;
}
