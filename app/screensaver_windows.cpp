// demo3d.scr's settings dialog: the knobs it keeps in the registry for the
// runs /s and /p start.
#include "app/screensaver_windows.h"

// windows.h first: commctrl.h needs it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdint>

#include "app/saverdialog_windows.h"
#include "scene/state.h"

namespace demo3d {

namespace {

// Bounds both the spin arrows and the check on OK. The message box there spells the number out, so
// the two must change together.
constexpr int kMostDelay = 1000;

// TRUE marks a message as handled, FALSE leaves it to the dialog manager. The knobs live only in
// the controls while the dialog is open: loaded once at the start, read back on OK.
INT_PTR CALLBACK settingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            const SaverKnobs knobs = loadKnobs();
            // The range holds the arrows, not what is typed into the field, so OK checks both
            // numbers again.
            SendDlgItemMessageA(dialog, IDC_DELAY_SPIN, UDM_SETRANGE32, 0, kMostDelay);
            SendDlgItemMessageA(dialog, IDC_OBJECTS_SPIN, UDM_SETRANGE32, 1, kObjectSlots);
            SetDlgItemInt(dialog, IDC_DELAY, knobs.delay, FALSE);
            SetDlgItemInt(dialog, IDC_OBJECTS, static_cast<UINT>(knobs.objects), FALSE);
            CheckDlgButton(dialog, IDC_FPS, knobs.fps ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: {
                    BOOL delayRead = FALSE, objectsRead = FALSE;
                    const UINT delay = GetDlgItemInt(dialog, IDC_DELAY, &delayRead, FALSE);
                    const UINT objects = GetDlgItemInt(dialog, IDC_OBJECTS, &objectsRead, FALSE);
                    // A failed read also returns 0, which is a valid delay, so only the flag tells
                    // an empty field from a typed 0.
                    if (!delayRead || delay > static_cast<UINT>(kMostDelay)) {
                        MessageBoxA(dialog, "The delay is from 0 to 1000 milliseconds.", "demo3d", MB_ICONWARNING);
                        SetFocus(GetDlgItem(dialog, IDC_DELAY));
                        return TRUE;
                    }
                    if (!objectsRead || objects < 1 || objects > static_cast<UINT>(kObjectSlots)) {
                        MessageBoxA(dialog, "From 1 to 29 objects can fly.", "demo3d", MB_ICONWARNING);
                        SetFocus(GetDlgItem(dialog, IDC_OBJECTS));
                        return TRUE;
                    }
                    SaverKnobs knobs;
                    knobs.delay = delay;
                    knobs.objects = static_cast<int>(objects);
                    knobs.fps = IsDlgButtonChecked(dialog, IDC_FPS) == BST_CHECKED;
                    // When saving fails the dialog stays open with its values, to try again or
                    // cancel.
                    if (!saveKnobs(knobs)) {
                        MessageBoxA(dialog, "The settings could not be saved in the registry.", "demo3d", MB_ICONERROR);
                        return TRUE;
                    }
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                case IDCANCEL:
                    // Escape and the close box arrive here too. Nothing has been written by then.
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

}  // namespace

int configure(unsigned long owner) {
    // The up-down class must be registered before the dialog is created: a template naming an
    // unknown class fails to open.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner));
    // The window may be gone by now. An invalid parent makes DialogBoxParam return 0, which would
    // pass for a closed dialog below; null just leaves the dialog without an owner.
    if (parent && !IsWindow(parent)) parent = nullptr;
    // OK and Cancel both count as closed; only -1, a dialog that could not be created, gives 1.
    const INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETTINGS), parent, settingsProc, 0);
    return result == -1 ? 1 : 0;
}

}  // namespace demo3d
