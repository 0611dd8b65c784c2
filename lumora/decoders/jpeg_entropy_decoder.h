// CTWJpegEntropyDecoder: the coefficients of one block at a time of a sequential Huffman scan
// (T.81 F.2.2). It resumes in the state where the input ran out, so that a block may be split
// anywhere across the fed pieces.
#pragma once

#include "lumora/decoders/jpeg_bit_reader.h"
#include "lumora/decoders/jpeg_huffman_table.h"
#include "lumora/framework/staging_feed.h"
#include "platform/types.h"

class CTWJpegEntropyDecoder {
 public:
  // Where DecodeBlock resumes.
  enum State { kBlockStart = 0, kDcCode = 1, kDcBits = 2, kAcCode = 3, kAcBits = 4 };
  // What DecodeBlock answers.
  enum Result { kInputEnded = 0, kMarkerMet = 1, kBlockDone = 2 };

  explicit CTWJpegEntropyDecoder(CTWStagingFeed& input) : m_bits(input) {}

  // A new block, as at a frame header.
  void StartBlock();
  // A new block at a scan header or a restart marker: the bits before were padding.
  void Restart() {
    StartBlock();
    m_bits.Drop();
  }

  // Decodes the block's coefficients with its component's tables and DC predictor. A block is
  // started only while at least one input byte or bit is at hand.
  int DecodeBlock(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable, int& predictor);

  // The block decoded: coefficients in natural order, zero between blocks (the inverse DCT clears
  // them), and whether an AC coefficient was stored.
  alignas(16) int m_block[64] = {};
  int m_bBlockHasAc = 0;

  CTWJpegBitReader m_bits;
  int m_nState = kBlockStart;
  BYTE m_nDcSize = 0;
  int m_k = 0;  // next zigzag position
  BYTE m_nAcSize = 0, m_nAcRun = 0;

 private:
  // What a step of the resumable path answers besides a Result.
  enum { kGoOn = -1 };

  // Decodes from state kDcCode or kAcCode while the bits of every next code and its value are
  // surely at hand; true when the block is complete. Otherwise the state says where the
  // resumable path goes on.
  bool DecodeFast(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable, int& predictor);
  // One code or one value of the block, resumable where the input runs out.
  int DecodeStep(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable, int& predictor);
  int FinishBlock() {
    m_nState = kBlockStart;
    return kBlockDone;
  }
  int Stopped() const {
    return m_bits.m_nFillStatus == CTWJpegBitReader::kMarkerMet ? kMarkerMet : kInputEnded;
  }
};
