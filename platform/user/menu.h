// Menus: item lists kept by the platform, read back by the desktop backend and by tests.
#pragma once

#include "platform/types.h"

#define MF_BYCOMMAND 0x0000u
#define MF_STRING 0x0000u
#define MF_ENABLED 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_BYPOSITION 0x0400u
#define MF_SEPARATOR 0x0800u

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// Inserts before `position` (MF_BYPOSITION; past the end or (UINT)-1 appends) or before the item
// whose command is `position`. With MF_POPUP, `idNewItem` is the submenu's HMENU.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
// -1 for a handle that is not a menu.
int GetMenuItemCount(HMENU menu);
// The command of the item at `position`; (UINT)-1 for a submenu or no such item.
UINT GetMenuItemID(HMENU menu, int position);
// Copies the item's text (at most maxCount - 1 characters) and answers its length; with a null
// buffer only the length.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags);
// The item's flags (MF_SEPARATOR, MF_POPUP, MF_GRAYED, ...), (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
