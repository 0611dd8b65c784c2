/*
 * Works out the scale and scroll offset that place a picture in a view. Two modes share this
 * state: while fitted, a new view size recomputes the scale; after a zoom the scale is held and
 * just the offset is limited again. Zooms go through ZoomTo, which ends the fitted mode, and Fit
 * restores it. Left and Top turn the state into whole-pixel positions for drawing.
 */
#include "platform/desktop/view_zoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Steps that land on whole and simple fractions, so that 2x, 1:1 and 1/2 are exact.
const double s_ladder[] = {1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4,
                           1.0 / 3,  1.0 / 2,  2.0 / 3,  1.0,      1.5,     2.0,     3.0,
                           4.0,      6.0,      8.0,      12.0,     16.0,    24.0,    32.0};
// A fitted scale comes from a division and may differ from a ladder step in its last bits; without
// this margin a zoom could land on practically the same scale.
constexpr double kSlack = 1e-9;

}  // namespace

void CViewZoom::SetPicture(int width, int height) {
  m_pictureWidth = std::max(width, 0);
  m_pictureHeight = std::max(height, 0);
  Fit();
}

void CViewZoom::SetView(int width, int height) {
  m_viewWidth = std::max(width, 0);
  m_viewHeight = std::max(height, 0);
  if (m_bFitted)
    Fit();
  else
    Clamp();
}

double CViewZoom::FitScale() const {
  // With a side still unknown the scale is 1, which avoids dividing by zero here and, since ZoomTo
  // divides by the scale, there too.
  if (m_pictureWidth <= 0 || m_pictureHeight <= 0 || m_viewWidth <= 0 || m_viewHeight <= 0)
    return 1.0;
  double scale =
      std::min(double(m_viewWidth) / m_pictureWidth, double(m_viewHeight) / m_pictureHeight);
  return std::min(scale, 1.0);
}

void CViewZoom::Fit() {
  m_scale = FitScale();
  m_bFitted = true;
  m_scrollX = m_scrollY = 0;
}

// A fitted scale may lie between steps: 0.4 goes up to 1/2. Past the last step nothing changes,
// and the fitted mode is kept.
void CViewZoom::ZoomIn(double x, double y) {
  for (double step : s_ladder) {
    if (step > m_scale + kSlack) return ZoomTo(step, x, y);
  }
}

void CViewZoom::ZoomOut(double x, double y) {
  for (int i = int(std::size(s_ladder)) - 1; i >= 0; --i) {
    if (s_ladder[i] < m_scale - kSlack) return ZoomTo(s_ladder[i], x, y);
  }
}

void CViewZoom::ZoomTo(double scale, double x, double y) {
  // The picture point under (x, y) before, in picture pixels.
  double pictureX = (x - Left()) / m_scale, pictureY = (y - Top()) / m_scale;
  m_scale = scale;
  m_bFitted = false;
  // From scale 1 to 2 with offset 100 and x at 200, the picture point is 300, so the new offset is
  // 300 * 2 - 200 = 400 and the point stays at 200. Clamp may shift it near the edges.
  m_scrollX = pictureX * scale - x;
  m_scrollY = pictureY * scale - y;
  Clamp();
}

void CViewZoom::Pan(double dx, double dy) {
  m_scrollX += dx;
  m_scrollY += dy;
  Clamp();
}

void CViewZoom::Clamp() {
  double width = m_pictureWidth * m_scale, height = m_pictureHeight * m_scale;
  // A side that fits in the view gets the range 0 to 0, so its offset is reset.
  m_scrollX = std::clamp(m_scrollX, 0.0, std::max(width - m_viewWidth, 0.0));
  m_scrollY = std::clamp(m_scrollY, 0.0, std::max(height - m_viewHeight, 0.0));
}

double CViewZoom::Place(double view, double extent, double scroll) {
  if (extent <= view) return std::floor((view - extent) / 2);
  return -std::round(scroll);
}

double CViewZoom::Left() const { return Place(m_viewWidth, m_pictureWidth * m_scale, m_scrollX); }

double CViewZoom::Top() const { return Place(m_viewHeight, m_pictureHeight * m_scale, m_scrollY); }

void CViewZoom::FitInto(int pictureWidth, int pictureHeight, int width, int height, int& outWidth,
                        int& outHeight) {
  outWidth = std::max(pictureWidth, 1);
  outHeight = std::max(pictureHeight, 1);
  if (outWidth <= width && outHeight <= height) return;
  // The tighter side decides: 4000 x 2000 within 1000 x 800 gives min(0.25, 0.4), hence 1000 x
  // 500.
  double scale = std::min(double(width) / outWidth, double(height) / outHeight);
  outWidth = std::max(int(std::floor(outWidth * scale)), 1);
  outHeight = std::max(int(std::floor(outHeight * scale)), 1);
}
