// CTWImageStream: Lumora's front end for progressive decoding. It picks and owns the decoder for a
// MIME type, builds the display image when the size is known, converts every batch of rows into it,
// paints into the caller's window as rows arrive, and keeps the picture after the end.
#pragma once

#include "lumora/display/display_image.h"
#include "lumora/framework/image_decoder.h"
#include "lumora/lumora_api.h"
#include "platform/cstring.h"
#include "platform/gdi/cdc.h"
#include "platform/user/wnd.h"

// Stream results.
enum TWStreamResult {
  TW_STREAM_MORE = 0,
  TW_STREAM_COMPLETE = 1,
  TW_STREAM_ERROR = -1,
  TW_STREAM_OTHER_TYPE = -3,
  TW_STREAM_NO_TYPE = -4,
  TW_STREAM_NO_MEMORY = -5,
  TW_STREAM_UNKNOWN_TYPE = -8,
};

class LUMORA_API CTWImageStream {
 public:
  CTWImageStream();
  virtual ~CTWImageStream();
  virtual int GetImageSize(int* pSize);

  int BeginDecompress(int nType, CWnd* pWnd, UINT nMessage, int bPaint);
  int BeginDecompress(const CString* pMimeType, CWnd* pWnd, UINT nMessage, int bPaint);
  int Decompress(void* pData, LONG nLength);
  int EndDecompress();
  void Paint(CDC* pDC, CPalette* pPalette, const CRect& rect);
  void SetDitherMethod(int nMethod);
  CBitmap* GetBitmap();

  // For the stream callback.
  int CreateDecoder(CString mimeType);
  void PreparePalette(CDC* pDC);

  CString m_strMimeType;
  CWnd* m_pWnd = nullptr;
  UINT m_nMessage = 0;
  int m_bPaint = 1;
  ULONG m_notifyValue = 0;
  CTWImageDecoder* m_pDecoder = nullptr;
  CTWImage* m_pImage = nullptr;
  CString m_strFileName;
  CDC* m_pDC = nullptr;
  CPalette* m_pDisplayPalette = nullptr;

 private:
  void DestroyImage();
};

// Maps a decoder status to a stream result.
int TWMapDecoderStatus(int status);
