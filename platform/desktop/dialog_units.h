// Dialog units as Windows defines them: a horizontal unit is a quarter of the dialog font's
// average character width, a vertical unit an eighth of its height.
#pragma once

#include <gtk/gtk.h>

struct DialogBaseUnits {
  int cx = 6;   // average character width in pixels
  int cy = 13;  // character height in pixels
  int ToPixelsX(int units) const { return (units * cx + 2) / 4; }
  int ToPixelsY(int units) const { return (units * cy + 4) / 8; }
};

// Base units of the desktop's nearest match to `face` at `pointSize`, measured on `widget`'s
// screen; "MS Sans Serif" and "MS Shell Dlg" map to the desktop's sans-serif face.
DialogBaseUnits MeasureDialogBaseUnits(GtkWidget* widget, const char* face, int pointSize);

// The Pango description of that font, for the dialog's controls. Freed with
// pango_font_description_free.
PangoFontDescription* DialogFontDescription(const char* face, int pointSize);
