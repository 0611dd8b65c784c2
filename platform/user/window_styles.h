// Window, dialog and control style bits with their Win32 values.
#pragma once

#include "platform/types.h"

#ifndef WS_OVERLAPPED
// The guard tests one name for the whole group, so a header that defines WS_OVERLAPPED has to
// supply the others too.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
// Contains the WS_BORDER bit, so test for a caption by comparing the whole mask.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#endif

#ifndef DS_MODALFRAME
#define DS_SETFONT 0x00000040u
#define DS_MODALFRAME 0x00000080u
#define DS_CENTER 0x00000800u
#endif

#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#endif

#ifndef SS_LEFT
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
// A type number, not a flag: 3 is also SS_CENTER | SS_RIGHT, so compare style & 0xF.
#define SS_ICON 0x00000003u
#endif

#ifndef ES_LEFT
#define ES_LEFT 0x00000000u
#define ES_AUTOHSCROLL 0x00000080u
#define ES_READONLY 0x00000800u
#endif

#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#endif

#ifndef IDC_STATIC
// Shared by many controls, so CUiDialog's setters and getters refuse it as an id.
#define IDC_STATIC (-1)
#endif

#ifndef VK_RETURN
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#endif
