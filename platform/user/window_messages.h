// Window message numbers and the values that go with them.
#pragma once

#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_ERASEBKGND 0x0014u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETICON 0x0080u
#define WM_KEYDOWN 0x0100u
#define WM_CHAR 0x0102u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_TIMER 0x0113u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
// Programs number their own messages from here, for example WM_USER + 1 = 0x0401.
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// window_styles.h defines the same three names. The values must stay identical in both, or
// including both headers redefines a macro differently.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
