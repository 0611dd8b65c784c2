/*
 * Keeps menus as item lists on the heap; the address of a menu, entered in the handle registry,
 * serves as its HMENU. Calls that read or change a menu turn the handle back with MenuOf under one
 * shared lock and fail when it is not live. A submenu is held as a handle in its parent's item,
 * and destroying the parent destroys it too.
 */
#include "platform/user/menu.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/handle_registry.h"

namespace {

struct MenuItem {
  UINT flags;
  UINT_PTR id;  // the command, or the submenu's HMENU with MF_POPUP
  std::string text;
};

struct Menu {
  std::vector<MenuItem> items;
};

// Recursive because DestroyMenu calls itself for submenus while it holds the lock.
std::recursive_mutex& MenusLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The registry is asked before the cast, so a handle that is not a live menu gives null and is not
// dereferenced.
Menu* MenuOf(HMENU handle) {
  return CHandleRegistry::Shared().IsLive(handle, HandleKind::kMenu)
             ? reinterpret_cast<Menu*>(handle)
             : nullptr;
}

HMENU NewMenu() {
  auto* menu = new (std::nothrow) Menu;
  if (!menu) return nullptr;
  // MenuOf would refuse an unregistered menu, so it is freed here and the caller gets null.
  if (!CHandleRegistry::Shared().Register(menu, HandleKind::kMenu)) {
    delete menu;
    return nullptr;
  }
  return reinterpret_cast<HMENU>(menu);
}

// The index of the item `item` names, or -1; by command searches submenus too.
int IndexOf(Menu* menu, UINT item, UINT flags, Menu** owner) {
  *owner = menu;
  // A position counts in this menu only, submenus are not entered.
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? static_cast<int>(item) : -1;
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& entry = menu->items[i];
    // A popup's id is a handle and not a command, so it is not compared with `item`; its submenu
    // is searched before the items that follow it.
    if (entry.flags & MF_POPUP) {
      if (Menu* sub = MenuOf(reinterpret_cast<HMENU>(entry.id))) {
        // The nested call points *owner at the submenu, so on a hit the index belongs to that
        // menu. After a miss *owner is set back to this one.
        int found = IndexOf(sub, item, flags, owner);
        if (found >= 0) return found;
      }
      *owner = menu;
    } else if (!(entry.flags & MF_SEPARATOR) && entry.id == item) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(); }

HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU handle) {
  std::lock_guard<std::recursive_mutex> guard(MenusLock());
  Menu* menu = MenuOf(handle);
  if (!menu) return FALSE;
  // Unregistering comes before the submenus are visited: a menu reached again through its own
  // items is no longer live, and is not deleted twice.
  CHandleRegistry::Shared().Unregister(menu, HandleKind::kMenu);
  for (const MenuItem& item : menu->items)
    if (item.flags & MF_POPUP) DestroyMenu(reinterpret_cast<HMENU>(item.id));
  delete menu;
  return TRUE;
}

BOOL InsertMenu(HMENU handle, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  std::lock_guard<std::recursive_mutex> guard(MenusLock());
  Menu* menu = MenuOf(handle);
  if (!menu) return FALSE;
  // The end of the list is the default, used for a position past the end and for a command that is
  // not found.
  size_t at = menu->items.size();
  Menu* owner = menu;
  if (flags & MF_BYPOSITION) {
    if (position < menu->items.size()) at = position;
  } else {
    // When the command is found in a submenu, the new item goes into that submenu, before the
    // match, and not into the list of `handle`.
    int found = IndexOf(menu, position, flags, &owner);
    if (found >= 0)
      at = static_cast<size_t>(found);
    else
      owner = menu;
  }
  // MF_BYPOSITION only says how to read `position`, so it is not stored; GetMenuState would report
  // it otherwise.
  MenuItem item{flags & ~MF_BYPOSITION, idNewItem,
                (flags & MF_SEPARATOR) || !newItem ? std::string() : std::string(newItem)};
  owner->items.insert(owner->items.begin() + at, item);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idNewItem, newItem);
}

int GetMenuItemCount(HMENU handle) {
  std::lock_guard<std::recursive_mutex> guard(MenusLock());
  Menu* menu = MenuOf(handle);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position) {
  std::lock_guard<std::recursive_mutex> guard(MenusLock());
  Menu* menu = MenuOf(handle);
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size())
    return static_cast<UINT>(-1);
  const MenuItem& item = menu->items[position];
  return item.flags & MF_POPUP ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

int GetMenuString(HMENU handle, UINT item, LPSTR buffer, int maxCount, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(MenusLock());
  Menu* menu = MenuOf(handle);
  if (!menu) return 0;
  Menu* owner = nullptr;
  int index = IndexOf(menu, item, flags, &owner);
  if (index < 0) return 0;
  const std::string& text = owner->items[index].text;
  int length = static_cast<int>(text.size());
  if (!buffer) return length;
  if (maxCount <= 0) return 0;
  // One place is kept for the terminator: with maxCount 4, "Open" is cut to "Ope" and 3 is
  // returned.
  if (length > maxCount - 1) length = maxCount - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> guard(MenusLock());
  Menu* menu = MenuOf(handle);
  if (!menu) return static_cast<UINT>(-1);
  Menu* owner = nullptr;
  int index = IndexOf(menu, item, flags, &owner);
  return index < 0 ? static_cast<UINT>(-1) : owner->items[index].flags;
}

HMENU GetSubMenu(HMENU handle, int position) {
  std::lock_guard<std::recursive_mutex> guard(MenusLock());
  Menu* menu = MenuOf(handle);
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
  const MenuItem& item = menu->items[position];
  return item.flags & MF_POPUP ? reinterpret_cast<HMENU>(item.id) : nullptr;
}
