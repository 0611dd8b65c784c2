// Where the view puts a picture: fitted never above 1:1, zoom steps that keep the point under
// the pointer, scrolling held within the picture, and the window size for a screen's free area.
#include "platform/desktop/view_zoom.h"

#include <gtest/gtest.h>

namespace {

TEST(CViewZoom, FitsLargePicturesAndNeverEnlargesSmallOnes) {
  struct FitCase {
    int pictureWidth, pictureHeight, viewWidth, viewHeight;
    double scale, left, top;
  };
  const FitCase cases[] = {
      {6000, 4000, 1200, 800, 0.2, 0, 0},     // both sides fit at once
      {6000, 4000, 1200, 1000, 0.2, 0, 100},  // the height has room: centred
      {4000, 6000, 1200, 800, 800.0 / 6000, 333, 0},
      {160, 120, 800, 600, 1.0, 320, 240},  // small pictures stay 1:1, centred
      {160, 120, 160, 120, 1.0, 0, 0},
  };
  for (const FitCase& c : cases) {
    CViewZoom zoom;
    zoom.SetView(c.viewWidth, c.viewHeight);
    zoom.SetPicture(c.pictureWidth, c.pictureHeight);
    EXPECT_DOUBLE_EQ(zoom.Scale(), c.scale) << c.pictureWidth << "x" << c.pictureHeight;
    EXPECT_EQ(zoom.Left(), c.left) << c.pictureWidth << "x" << c.pictureHeight;
    EXPECT_EQ(zoom.Top(), c.top) << c.pictureWidth << "x" << c.pictureHeight;
  }
}

TEST(CViewZoom, StepsKeepThePointUnderThePointerAndScrollingStaysInThePicture) {
  CViewZoom zoom;
  zoom.SetView(160, 120);
  zoom.SetPicture(160, 120);
  zoom.ZoomIn();
  EXPECT_DOUBLE_EQ(zoom.Scale(), 1.5);
  zoom.ZoomIn();
  EXPECT_DOUBLE_EQ(zoom.Scale(), 2.0);
  // The picture's centre stays at the view's centre.
  EXPECT_EQ(zoom.Left(), -80);
  EXPECT_EQ(zoom.Top(), -60);
  zoom.Pan(-1000, 1000);  // held at the left and bottom edges
  EXPECT_EQ(zoom.Left(), 0);
  EXPECT_EQ(zoom.Top(), -120);
  // Zooming about the top left corner keeps it there.
  zoom.Pan(0, -1000);
  zoom.ZoomIn(0, 0);
  EXPECT_DOUBLE_EQ(zoom.Scale(), 3.0);
  EXPECT_EQ(zoom.Left(), 0);
  EXPECT_EQ(zoom.Top(), 0);
  // A view made larger keeps the zoom; fitting again and a fitted view follow the view's size.
  zoom.SetView(800, 600);
  EXPECT_DOUBLE_EQ(zoom.Scale(), 3.0);
  zoom.Fit();
  EXPECT_DOUBLE_EQ(zoom.Scale(), 1.0);
  zoom.SetView(80, 60);
  EXPECT_DOUBLE_EQ(zoom.Scale(), 0.5);
  zoom.ZoomOut();
  EXPECT_DOUBLE_EQ(zoom.Scale(), 1.0 / 3);
  zoom.Actual();
  EXPECT_DOUBLE_EQ(zoom.Scale(), 1.0);
  EXPECT_FALSE(zoom.IsFitted());
}

TEST(CViewZoom, WindowSizeForAFreeArea) {
  struct SizeCase {
    int pictureWidth, pictureHeight, areaWidth, areaHeight, width, height;
  };
  const SizeCase cases[] = {
      {6000, 4000, 1264, 752, 1128, 752},
      {4000, 6000, 1264, 752, 501, 752},
      {640, 480, 1264, 752, 640, 480},
      {20000, 1, 1264, 752, 1264, 1},  // never below one pixel
  };
  for (const SizeCase& c : cases) {
    int width = 0, height = 0;
    CViewZoom::FitInto(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight, width, height);
    EXPECT_EQ(width, c.width) << c.pictureWidth << "x" << c.pictureHeight;
    EXPECT_EQ(height, c.height) << c.pictureWidth << "x" << c.pictureHeight;
  }
}

}  // namespace
