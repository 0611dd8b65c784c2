// The EXIF orientations (1-8) as cairo matrices from the stored picture to the picture as shown.
#pragma once

#include <cairo.h>

// True for the orientations that swap width and height (5-8).
bool OrientationTurnsSideways(int orientation);
// The matrix taking stored coordinates of a width x height picture to shown ones; an unknown
// orientation is the identity.
void OrientationMatrix(int orientation, int width, int height, cairo_matrix_t* pMatrix);
