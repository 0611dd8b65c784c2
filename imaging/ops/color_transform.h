// The colour operations as transforms of one colour. Each is built once from the caller's value
// (tables where the channels are independent) and then applied to every pixel, or to every entry of
// a palette picture's colour table. Colours are BGRX words (imaging/engine_bitmap.h).
#pragma once

#include <array>

#include "platform/types.h"

class CTWColorTransform {
 public:
  // Values outside the documented ranges make no transform (IsValid() is false).
  static CTWColorTransform Invert();
  static CTWColorTransform Gamma(unsigned int hundredths);  // 100 unchanged; above 100 brightens
  static CTWColorTransform Contrast(int value);             // -1000 flat grey .. 1000 threshold
  static CTWColorTransform Intensity(int value);            // -1000 black .. 1000 white
  static CTWColorTransform Saturation(int value);           // -1000 grey .. 1000 twice as vivid
  static CTWColorTransform Hue(int degrees);                // any value; red + 120 is green

  bool IsValid() const { return m_kind != Kind::Invalid; }
  bool IsIdentity() const { return m_kind == Kind::Identity; }
  DWORD Apply(DWORD bgrx) const;

 private:
  enum class Kind { Invalid, Identity, Table, Saturation, Hue };
  explicit CTWColorTransform(Kind kind) : m_kind(kind) {}
  static CTWColorTransform FromTable(const std::array<BYTE, 256>& table);

  Kind m_kind;
  std::array<BYTE, 256> m_table{};  // Kind::Table: the same table for the three channels
  int m_nValue = 0;                 // Kind::Saturation: value; Kind::Hue: degrees in 0..359
};
