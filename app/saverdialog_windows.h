// Control numbers of the screensaver's settings dialog, shared by its
// resource script and its code.
#pragma once

#define IDS_DESCRIPTION 1
#define IDD_SETTINGS 100
#define IDC_DELAY 101
#define IDC_DELAY_SPIN 102
#define IDC_OBJECTS 103
#define IDC_OBJECTS_SPIN 104
#define IDC_FPS 105
