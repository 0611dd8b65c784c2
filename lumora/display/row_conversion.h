// The pixel loops the row converters share: ConvertPixels over a source kind (true colour, true
// colour with alpha or indexed), a mapping to device pixels (the direct packing; palette displays
// take the sources through CErrorDiffusion::Row instead) and a pixel writer per display format;
// ConvertMonoPixels for one-bit rows; and ConvertRgbPixelsDirect, the same result as ConvertPixels
// for true colour on direct-colour displays, with a faster bulk. Each combination is a template
// instance, so the format is chosen once per row.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "lumora/display/dither_tables.h"
#include "lumora/display/pixel_writers.h"
#include "lumora/display/rgb_row_kernels.h"
#include "platform/types.h"

namespace twdisplay {

// Three bytes blue, green, red per pixel; never transparent.
struct CRgbSource {
  const BYTE* m_pRow;
  static constexpr bool kMayBeTransparent = false;
  bool IsTransparent(int) const { return false; }
  void Color(int i, BYTE& b, BYTE& g, BYTE& r) const {
    const BYTE* p = m_pRow + 3 * i;
    b = p[0];
    g = p[1];
    r = p[2];
  }
  uint64_t Lanes(int i) const {
    const BYTE* p = m_pRow + 3 * i;
    return ColourLanes(p[0], p[1], p[2]);
  }
};

// Four bytes blue, green, red, alpha per pixel; alpha below one half is transparent.
struct CRgbaSource {
  const BYTE* m_pRow;
  static constexpr bool kMayBeTransparent = true;
  bool IsTransparent(int i) const { return m_pRow[4 * i + 3] < 128; }
  void Color(int i, BYTE& b, BYTE& g, BYTE& r) const {
    const BYTE* p = m_pRow + 4 * i;
    b = p[0];
    g = p[1];
    r = p[2];
  }
  uint64_t Lanes(int i) const {
    const BYTE* p = m_pRow + 4 * i;
    return ColourLanes(p[0], p[1], p[2]);
  }
};

// One colour-table index per byte. The table is read only up to the entry its first byte
// declares; a missing table or an index past its end shows black.
struct CIndexSource {
  const BYTE* m_pRow;
  const BYTE* m_pTable;  // byte 0 entries - 1, then blue, green, red per entry; may be null
  int m_transparentIndex;
  static constexpr bool kMayBeTransparent = true;

  int LastEntry() const { return m_pTable ? m_pTable[0] : -1; }
  bool IsTransparent(int i) const {
    return m_transparentIndex != -1 && m_pRow[i] == m_transparentIndex;
  }
  void Color(int i, BYTE& b, BYTE& g, BYTE& r) const {
    const int x = m_pRow[i];
    if (x > LastEntry()) {
      b = g = r = 0;
      return;
    }
    const BYTE* p = m_pTable + 1 + 3 * x;
    b = p[0];
    g = p[1];
    r = p[2];
  }
};

// The colours of all 256 index values as CIndexSource gives them, built once per pass so that a
// dithered pixel costs one load: blue, green, red as ColourLanes lays them out, kTransparent set
// for the transparent index.
struct CIndexColours {
  static constexpr uint64_t kTransparent = uint64_t(1) << 63;
  uint64_t m_colours[256];

  CIndexColours(const BYTE* pTable, int transparentIndex) {
    BYTE all[256];
    for (int x = 0; x < 256; ++x) all[x] = BYTE(x);
    const CIndexSource source{all, pTable, transparentIndex};
    for (int x = 0; x < 256; ++x) {
      BYTE b, g, r;
      source.Color(x, b, g, r);
      m_colours[x] = source.IsTransparent(x) ? kTransparent : ColourLanes(b, g, r);
    }
  }
};

// An indexed row read through CIndexColours; kMayBeTransparent false where the image has no
// transparent colour, which leaves the test out of the loop.
template <bool kTransparency>
struct CIndexColourSource {
  const BYTE* m_pRow;
  const uint64_t* m_pColours;
  static constexpr bool kMayBeTransparent = kTransparency;
  bool IsTransparent(int i) const {
    return (m_pColours[m_pRow[i]] & CIndexColours::kTransparent) != 0;
  }
  void Color(int i, BYTE& b, BYTE& g, BYTE& r) const {
    const uint64_t colour = m_pColours[m_pRow[i]];
    b = BYTE(colour >> kBlueLane * kLaneBits);
    g = BYTE(colour >> kGreenLane * kLaneBits);
    r = BYTE(colour >> kRedLane * kLaneBits);
  }
  // Only for opaque pixels: a transparent one's word holds kTransparent.
  uint64_t Lanes(int i) const { return m_pColours[m_pRow[i]]; }
};

// Direct-colour displays: the colour packed as the writer lays it out, black and the writer's
// mask white at transparent pixels.
template <class Writer>
struct CDirectMapping {
  struct CRowState {};
  CRowState BeginRow() const { return {}; }
  void SkipTransparent(CRowState&, int) const {}
  DevicePixel Map(CRowState&, int, BYTE b, BYTE g, BYTE r) const {
    return Writer::FromColor(b, g, r);
  }
  DevicePixel ImageBlack() const { return 0; }
  DevicePixel MaskWhite() const { return Writer::kMaskWhite; }
};

// Converts `count` pixels of a true-colour or indexed row. pMask is written only when not null
// (the image has a transparent colour).
// The mapping and source are taken by value: the loop's own copies, which no pixel write aliases.
template <class Source, class Mapping, class Writer>
void ConvertPixels(const Source source, const Mapping mapping, const Writer writer, BYTE* pImage,
                   BYTE* pMask, int count) {
  writer.Clear(pImage, count);
  if (pMask) writer.Clear(pMask, count);
  typename Mapping::CRowState state = mapping.BeginRow();
  for (int i = 0; i < count; ++i) {
    if constexpr (Source::kMayBeTransparent) {
      if (source.IsTransparent(i)) {
        mapping.SkipTransparent(state, i);
        writer.Put(pImage, i, mapping.ImageBlack());
        if (pMask) writer.Put(pMask, i, mapping.MaskWhite());
        continue;
      }
    }
    BYTE b, g, r;
    source.Color(i, b, g, r);
    const DevicePixel pixel = mapping.Map(state, i, b, g, r);
    writer.Put(pImage, i, pixel);
    if constexpr (Source::kMayBeTransparent) {
      if (pMask) writer.Put(pMask, i, pixel);
    }
  }
}

// True colour onto a direct-colour display, the hot path of photographs: the same bytes as
// ConvertPixels with CDirectMapping. 24-bit displays store the source's own byte order; 32- and
// 16-bit ones take a vector kernel for the bulk of the row where there is one.
template <class Writer>
void ConvertRgbPixelsDirect(const BYTE* pRow, const Writer& writer, BYTE* pImage, int count) {
  if (count <= 0) return;
  int i = 0;
  if constexpr (std::is_same_v<Writer, CWriter24>) {
    std::memcpy(pImage, pRow, 3 * size_t(count));
    return;
  } else if constexpr (std::is_same_v<Writer, CWriter32>) {
    i = ConvertRgbRunTo32(pRow, pImage, count);
  } else if constexpr (std::is_same_v<Writer, CWriter565> || std::is_same_v<Writer, CWriter555>) {
    i = ConvertRgbRunTo16(pRow, pImage, count, std::is_same_v<Writer, CWriter565>);
  }
  for (; i < count; ++i) {
    const BYTE* p = pRow + 3 * i;
    writer.Put(pImage, i, Writer::FromColor(p[0], p[1], p[2]));
  }
}

// Expands `bytes` bytes of a one-bit row, least significant bit leftmost, set = black.
template <class Writer>
void ConvertMonoPixels(const BYTE* pRow, int bytes, const Writer& writer, BYTE* pImage,
                       DevicePixel black, DevicePixel white) {
  writer.Clear(pImage, 8 * bytes);
  for (int k = 0; k < bytes; ++k) {
    const BYTE bits = pRow[k];
    for (int j = 0; j < 8; ++j) writer.Put(pImage, 8 * k + j, (bits >> j & 1) ? black : white);
  }
}

}  // namespace twdisplay
