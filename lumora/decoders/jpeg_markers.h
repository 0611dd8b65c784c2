// JPEG marker codes, the byte that follows 0xFF, as ITU-T T.81 Table B.1 names them.
#pragma once

enum JPEGMarker {
  kTEM = 0x01,
  kSOF0 = 0xC0,  // baseline
  kSOF1 = 0xC1,  // extended sequential, Huffman
  kSOF2 = 0xC2,  // progressive, Huffman
  kSOF3 = 0xC3,  // lossless, Huffman
  kDHT = 0xC4,
  kSOF5 = 0xC5,
  kSOF6 = 0xC6,
  kSOF7 = 0xC7,
  kJPG = 0xC8,
  kSOF9 = 0xC9,
  kSOF10 = 0xCA,
  kSOF11 = 0xCB,
  kDAC = 0xCC,
  kSOF13 = 0xCD,
  kSOF14 = 0xCE,
  kSOF15 = 0xCF,
  kRST0 = 0xD0,
  kRST7 = 0xD7,
  kSOI = 0xD8,
  kEOI = 0xD9,
  kSOS = 0xDA,
  kDQT = 0xDB,
  kDNL = 0xDC,
  kDRI = 0xDD,
  kDHP = 0xDE,
  kEXP = 0xDF,
  kAPP0 = 0xE0,
  kAPP15 = 0xEF,
  kJPG0 = 0xF0,
  kJPG13 = 0xFD,
  kCOM = 0xFE,
  // Not a marker: any number of 0xFF may stand before a marker code (T.81 B.1.1.2).
  kFill = 0xFF,
};
