#include "tools/lumora/stream_window.h"

#include "lumora/framework/stream_callback.h"
#include "platform/gdi/cselected_palette.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/option_parser.h"

void CStreamWindow::Clear() {
  CDC* dc = GetDC();
  if (!dc) return;
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, m_background);
  ReleaseDC(dc);
}

void CStreamWindow::Repaint() {
  int size[2];
  if (!m_stream.GetImageSize(size) || size[0] <= 0 || size[1] <= 0) return;
  Clear();
  CDC* dc = GetDC();
  if (!dc) return;
  {
    CSelectedPalette selected(dc, m_stream.m_pDisplayPalette);
    m_stream.Paint(dc, m_stream.m_pDisplayPalette, CRect(0, 0, size[0], size[1]));
  }
  ReleaseDC(dc);
}

LRESULT CStreamWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kStreamImageCreated) return CWnd::WindowProc(message, wParam, lParam);
  int size[2];
  if (m_stream.GetImageSize(size) && size[0] > 0 && size[1] > 0) {
    SetClientSize(size[0], size[1]);
    Clear();
  }
  return 0;
}

void CCompletionWatch::OnHeader(CTWImageDecoder* pDecoder) { g_streamCallback.OnHeader(pDecoder); }

void CCompletionWatch::OnProgress(CTWImageDecoder* pDecoder, int done) {
  if (done) m_bDone = true;
  g_streamCallback.OnProgress(pDecoder, done);
}

int BeginStreamByType(CTWImageStream& stream, CStreamWindow& window, int bPaint,
                      const std::string& typeText, const std::vector<BYTE>& data,
                      const std::string& path, std::string& typeName) {
  if (typeText.empty()) {
    int type = SniffImageType(data.data(), data.size(), path.c_str());
    typeName = ImageTypeName(type);
    return stream.BeginDecompress(type, &window, kStreamImageCreated, bPaint);
  }
  long number = 0;
  if (ParsePositive(typeText, 1000, number)) {
    typeName = ImageTypeName(static_cast<int>(number));
    return stream.BeginDecompress(static_cast<int>(number), &window, kStreamImageCreated, bPaint);
  }
  typeName = typeText;
  CString mimeType(typeText.c_str());
  return stream.BeginDecompress(&mimeType, &window, kStreamImageCreated, bPaint);
}

const char* StreamBeginFailure(int result) {
  switch (result) {
    case TW_STREAM_UNKNOWN_TYPE:
      return "not an image of a type Lumora decodes";
    case TW_STREAM_NO_TYPE:
      return "empty image type";
    case TW_STREAM_NO_MEMORY:
      return "out of memory";
    default:
      return "the decoder could not start";
  }
}
