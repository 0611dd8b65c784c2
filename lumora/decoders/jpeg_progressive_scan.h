// CTWJpegProgressiveScan: one block at a time of a progressive Huffman scan (T.81 G.1.2): the DC
// coefficients' first scan and refinements, and a band of AC coefficients' first scan and
// refinements with their end-of-band runs. Like the sequential decoder it resumes where the
// input ran out, each step taking one code or one group of bits whole.
#pragma once

#include <cstdint>

#include "lumora/decoders/jpeg_bit_reader.h"
#include "lumora/decoders/jpeg_huffman_table.h"
#include "platform/types.h"

class CTWJpegProgressiveScan {
 public:
  // Which of the four procedures the scan uses.
  enum Kind { kDcFirst = 0, kDcRefine = 1, kAcFirst = 2, kAcRefine = 3 };
  // Where DecodeBlock resumes.
  enum State {
    kBlockStart = 0,
    kSymbol = 1,      // a Huffman code
    kValueBits = 2,   // the value bits after it (a refinement's one sign bit)
    kRunBits = 3,     // the bits of an end-of-band run's length
    kCorrection = 4,  // refinement: correction bits up to the next zero coefficient to set
    kBandTail = 5,    // refinement inside an end-of-band run: correction bits to the band's end
  };
  // What DecodeBlock answers: CTWJpegEntropyDecoder's kInputEnded, kMarkerMet and kBlockDone.

  explicit CTWJpegProgressiveScan(CTWJpegBitReader& bits) : m_bits(bits) {}

  // A scan's spectral selection Ss..Se and successive approximation Ah, Al, as its header gave them
  // (already checked against each other).
  void Start(int ss, int se, int ah, int al);
  // At a restart marker: no end-of-band run is pending and a new block begins.
  void Restart() {
    m_nEobRun = 0;
    m_nState = kBlockStart;
  }

  // Decodes the scan's part of one block (64 coefficients, natural order) in place. `table` is the
  // component's DC table for a first DC scan, its AC table for an AC scan, unused in a DC
  // refinement.
  int DecodeBlock(int16_t* block, const JPEGHuffTable* table, int& predictor);

  int m_nKind = kDcFirst;
  int m_nSs = 0, m_nSe = 0, m_nAl = 0;
  int m_nEobRun = 0;  // blocks still to come that the end-of-band run covers

  int m_nState = kBlockStart;
  int m_k = 0;       // next zigzag position
  int m_nSize = 0;   // value bits wanted
  int m_nRun = 0;    // zero coefficients to pass, or the run length's bit count
  int m_nValue = 0;  // refinement: the coefficient to set where the run ends, 0 for none

 private:
  int DecodeDcFirst(int16_t* block, const JPEGHuffTable& table, int& predictor);
  int DecodeDcRefine(int16_t* block);
  int DecodeAcFirst(int16_t* block, const JPEGHuffTable& table);
  int DecodeAcRefine(int16_t* block, const JPEGHuffTable& table);
  int ReadRunLength();
  // Applies correction bits to the coefficients already non-zero from m_k on, up to the band's
  // end or (with `untilZero`) the zero coefficient m_nRun zeros further on; false when the bits ran
  // out, with m_k and m_nRun where to go on.
  bool Correct(int16_t* block, bool untilZero);
  int Stopped() const;

  CTWJpegBitReader& m_bits;
};
