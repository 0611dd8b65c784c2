// What one row converter works on, gathered from the image and its decoder for one line.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace twdisplay {

struct CImageRows {
  const BYTE* m_pSource;  // the source row
  const BYTE* m_pTable;   // the decoder's colour table, or null
  int m_transparentIndex;
  BYTE* m_pImage;       // the image row buffer
  BYTE* m_pMask;        // the mask row buffer, null without a transparent colour
  int m_width;          // pixels of a true-colour or indexed row
  int m_monoBytes;      // bytes of a one-bit row, 8 pixels each
  uint16_t* m_pErrors;  // the error accumulators (dither_tables.h); null on direct-colour displays
  // The next line, converted in the same pass on palette displays; all null for one line.
  const BYTE* m_pNextSource;
  BYTE* m_pNextImage;
  BYTE* m_pNextMask;
};

}  // namespace twdisplay
