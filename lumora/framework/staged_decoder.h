// CTWStagedDecoder: the decoders fed through a staging buffer (BMP, XBM, JPEG). The feed, the
// final-status rule and the release at the end are written here once; a decoder supplies only its
// parser, which reads whole structures from m_input's cursor on.
#pragma once

#include "lumora/framework/image_decoder.h"
#include "lumora/framework/staging_feed.h"
#include "lumora/lumora_api.h"

class LUMORA_API CTWStagedDecoder : public CTWImageDecoder {
 public:
  int Decompress(const void* pData, LONG length) override;
  // Releases the row buffer, the colour table and the staging buffer and answers 3.
  int EndDecompress() override;

  CTWStagingFeed m_input;

 protected:
  // A staging buffer of `capacity` bytes: `pStorage` when the decoder keeps it inside itself,
  // otherwise allocated by OpenInput.
  CTWStagedDecoder(TWImageCallback* pCallback, ULONG userData, int capacity,
                   BYTE* pStorage = nullptr);

  // Readies the staging buffer, empty; answers 3, or 2 when it cannot be allocated.
  int OpenInput();
  // One round over the staged bytes; answers a decoder status.
  virtual int Parse() = 0;
  void Consume(int count) { m_input.Consume(count); }

 private:
  int m_nCapacity;
  BYTE* m_pStorage;
};
