/*
 * Turns decoder reports into visible results for the current stream: the header report builds the
 * image and notifies the window, and later progress reports update the bitmaps and paint the
 * changed lines. The header also sets m_imageRect, which progress then paints into.
 */
#include "lumora/framework/stream_callback.h"

#include <new>

#include "lumora/framework/image_stream.h"
#include "platform/gdi/cselected_palette.h"

CTWStreamCallback g_streamCallback;

void CTWStreamCallback::OnHeader(CTWImageDecoder* pDecoder) {
  CTWImageStream* stream = m_pStream;
  if (!stream) return;
  CDC* dc = stream->m_pWnd ? stream->m_pWnd->GetDC() : nullptr;
  if (dc) {
    stream->PreparePalette(dc);
    {
      // The inner block destroys this selector before the DC it was given is released.
      CSelectedPalette palette(dc, stream->m_pDisplayPalette);
      m_imageRect.SetRect(0, 0, pDecoder->m_width, pDecoder->m_height);
      CTWImage* image =
          new (std::nothrow) CTWImage(dc, m_imageRect, pDecoder->m_transparentIndex, 0);
      // The old image goes only once its replacement exists, so a failed allocation leaves it in
      // place.
      if (image) {
        if (stream->m_pImage) {
          stream->m_pImage->Detach();
          delete stream->m_pImage;
        }
        stream->m_pImage = image;
        image->Attach(pDecoder);
        stream->SetDitherMethod(3);
      }
    }
    stream->m_pWnd->ReleaseDC(dc);
  }
  // Sent even when no DC or image could be had.
  if (stream->m_pWnd && stream->m_nMessage != 0) {
    stream->m_pWnd->SendMessage(stream->m_nMessage, stream->m_notifyValue, 0);
  }
}

void CTWStreamCallback::OnProgress(CTWImageDecoder* pDecoder, int done) {
  if (done) return;
  CTWImageStream* stream = m_pStream;
  if (!stream || !stream->m_pWnd) return;
  CDC* dc = stream->m_pWnd->GetDC();
  if (!dc) return;
  {
    CSelectedPalette palette(dc, stream->m_pDisplayPalette);
    if (stream->m_pImage) {
      stream->m_pImage->UpdateBitmaps(dc);
      // Only the lines the batch changed: a whole repaint per batch costs the square of the height.
      if (stream->m_bPaint) {
        stream->m_pImage->PaintChanged(dc, stream->m_pDisplayPalette, m_imageRect);
      }
    }
  }
  stream->m_pWnd->ReleaseDC(dc);
}
