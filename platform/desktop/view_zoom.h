// Where a picture sits in a view: its scale (fitted, never above 1:1, until the user zooms) and
// the part of it shown when it is larger than the view. Sizes are of the picture as shown, after
// any turning.
#pragma once

class CViewZoom {
 public:
  void SetPicture(int width, int height);
  // The view's size; a fitted picture is fitted again.
  void SetView(int width, int height);

  // The scale that shows all of the picture in the view, never above 1.
  double FitScale() const;
  void Fit();
  void Actual() { ZoomTo(1.0, m_viewWidth / 2.0, m_viewHeight / 2.0); }
  // The next step of the ladder above or below the present scale, keeping the picture's point
  // under (x, y) of the view in place.
  void ZoomIn(double x, double y);
  void ZoomOut(double x, double y);
  void ZoomIn() { ZoomIn(m_viewWidth / 2.0, m_viewHeight / 2.0); }
  void ZoomOut() { ZoomOut(m_viewWidth / 2.0, m_viewHeight / 2.0); }
  // Moves the shown part by (dx, dy) view pixels, within the picture.
  void Pan(double dx, double dy);

  double Scale() const { return m_scale; }
  bool IsFitted() const { return m_bFitted; }
  // The view position of the picture's top left corner: centred along a side that the view holds
  // whole, else minus the scroll offset. Whole pixels, so that 1:1 and whole zooms are exact.
  double Left() const;
  double Top() const;

  // The view size that shows the picture whole at 1:1 within width x height (a screen's free
  // area), keeping its proportions when it has to be smaller; at least 1 x 1.
  static void FitInto(int pictureWidth, int pictureHeight, int width, int height, int& outWidth,
                      int& outHeight);

 private:
  void ZoomTo(double scale, double x, double y);
  void Clamp();
  static double Place(double view, double extent, double scroll);

  int m_pictureWidth = 0;
  int m_pictureHeight = 0;
  int m_viewWidth = 0;
  int m_viewHeight = 0;
  double m_scale = 1.0;
  bool m_bFitted = true;
  double m_scrollX = 0;  // view pixels of the scaled picture left of, and above, the view
  double m_scrollY = 0;
};
