// The screensaver's command line and its knobs in the registry.
#include <windows.h>

#include <cctype>
#include <charconv>

#include "app/screensaver_windows.h"
#include "scene/state.h"

namespace demo3d {

namespace {

// Turns the words a screensaver is started with into a SaverCommand, and moves three knobs between
// SaverKnobs and the registry. The caller loads the knobs first and hands them to the reader,
// which appends them to the run options of /s, /p and /l; words that begin with "--" go through
// without them. Loading and saving share this key, the value names and the DWORD type, so a change
// on one side has to be made on the other.
constexpr const char* kKey = "Software\\demo3d";
// A stored delay of 1000 is taken; 1001 is ignored and the default stays. The settings dialog has
// a limit of its own with the same value.
constexpr unsigned kMostDelay = 1000;

// A window handle as Windows writes it on a screensaver's command line: decimal.
bool parseHandle(const std::string& text, unsigned long& handle) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, handle);
    // from_chars stops at the first character that is no digit, so "12ab" leaves ptr short of the
    // end and is refused, though handle already holds 12 by then. Zero is refused as the null
    // window.
    return ec == std::errc() && ptr == end && handle != 0;
}

void addKnobs(std::vector<std::string>& options, const SaverKnobs& knobs) {
    options.insert(options.end(), {"--delay", std::to_string(knobs.delay), "--objects", std::to_string(knobs.objects)});
    if (knobs.fps) options.emplace_back("--fps");
}

}  // namespace

SaverCommand readSaverCommandLine(const std::vector<std::string>& words, const SaverKnobs& knobs) {
    SaverCommand command;
    if (words.empty()) return command;  // as Windows expects: the settings
    const std::string& first = words.front();
    // Has to come before the test for '-' below, which would take "--fps" for a switch with the
    // letter '-'.
    if (first.rfind("--", 0) == 0) {
        command.mode = SaverCommand::Mode::run;
        command.options = words;
        return command;
    }
    // "/s", "-S", "/p 1234", "/p:1234", "/c:1234": a letter, then maybe its window.
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) {
        command.mode = SaverCommand::Mode::bad;
        command.why = "unknown argument '" + first + "': a screensaver takes /s, /p HWND or /c";
        return command;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(first[1])));
    std::string rest = first.substr(2);
    if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
    // "/p:1234" and "/p1234" carry the handle in rest; "/p 1234" leaves rest empty, so the second
    // word is taken.
    const bool handleNext = rest.empty() && words.size() > 1;
    const std::string handleText = handleNext ? words[1] : rest;
    switch (letter) {
        case 's':
            command.mode = SaverCommand::Mode::run;
            command.options = {"--screensaver"};
            addKnobs(command.options, knobs);
            return command;
        case 'p':
        case 'l': {
            unsigned long handle = 0;
            if (!parseHandle(handleText, handle)) {
                command.mode = SaverCommand::Mode::bad;
                command.why = handleText.empty() ? "/p needs the preview's window handle"
                                                 : "/p needs a window handle, not '" + handleText + "'";
                return command;
            }
            command.mode = SaverCommand::Mode::run;
            command.options = {"--window-id", std::to_string(handle)};
            addKnobs(command.options, knobs);
            return command;
        }
        case 'c':
            command.mode = SaverCommand::Mode::configure;
            // A bad handle is no error here: the dialog opens without an owner. The reset is
            // needed because a failed parse can leave part of the number in owner.
            if (!handleText.empty() && !parseHandle(handleText, command.owner)) command.owner = 0;
            return command;
        case 'a':
            // A password of the screensaver's own: Windows has its lock screen for that.
            command.mode = SaverCommand::Mode::nothing;
            return command;
        default:
            command.mode = SaverCommand::Mode::bad;
            command.why = "unknown argument '" + first + "': a screensaver takes /s, /p HWND or /c";
            return command;
    }
}

SaverKnobs loadKnobs() {
    SaverKnobs knobs;
    auto read = [](const char* name, DWORD& value) {
        DWORD size = sizeof value;
        // Fails for a value of another type than DWORD as well as for a missing one; the knob then
        // keeps its default.
        return RegGetValueA(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
    };
    DWORD value = 0;
    if (read("Delay", value) && value <= kMostDelay) knobs.delay = value;
    // Compared as a DWORD before the cast, so a huge value can't turn into a negative count.
    if (read("Objects", value) && value >= 1 && value <= static_cast<DWORD>(kObjectSlots)) {
        knobs.objects = static_cast<int>(value);
    }
    if (read("Fps", value)) knobs.fps = value != 0;
    return knobs;
}

bool saveKnobs(const SaverKnobs& knobs) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    auto write = [&](const char* name, DWORD value) {
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
               ERROR_SUCCESS;
    };
    const bool ok = write("Delay", knobs.delay) && write("Objects", static_cast<DWORD>(knobs.objects)) &&
                    write("Fps", knobs.fps ? 1 : 0);
    RegCloseKey(key);
    return ok;
}

}  // namespace demo3d
