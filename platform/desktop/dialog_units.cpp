/*
 * Turns a Windows dialog font into a Pango description and measures it on a widget to get the
 * pixel sizes that dialog units are scaled by.
 */
#include "platform/desktop/dialog_units.h"

#include <strings.h>

PangoFontDescription* DialogFontDescription(const char* face, int pointSize) {
  PangoFontDescription* font = pango_font_description_new();
  bool windowsFace = !face || !*face || strcasecmp(face, "MS Sans Serif") == 0 ||
                     strcasecmp(face, "MS Shell Dlg") == 0 ||
                     strcasecmp(face, "MS Shell Dlg 2") == 0;
  pango_font_description_set_family(font, windowsFace ? "Sans" : face);
  // Pango counts in fractions of a point, hence PANGO_SCALE; a missing size becomes 8 points.
  pango_font_description_set_size(font, (pointSize > 0 ? pointSize : 8) * PANGO_SCALE);
  return font;
}

DialogBaseUnits MeasureDialogBaseUnits(GtkWidget* widget, const char* face, int pointSize) {
  DialogBaseUnits units;
  PangoFontDescription* font = DialogFontDescription(face, pointSize);
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
  pango_layout_set_font_description(layout, font);
  // The average width over the 52 letters, as GDI's dialog manager measures it.
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  // Divides by 52 in two steps, rounding to nearest: a width of 340 gives 13, then 14 / 2 = 7. A
  // zero measurement keeps the struct's default.
  if (width > 0) units.cx = (width / 26 + 1) / 2;
  if (height > 0) units.cy = height;
  g_object_unref(layout);
  pango_font_description_free(font);
  return units;
}
