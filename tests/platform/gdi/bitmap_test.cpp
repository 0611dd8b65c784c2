#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/cbitmap.h"
#include "platform/gdi/cdc.h"
#include "tests/platform/gdi/gdi_test_support.h"

namespace {

TEST(Screen, DeviceCapsFollowTheFormat) {
  for (const ScreenCase& s : AllScreens()) {
    ScopedScreen screen(s.name);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), s.bitsPixel) << s.name;
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), s.planes) << s.name;
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), s.sizePalette) << s.name;
    EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, s.sizePalette != 0) << s.name;
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    DeleteDC(dc);
  }
  EXPECT_FALSE(SetScreenFormat("16"));
  EXPECT_EQ(GetScreenFormat(), ScreenFormat::Bits32);
}

}  // namespace
