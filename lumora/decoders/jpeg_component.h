// One component of a JPEG frame header, with the scan's table choices and its DC predictor.
#pragma once

#include "platform/types.h"

struct JPEGComponent {
  BYTE m_id = 0;            // Ci
  BYTE m_index = 0;         // position in frame order, also its plane in the band builder
  BYTE m_h = 1, m_v = 1;    // sampling factors
  BYTE m_tq = 0;            // quantisation table
  BYTE m_td = 0, m_ta = 0;  // DC and AC Huffman tables, from the scan header
  int m_dcPredictor = 0;
  int m_firstBlock = 0;  // position of its first block in the MCU's coding order
};
