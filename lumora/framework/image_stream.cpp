/*
 * Drives one decoder from a MIME type to a finished picture. BeginDecompress picks the decoder and
 * connects it to the shared g_streamCallback, Decompress feeds it blocks, and EndDecompress closes
 * it and detaches the image, which Paint and GetBitmap can still use. The shared callback names
 * one stream at a time, the one that last began.
 */
#include "lumora/framework/image_stream.h"

#include <new>

#include "lumora/framework/decoder_factory.h"
#include "lumora/framework/stream_callback.h"
#include "lumora/resources/string_table.h"

int TWMapDecoderStatus(int status) {
  switch (status) {
    case TW_DECODE_MORE:
      return TW_STREAM_MORE;
    case TW_DECODE_COMPLETE:
      return TW_STREAM_COMPLETE;
    // Statuses 2 and 4 both land here, so a caller cannot tell corrupt data from other failures.
    default:
      return TW_STREAM_ERROR;
  }
}

CTWImageStream::CTWImageStream() = default;

CTWImageStream::~CTWImageStream() {
  DestroyImage();
  delete m_pDecoder;
  m_pDecoder = nullptr;
  delete m_pDisplayPalette;
  m_pDisplayPalette = nullptr;
  // Cleared only while it still names this stream, so that destroying an older stream does not
  // disconnect a newer one.
  if (g_streamCallback.m_pStream == this) g_streamCallback.m_pStream = nullptr;
}

void CTWImageStream::DestroyImage() {
  if (!m_pImage) return;
  m_pImage->Detach();
  delete m_pImage;
  m_pImage = nullptr;
}

int CTWImageStream::GetImageSize(int* pSize) {
  pSize[0] = 0;
  pSize[1] = 0;
  if (!m_pDecoder) return 0;
  pSize[0] = m_pDecoder->m_width;
  pSize[1] = m_pDecoder->m_height;
  // 1 says only that a decoder exists; the sizes can still be 0 before its header is read.
  return 1;
}

int CTWImageStream::BeginDecompress(int nType, CWnd* pWnd, UINT nMessage, int bPaint) {
  if (nType < TW_FIRST_IMAGE_TYPE || nType > TW_LAST_IMAGE_TYPE) return TW_STREAM_UNKNOWN_TYPE;
  CString mimeType;
  // Type 1 loads IDS_MIME_JPEG itself and type 6 the id five above it, so the six ids must be
  // consecutive.
  if (!mimeType.LoadString(IDS_MIME_JPEG + nType - TW_FIRST_IMAGE_TYPE)) {
    return TW_STREAM_UNKNOWN_TYPE;
  }
  return BeginDecompress(&mimeType, pWnd, nMessage, bPaint);
}

int CTWImageStream::BeginDecompress(const CString* pMimeType, CWnd* pWnd, UINT nMessage,
                                    int bPaint) {
  m_pWnd = pWnd;
  m_nMessage = nMessage;
  m_bPaint = bPaint;
  m_notifyValue = 0;
  // A null type becomes an empty string, which CreateDecoder answers with TW_STREAM_NO_TYPE.
  int result = CreateDecoder(pMimeType ? *pMimeType : CString());
  if (result != 0) return result;
  g_streamCallback.m_pStream = this;
  // The factory was given no callback, so it is set before the decoder starts; reports made
  // without one are dropped.
  m_pDecoder->SetCallback(&g_streamCallback);
  return TWMapDecoderStatus(m_pDecoder->BeginDecompress());
}

int CTWImageStream::CreateDecoder(CString mimeType) {
  // An existing decoder is kept: the same type in any letter case reuses it, another type is
  // refused.
  if (!mimeType.IsEmpty() && m_pDecoder) {
    return mimeType.CompareNoCase(m_strMimeType) == 0 ? 0 : TW_STREAM_OTHER_TYPE;
  }
  if (mimeType.IsEmpty()) return TW_STREAM_NO_TYPE;
  for (int type = TW_FIRST_IMAGE_TYPE; type <= TW_LAST_IMAGE_TYPE; ++type) {
    CString name;
    if (!name.LoadString(IDS_MIME_JPEG + type - TW_FIRST_IMAGE_TYPE)) continue;
    if (mimeType.CompareNoCase(name) != 0) continue;
    m_strMimeType = name;
    CTWImageDecoder* decoder = TWCreateDecoder(type, nullptr);
    if (!decoder) return TW_STREAM_NO_MEMORY;
    // The old image goes only after the new decoder exists, so a failed allocation leaves it in
    // place.
    DestroyImage();
    m_pDecoder = decoder;
    return 0;
  }
  return TW_STREAM_UNKNOWN_TYPE;
}

int CTWImageStream::Decompress(void* pData, LONG nLength) {
  if (!m_pDecoder) return TW_STREAM_ERROR;
  return TWMapDecoderStatus(m_pDecoder->Decompress(pData, nLength));
}

int CTWImageStream::EndDecompress() {
  if (!m_pDecoder) return TW_STREAM_ERROR;
  int result = TWMapDecoderStatus(m_pDecoder->EndDecompress());
  if (m_pImage) m_pImage->Detach();
  return result;
}

void CTWImageStream::Paint(CDC* pDC, CPalette* pPalette, const CRect& rect) {
  if (m_pImage) m_pImage->Paint(pDC, pPalette, rect);
}

void CTWImageStream::SetDitherMethod(int nMethod) {
  if (!m_pImage) return;
  // 0 stays 0, 3 becomes 2, and any other number becomes 1.
  CTWImage::DitherMethod method = nMethod == 0   ? static_cast<CTWImage::DitherMethod>(0)
                                  : nMethod == 3 ? static_cast<CTWImage::DitherMethod>(2)
                                                 : static_cast<CTWImage::DitherMethod>(1);
  m_pImage->SetDitherMethod(method);
}

CBitmap* CTWImageStream::GetBitmap() { return m_pImage ? m_pImage->GetDisplayBitmap() : nullptr; }

void CTWImageStream::PreparePalette(CDC* pDC) {
  // Planes count towards the depth: 4 planes of 1 bit give 4, which asks for 16 entries below.
  int depth = pDC->GetDeviceCaps(BITSPIXEL) * pDC->GetDeviceCaps(PLANES);
  if (depth > 8) {
    CTWImage::CreateITable(pDC);
    return;
  }
  int wanted = depth == 4 ? 16 : pDC->GetDeviceCaps(SIZEPALETTE);
  if (wanted > 256) wanted = 256;
  PALETTEENTRY entries[256] = {};
  UINT count = GetSystemPaletteEntries(pDC->GetSafeHdc(), 0, wanted > 0 ? wanted : 0, entries);
  if (count > 256) count = 256;

  CPalette* palette = new (std::nothrow) CPalette;
  if (palette) {
    // LOGPALETTE has room for one entry, so the palette is created with one and then resized to
    // the real count.
    LOGPALETTE one = {0x300, 1, {{0, 0, 0, 0}}};
    palette->CreatePalette(&one);
    palette->ResizePalette(count);
    if (count > 0) palette->SetPaletteEntries(0, count, entries);
    delete m_pDisplayPalette;
    m_pDisplayPalette = palette;
  }
  CTWImage::CreateITable(pDC);
}
