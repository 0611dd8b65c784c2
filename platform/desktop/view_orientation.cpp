#include "platform/desktop/view_orientation.h"

bool OrientationTurnsSideways(int orientation) { return orientation >= 5 && orientation <= 8; }

void OrientationMatrix(int orientation, int width, int height, cairo_matrix_t* pMatrix) {
  const double w = width, h = height;
  // shown x = xx * x + xy * y + x0, shown y = yx * x + yy * y + y0
  switch (orientation) {
    case 2:  // mirrored left to right
      cairo_matrix_init(pMatrix, -1, 0, 0, 1, w, 0);
      break;
    case 3:  // half a turn
      cairo_matrix_init(pMatrix, -1, 0, 0, -1, w, h);
      break;
    case 4:  // mirrored top to bottom
      cairo_matrix_init(pMatrix, 1, 0, 0, -1, 0, h);
      break;
    case 5:  // mirrored along the main diagonal
      cairo_matrix_init(pMatrix, 0, 1, 1, 0, 0, 0);
      break;
    case 6:  // a quarter turn clockwise
      cairo_matrix_init(pMatrix, 0, 1, -1, 0, h, 0);
      break;
    case 7:  // mirrored along the other diagonal
      cairo_matrix_init(pMatrix, 0, -1, -1, 0, h, w);
      break;
    case 8:  // a quarter turn anticlockwise
      cairo_matrix_init(pMatrix, 0, -1, 1, 0, 0, w);
      break;
    default:
      cairo_matrix_init_identity(pMatrix);
      break;
  }
}
