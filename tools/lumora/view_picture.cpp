#include "tools/lumora/view_picture.h"

#include <glib.h>

#include <cstring>

#include "lumora/document/lead_bridge.h"
#include "tools/lumora/document_files.h"
#include "tools/lumora/image_type.h"
#include "tools/lumora/input_file.h"

namespace {

// A slice of data small enough that decoding it takes a small part of a frame.
constexpr size_t kSliceBytes = 16384;
constexpr int kPlaceholderWidth = 240, kPlaceholderHeight = 80;
constexpr int kPageCount = 9999;  // the engine's page number that counts the pages
// Browsers show a GIF page of a delay of 0 or 1 hundredth for a tenth of a second, as files made
// for them expect; so does the view.
constexpr int kShortestStoredDelay = 1;
constexpr int kDelayForShortMs = 100;

// The engine's description of a page of the file (kPageCount: the first, with the page count).
bool EngineFacts(const std::string& path, int page, TWLeadFileFacts& facts) {
  TWLeadTiffOption option;
  PrepareLeadTiffOption(&option, page);
  if (LeadSetTIFFOption(&option) != 1) return false;
  TWLeadFileInfo info{};
  if (LeadFileInfo(path.c_str(), &info) != 1) return false;
  facts = ReadLeadFileInfo(info);
  return true;
}

bool IsGif(int format) { return std::strcmp(FormatName(format), "gif") == 0; }

}  // namespace

CViewPicture::CViewPicture(const std::string& path, const CViewOptions& options)
    : m_path(path), m_options(options) {}

void CViewPicture::Fail(int status, const std::string& error) {
  m_status = status;
  m_error = error;
  m_state = status == 3 ? "incomplete" : "error";
}

void CViewPicture::Open() {
  std::string error;
  if (!ReadInputFile(m_path, m_data, error)) return Fail(2, error);
  error = ImageSignatureMismatch(m_options.type, m_data.data(), m_data.size(), m_path.c_str());
  if (!error.empty()) return Fail(1, error);
  // The engine describes what the stream does not: pages, delays, EXIF orientation.
  m_pDocument.reset(new (std::nothrow) CTWGraphics);
  TWLeadFileFacts facts{};
  if (m_pDocument && EngineFacts(m_path, kPageCount, facts)) {
    m_pages = facts.totalPages > 1 ? facts.totalPages : 1;
    m_bAnimation = m_pages > 1 && IsGif(facts.format);
    m_loopCount = facts.loopCount;
    if (facts.exifOrientation >= 1 && facts.exifOrientation <= 8)
      m_orientation = facts.exifOrientation;
  }
  // A file of several pages is the document's; so is one the stream has no decoder for.
  if (m_pages > 1 || !StartStream()) LoadDocument();
}

bool CViewPicture::StartStream() {
  m_pDecode.reset(new (std::nothrow) CStreamDecode(RGB(255, 255, 255)));
  if (!m_pDecode) return false;
  m_pDecode->SetPixelLimit(m_options.maxPixels);
  // A placeholder to show until the header gives the image's size.
  std::string reason;
  if (!m_pDecode->Window().CreateOffscreen(kPlaceholderWidth, kPlaceholderHeight) ||
      m_pDecode->Begin(1, m_options.type, m_data.data(), m_data.size(), m_path, reason) != 0) {
    m_pDecode.reset();
    m_error = reason;
    return false;
  }
  m_format = m_pDecode->TypeName();
  m_start = g_get_monotonic_time();
  m_state = "0%";
  return true;
}

int CViewPicture::Arrived() const {
  return m_data.empty() ? 100 : int(m_fed * 100 / m_data.size());
}

bool CViewPicture::Feed(long long deadline) {
  if (!IsArriving()) return false;
  size_t due = m_data.size();
  if (m_options.rate > 0) {
    long long elapsed = g_get_monotonic_time() - m_start;
    long long rated = elapsed * m_options.rate / 1000000;
    if (rated < (long long)due) due = size_t(rated);
  }
  bool bMore = true;
  while (bMore && m_fed < due && g_get_monotonic_time() < deadline) {
    size_t length = due - m_fed < kSliceBytes ? due - m_fed : kSliceBytes;
    bMore = m_pDecode->Feed(m_data.data() + m_fed, length);
    m_fed += length;
  }
  m_width = m_pDecode->Width();
  m_height = m_pDecode->Height();
  if (bMore && m_fed < m_data.size()) {
    m_state = std::to_string(Arrived()) + "%";
    return true;
  }
  EndStream();
  return false;
}

void CViewPicture::EndStream() {
  m_bEnded = true;
  m_pDecode->End();
  m_width = m_pDecode->Width();
  m_height = m_pDecode->Height();
  std::string reason;
  int status = m_pDecode->Verdict(reason);
  m_state = m_pDecode->State();
  if (status == 0) return;
  // What the stream refuses (a progressive JPEG, say) the engine may still read.
  if (m_pDecode->Refused()) {
    m_pRetiredDecode = std::move(m_pDecode);
    m_error.clear();
    if (LoadDocument()) return;
    m_pDecode = std::move(m_pRetiredDecode);
  }
  Fail(status, reason);
  if (m_pDecode->HasPicture()) m_state = m_pDecode->State();
}

bool CViewPicture::LoadDocument() {
  std::string reason = m_error;
  int exit = 1;
  if (!m_pDocument || !::LoadDocument(*m_pDocument, m_path, m_error, exit)) {
    // The stream's own reason, when it had one, says more than the engine's.
    if (!reason.empty()) m_error = reason;
    m_pDocument.reset();
    Fail(exit, m_error);
    return false;
  }
  m_format = FormatName(m_pDocument->GetImageType());
  m_pages = m_pDocument->GetTotalPages();
  m_bAnimation = m_bAnimation && m_pages > 1;
  return DrawPage();
}

// The document's current page drawn into a window of its size.
bool CViewPicture::DrawPage() {
  int size[2] = {0, 0};
  m_pDocument->GetImageSize(size);
  if (size[0] <= 0 || size[1] <= 0) return false;
  if (!m_pPageWnd || size[0] != m_width || size[1] != m_height) {
    m_pRetiredWnd = std::move(m_pPageWnd);
    m_pPageWnd.reset(new (std::nothrow) CWnd);
    if (!m_pPageWnd || !m_pPageWnd->CreateOffscreen(size[0], size[1])) {
      m_pPageWnd.reset();
      Fail(1, "image too large for memory: " + std::to_string(size[0]) + "x" +
                  std::to_string(size[1]));
      return false;
    }
  }
  m_width = size[0];
  m_height = size[1];
  m_page = m_pDocument->GetCurrentPage();
  CDC* pDC = m_pPageWnd->GetDC();
  if (!pDC) return false;
  CRect all(0, 0, m_width, m_height);
  int result = m_pDocument->Draw(pDC, nullptr, all, all);
  m_pPageWnd->ReleaseDC(pDC);
  m_state = result == TW_GRAPHICS_OK ? "complete" : "error";
  return result == TW_GRAPHICS_OK;
}

CWnd* CViewPicture::Surface() {
  if (m_pPageWnd) return m_pPageWnd.get();
  if (m_pDecode && (IsArriving() || m_pDecode->HasPicture())) return &m_pDecode->Window();
  return nullptr;
}

bool CViewPicture::GotoPage(int page) {
  if (!m_pDocument || !m_pPageWnd || page < 1 || page > m_pages || page == m_page) return false;
  if (m_pDocument->GotoPage(page, 0, nullptr) != TW_GRAPHICS_OK) return false;
  return DrawPage();
}

int CViewPicture::AnimationDelay(int page) const {
  TWLeadFileFacts facts{};
  if (!m_bAnimation || !EngineFacts(m_path, page, facts)) return 0;
  return facts.delay <= kShortestStoredDelay ? kDelayForShortMs : facts.delay * 10;
}

int CViewPicture::Repeats() const {
  // No loop extension: once; a stored 0: forever.
  if (m_loopCount < 0) return 0;
  return m_loopCount == 0 ? -1 : m_loopCount;
}

std::string CViewPicture::Description() const {
  std::string text = m_format.empty() ? std::string() : m_format;
  if (m_width > 0 && m_height > 0)
    text += (text.empty() ? "" : " ") + std::to_string(m_width) + "x" + std::to_string(m_height);
  if (m_pages > 1) text += ", page " + std::to_string(m_page) + " of " + std::to_string(m_pages);
  if (!m_state.empty()) text += (text.empty() ? "" : ", ") + m_state;
  return text;
}
