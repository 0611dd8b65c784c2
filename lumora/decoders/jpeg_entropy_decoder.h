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

  // A new block, as at a frame header; the coefficients of a block left unfinished are cleared.
  void StartBlock();
  // A new block at a scan header or a restart marker: the bits before were padding.
  void Restart() {
    StartBlock();
    m_bits.Drop();
  }

  // Decodes the block's coefficients with its component's tables and DC predictor. A block is
  // started only while at least one input byte or bit is at hand.
  int DecodeBlock(const JPEGHuffTable& dcTable, const JPEGHuffTable& acTable, int& predictor);

  // Where the coefficients of the block go, in natural order: 64 values, all zero when the block
  // starts; chosen only while the state is kBlockStart, and kept until the block is done, however
  // many calls it takes. m_block unless the caller gives a place of its own.
  int* m_pBlock = m_block;
  // Whether an AC coefficient of the block was stored.
  int m_bBlockHasAc = 0;
  // The place of the caller's own, should it go away: an unfinished block moves back into
  // m_block, which the decoder then uses again.
  void TakeBackBlock();
  // The decoder's own place, all zero between blocks (the inverse DCT clears it).
  alignas(16) int m_block[64] = {};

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
