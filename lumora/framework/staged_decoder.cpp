/*
 * Runs a decoder's Parse over staged input: OpenInput readies the buffer, Decompress feeds it
 * until a final status sticks, and EndDecompress releases everything.
 */
#include "lumora/framework/staged_decoder.h"

CTWStagedDecoder::CTWStagedDecoder(TWImageCallback* pCallback, ULONG userData, int capacity,
                                   BYTE* pStorage)
    : CTWImageDecoder(pCallback, userData), m_nCapacity(capacity), m_pStorage(pStorage) {}

int CTWStagedDecoder::OpenInput() {
  if (!m_pStorage) return m_input.Allocate(m_nCapacity) ? TW_DECODE_MORE : TW_DECODE_ERROR;
  m_input.UseStorage(m_pStorage, m_nCapacity);
  return TW_DECODE_MORE;
}

int CTWStagedDecoder::Decompress(const void* pData, LONG length) {
  if (FinalStatus()) return FinalStatus();
  if (!m_input.HasStorage()) return TW_DECODE_ERROR;
  if (!pData || length <= 0) return TW_DECODE_MORE;
  // One call may run Parse several times: 10 bytes into an empty 4-byte buffer need at least three
  // rounds.
  return Conclude(m_input.Feed(pData, length, [this] { return Parse(); }));
}

int CTWStagedDecoder::EndDecompress() {
  ReleaseImageBuffers();
  m_input.Release();
  ConcludeAtEnd();
  return TW_DECODE_MORE;
}
