/*
 * Checks the menu functions by building small menus and reading them back by position and by
 * command id. It covers insertion order, truncated texts, lookups that fail, handles used after
 * destruction, and popups that belong to a menu bar.
 */
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The flags decide whether item is a position or a command id. The buffer leaves room for 63
// characters and the terminator.
std::string Text(HMENU menu, UINT item, UINT flags) {
  char buffer[64];
  GetMenuString(menu, item, buffer, sizeof buffer, flags);
  return buffer;
}

TEST(Menus, InsertByPositionAndCommandAndReadBack) {
  HMENU menu = CreateMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  ASSERT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 55555, "Decrypt"));
  ASSERT_TRUE(InsertMenu(menu, 5, MF_BYPOSITION | MF_STRING, 55557, "Unzip"));  // appended
  ASSERT_TRUE(InsertMenu(menu, 1, MF_BYPOSITION | MF_STRING, 55556, ""));       // empty text
  // By now the order is 55555, 55556, 55557: position 5 lay past the end and 55556 went in at 1.
  // Inserting by command places the separator before 55557, at position 2.
  ASSERT_TRUE(InsertMenu(menu, 55557, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr));
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  UINT ids[] = {55555, 55556, 0, 55557};
  const char* texts[] = {"Decrypt", "", "", "Unzip"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << i;
    EXPECT_EQ(Text(menu, i, MF_BYPOSITION), texts[i]) << i;
  }
  EXPECT_EQ(Text(menu, 55557, MF_BYCOMMAND), "Unzip");
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(menu, 9), static_cast<UINT>(-1));
  // Four bytes hold three characters and the terminator, so "Decrypt" becomes "Dec" and the
  // returned count is 3.
  char small[4];
  EXPECT_EQ(GetMenuString(menu, 0, small, sizeof small, MF_BYPOSITION), 3);
  EXPECT_STREQ(small, "Dec");
  EXPECT_TRUE(DestroyMenu(menu));
  // A destroyed handle is recognised as such: the calls report failure through their return
  // values.
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(InsertMenu(menu, 0, MF_BYPOSITION, 1, "x"));
}

TEST(Menus, Submenus) {
  HMENU bar = CreateMenu(), popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 7, "Inner");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "File");
  EXPECT_EQ(GetSubMenu(bar, 0), popup);
  // An entry that opens a popup has no command id and yields -1, whereas the lookup by command
  // below finds item 7 inside the popup.
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
  EXPECT_EQ(Text(bar, 7, MF_BYCOMMAND), "Inner");
  DestroyMenu(bar);
  EXPECT_EQ(GetMenuItemCount(popup), -1);  // destroyed with its menu
}

}  // namespace
