// The one process-wide receiver of every stream-made decoder's reports; it serves the current
// stream.
#pragma once

#include "lumora/framework/image_decoder.h"
#include "lumora/lumora_api.h"
#include "platform/crect.h"

class CTWImageStream;

class LUMORA_API CTWStreamCallback : public TWImageCallback {
 public:
  void OnHeader(CTWImageDecoder* pDecoder) override;
  void OnProgress(CTWImageDecoder* pDecoder, int done) override;

  CRect m_imageRect;
  CTWImageStream* m_pStream = nullptr;
};

// Exported so that a caller driving a stream can see which stream it serves.
extern LUMORA_API CTWStreamCallback g_streamCallback;
