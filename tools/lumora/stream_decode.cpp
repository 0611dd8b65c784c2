/*
 * Carries one image from its first bytes to a picture in an offscreen window and an exit status.
 * Begin picks the type, starts the stream and makes the watch the decoder's callback; reports then
 * pass from the watch to OnHeader and OnProgress here, and on to the stream's callback. Feed takes
 * pieces until it answers false, End closes the stream and repaints, and only then are Verdict and
 * HasPicture final. Both may need the stream, so they are asked before ReleaseStream.
 */
#include "tools/lumora/stream_decode.h"

#include <algorithm>

#include "lumora/framework/stream_callback.h"
#include "platform/gdi/screen.h"
#include "tools/lumora/image_type.h"

namespace {

// The window takes its size from the decode, not from the stream's message, so none is asked for.
int BeginStreamByType(CTWImageStream& stream, CStreamWindow& window, int bPaint,
                      const std::string& typeText, const BYTE* head, size_t headLength,
                      const std::string& path, std::string& typeName) {
  if (typeText.empty()) {
    int type = SniffImageType(head, headLength, path.c_str());
    typeName = ImageTypeName(type);
    return stream.BeginDecompress(type, &window, 0, bPaint);
  }
  long number = 0;
  if (ParsePositive(typeText, 1000, number)) {
    typeName = ImageTypeName(static_cast<int>(number));
    return stream.BeginDecompress(static_cast<int>(number), &window, 0, bPaint);
  }
  // The stream knows its types by their own names only.
  int alias = ImageTypeAlias(typeText.c_str());
  typeName = alias ? ImageTypeName(alias) : typeText;
  CString mimeType(typeName.c_str());
  return stream.BeginDecompress(&mimeType, &window, 0, bPaint);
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

}  // namespace

bool TakeDisplayOption(const COptionParser& options, std::string& display, std::string& error) {
  display = options.Value("--display", "32");
  if (ParseScreenFormat(display.c_str(), nullptr)) return true;
  error = "unknown display " + display + " (--display takes 32, 24, 565, 555, 8, 4 or 4planar)";
  return false;
}

bool TakeMaxPixelsOption(const COptionParser& options, long& maxPixels, std::string& error) {
  maxPixels = kDefaultMaxPixels;
  if (!options.Has("--max-pixels")) return true;
  std::string text = options.Value("--max-pixels");
  if (text == "0") {
    maxPixels = 0;
    return true;
  }
  if (ParsePositive(text, 1L << 62, maxPixels)) return true;
  error = "--max-pixels wants a whole number of pixels (0: no limit)";
  return false;
}

// The window is built with a reference to the stream, so m_stream must stay declared ahead of
// m_window.
CStreamDecode::CStreamDecode(COLORREF background)
    : m_window(*m_stream, background), m_watch(this) {}

void CStreamDecode::OnHeader(CTWImageDecoder* pDecoder) {
  // A later header may give another size, so the kept answer is dropped.
  m_nImageMissing = -1;
  // Negative sizes count as zero, and the product is taken as a long long: 100000 x 100000 is
  // 10,000,000,000, past a 32-bit int. An image of exactly the limit, 8192 x 8192 by default,
  // passes.
  const long long pixels =
      static_cast<long long>(std::max(pDecoder->m_width, 0)) * std::max(pDecoder->m_height, 0);
  if (m_maxPixels > 0 && pixels > m_maxPixels) {
    m_bOverLimit = true;  // the stream never hears of it, so it makes nothing of that size
    return;
  }
  // Without painting as rows arrive, the background shows first at the repaint after the end.
  m_window.TakeImageSize(pDecoder->m_width, pDecoder->m_height,
                         m_stream->m_bPaint && pDecoder->m_transparentIndex != -1);
  g_streamCallback.OnHeader(pDecoder);
}

void CStreamDecode::OnProgress(CTWImageDecoder* pDecoder, int done) {
  // The stream was not told of an over-limit header, so rows for it are held back too.
  if (!m_bOverLimit) g_streamCallback.OnProgress(pDecoder, done);
}

int CStreamDecode::Begin(int bPaint, const std::string& typeText, const BYTE* head,
                         size_t headLength, const std::string& path, std::string& reason) {
  m_result =
      BeginStreamByType(*m_stream, m_window, bPaint, typeText, head, headLength, path, m_typeName);
  if (m_result != TW_STREAM_MORE) {
    reason = StreamBeginFailure(m_result);
    return 1;
  }
  // The stream's own callback still gets every report, through the watch and the decode.
  m_stream->m_pDecoder->SetCallback(&m_watch);
  return 0;
}

bool CStreamDecode::Feed(const BYTE* piece, size_t length) {
  if (m_result != TW_STREAM_MORE || ImageMissing()) return false;
  // The header may arrive within this piece, so ImageMissing is asked again after it; the piece's
  // length must fit a LONG.
  m_result = m_stream->Decompress(const_cast<BYTE*>(piece), static_cast<LONG>(length));
  return m_result == TW_STREAM_MORE && !ImageMissing();
}

void CStreamDecode::End() {
  m_bFailed = m_result == TW_STREAM_ERROR;
  // EndDecompress stands first so that it runs even when the last piece already failed. m_result
  // is left alone because Verdict still looks for TW_STREAM_COMPLETE in it.
  m_bFailed = m_stream->EndDecompress() == TW_STREAM_ERROR || m_bFailed;
  m_window.Repaint();
}

void CStreamDecode::ReleaseStream() {
  // The size is copied while the decoder can still give it. The window keeps its reference to the
  // stream, so Repaint must not be called after this.
  m_width = Width();
  m_height = Height();
  m_stream.reset();
}

int CStreamDecode::Width() const {
  if (!m_stream) return m_width;
  return m_stream->m_pDecoder ? m_stream->m_pDecoder->m_width : 0;
}

int CStreamDecode::Height() const {
  if (!m_stream) return m_height;
  return m_stream->m_pDecoder ? m_stream->m_pDecoder->m_height : 0;
}

// Asked after every piece: the answer is found once a header and kept until the next.
bool CStreamDecode::ImageMissing() {
  if (!m_watch.SawHeader() || Width() <= 0 || Height() <= 0) return false;
  if (m_nImageMissing < 0) {
    CBitmap* bitmap = m_stream->GetBitmap();
    CRect client;
    m_window.GetClientRect(&client);
    // The window must match the image on both sides: one left at 1 x 1 for a 20000 x 20000 image
    // counts as missing.
    m_nImageMissing = !bitmap || !bitmap->GetSafeHandle() || client.Width() != Width() ||
                      client.Height() != Height();
  }
  return m_nImageMissing == 1;
}

bool CStreamDecode::HasPicture() {
  return m_watch.SawHeader() && Width() > 0 && Height() > 0 && !ImageMissing();
}

int CStreamDecode::Verdict(std::string& reason) {
  std::string size = m_watch.SizeText();
  bool ended = m_watch.SawDone() || m_result == TW_STREAM_COMPLETE;
  if (m_watch.SawHeader() && !m_bFailed && (Width() <= 0 || Height() <= 0)) {
    reason = "the image has no size: " + size;
  } else if (m_bOverLimit) {
    // Asked before ImageMissing, because the window was not given the refused size and the reason
    // would then read as a lack of memory.
    reason = "image of " + size + " pixels is over the limit of " + std::to_string(m_maxPixels) +
             " (--max-pixels)";
  } else if (ImageMissing()) {
    reason = "image too large for memory: " + size;
  } else if (m_bFailed) {
    const char* named = m_stream->m_pDecoder ? m_stream->m_pDecoder->GetFailureReason() : nullptr;
    reason = named ? named : "corrupt or unsupported " + m_typeName + " data";
  } else if (!m_watch.SawHeader()) {
    reason = "data ended before the image's header";
    return 3;
  } else if (!ended || !m_watch.AllRowsReported()) {
    // Rows may be missing although the end was reported, and the end may be missing although all
    // rows came; both give 3, and the note is added when rows are missing.
    reason = "data ended before the image was complete";
    if (!m_watch.AllRowsReported()) reason += ": " + m_watch.RowsNote();
    return 3;
  } else {
    return 0;
  }
  return 1;
}

bool CStreamDecode::Refused() {
  std::string reason;
  return m_bFailed && !m_bOverLimit && !ImageMissing() && Verdict(reason) == 1;
}

const char* CStreamDecode::State() {
  std::string reason;
  int status = Verdict(reason);
  return status == 0 ? "complete" : status == 3 ? "incomplete" : "corrupt";
}
