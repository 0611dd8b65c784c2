/*
 * Runs the picture window from the GLib main loop, one file at a time. Show replaces the picture
 * and opens it; while data is still arriving, a timeout or idle source calls Feed until no more is
 * to be fed, and Finished then settles the view, records a failure and starts an animation. The
 * ids m_feedSource and m_frameSource are zero when no source is pending, and StopTimers must clear
 * both before the picture their callbacks use is replaced. Keys lead back into Show, ShowPage or
 * TogglePause.
 */
#include "tools/lumora/view_session.h"

#include "tools/lumora/tool_messages.h"

namespace {

const char kName[] = "view";
// A slice of decoding leaves most of a 60 Hz frame to the window.
constexpr long long kSliceMicroseconds = 8000;
// How often data arriving at a rate is fed, and a changing picture read for showing.
constexpr guint kFeedTickMs = 10;
constexpr guint kArrivingRefreshMs = 100;
constexpr int kMessageWidth = 560, kMessageHeight = 80;

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CViewSession::CViewSession(const std::vector<std::string>& paths, const CViewOptions& options)
    : m_paths(paths), m_options(options) {}

// Both sources hold a bare pointer to this session, so neither may outlive it. m_pPicture is
// declared after m_view and is therefore destroyed first, while the view still exists.
CViewSession::~CViewSession() {
  StopTimers();
  // The window stops following the picture's surface before the picture goes.
  m_view.Attach(nullptr);
}

int CViewSession::Run() {
  if (m_paths.empty() || !m_view.Window().Create("lumora view", kMessageWidth, kMessageHeight))
    return ToolFailure(kName, m_paths.empty() ? "" : m_paths[0], "cannot open a window", 1);
  m_view.Window().SetListener(this);
  Show(0);
  m_view.RunUntilClosed();
  StopTimers();
  return m_status;
}

void CViewSession::StopTimers() {
  if (m_feedSource) g_source_remove(m_feedSource);
  if (m_frameSource) g_source_remove(m_frameSource);
  m_feedSource = m_frameSource = 0;
}

void CViewSession::Show(size_t index) {
  StopTimers();
  m_index = index;
  // The view may be following a surface that the old picture owns, and the reset below frees it.
  m_view.Attach(nullptr);
  m_pPicture.reset(new (std::nothrow) CViewPicture(m_paths[index], m_options));
  if (!m_pPicture) return;
  m_log.Line("open %s", m_paths[index].c_str());
  m_pPicture->Open();
  m_bPaused = false;
  // No percentage equals -1, so the first Feed of each file logs its step even when that is 0.
  m_lastArrived = -1;
  m_view.Window().SetSmooth(false);
  m_view.Window().SetOrientation(m_pPicture->Orientation());
  ShowSurface();
  UpdateTitle();
  if (!m_pPicture->IsArriving()) return Finished();
  m_view.SetRefreshInterval(kArrivingRefreshMs);
  // Idle slices run after input and drawing; a rate is kept by a clock.
  m_feedSource = m_options.rate > 0 ? g_timeout_add(kFeedTickMs, OnFeedDue, this)
                                    : g_idle_add(OnFeedDue, this);
}

// Feed zeroes m_feedSource once the data is over, and the answer here then makes GLib drop the
// source.
gboolean CViewSession::OnFeedDue(gpointer self) {
  CViewSession* session = static_cast<CViewSession*>(self);
  session->Feed();
  return session->m_feedSource ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void CViewSession::Feed() {
  bool bMore = m_pPicture->Feed(g_get_monotonic_time() + kSliceMicroseconds);
  // Rounded down to tens to log one line a step: 47 gives 40, and the next line comes at 50 or
  // above.
  int arrived = m_pPicture->Arrived() / 10 * 10;
  if (arrived != m_lastArrived) {
    m_lastArrived = arrived;
    m_log.Line("arriving %d%%", arrived);
  }
  if (bMore) {
    ShowSurface();
    UpdateTitle();
    return;
  }
  // Cleared before Finished because the callback's return value removes this source; a later
  // StopTimers must not remove it again.
  m_feedSource = 0;
  Finished();
}

void CViewSession::ShowSurface() {
  CWnd* pSurface = m_pPicture->Surface();
  if (pSurface) {
    // Feed and GotoPage can both change the surface, so this runs after each of them and attaches
    // only when the pointer differs.
    if (m_view.Attached() != pSurface) m_view.Attach(pSurface);
    return;
  }
  if (!m_pPicture->Error().empty() && m_view.Window().SetPictureSize(kMessageWidth, kMessageHeight))
    m_view.Window().SetMessage(m_pPicture->Error());
}

void CViewSession::Finished() {
  m_view.SetRefreshInterval(0);
  ShowSurface();
  m_view.Refresh();
  m_view.Window().SetSmooth(true);
  UpdateTitle();
  const std::string& path = m_pPicture->Path();
  if (m_pPicture->Status() != 0) {
    ToolFailure(kName, path, m_pPicture->Error(), 0);
    m_log.Line("error %s: %s", path.c_str(), m_pPicture->Error().c_str());
    NoteStatus(m_pPicture->Status());
  }
  // A failed file may still have a partial picture, which is logged as shown; with no surface
  // there is nothing to animate.
  if (!m_pPicture->Surface()) return;
  m_log.Line("shown %s %s at %.4g", path.c_str(), m_pPicture->Description().c_str(),
             m_view.Window().Zoom().Scale());
  m_repeatsLeft = m_pPicture->Repeats();
  ScheduleFrame();
}

void CViewSession::NoteStatus(int status) {
  // The first failure wins: a file failing with 2 followed by one failing with 1 leaves 2 as the
  // exit status.
  if (m_status == 0) m_status = status;
}

void CViewSession::ShowPage(int page) {
  if (!m_pPicture->GotoPage(page)) return;
  ShowSurface();
  m_view.Refresh();
  UpdateTitle();
  m_log.Line("page %d of %d", m_pPicture->Page(), m_pPicture->Pages());
}

// Arms one timeout for the current page only, since each page has its own delay. The m_frameSource
// test keeps a second timer from running beside a pending one.
void CViewSession::ScheduleFrame() {
  int delay = m_pPicture->AnimationDelay(m_pPicture->Page());
  if (delay <= 0 || m_bPaused || m_frameSource) return;
  m_frameSource = g_timeout_add(guint(delay), OnFrameDue, this);
}

gboolean CViewSession::OnFrameDue(gpointer self) {
  CViewSession* session = static_cast<CViewSession*>(self);
  // This source ends with the return below, and ScheduleFrame would refuse to arm the next one
  // while the id was still set.
  session->m_frameSource = 0;
  CViewPicture& picture = *session->m_pPicture;
  int next = picture.Page() + 1;
  if (next > picture.Pages()) {
    if (session->m_repeatsLeft == 0) {
      session->m_log.Line("animation ended");
      return G_SOURCE_REMOVE;
    }
    // A count of -1 is left alone and so loops forever; a count of 2 shows the pages three times
    // in all.
    if (session->m_repeatsLeft > 0) --session->m_repeatsLeft;
    next = 1;
  }
  session->ShowPage(next);
  session->ScheduleFrame();
  return G_SOURCE_REMOVE;
}

void CViewSession::TogglePause() {
  if (m_pPicture->AnimationDelay(m_pPicture->Page()) <= 0) return;
  m_bPaused = !m_bPaused;
  if (m_bPaused && m_frameSource) {
    g_source_remove(m_frameSource);
    m_frameSource = 0;
  }
  // An animation that had played its loops starts again.
  if (!m_bPaused && m_repeatsLeft == 0) m_repeatsLeft = m_pPicture->Repeats();
  m_log.Line(m_bPaused ? "paused" : "playing");
  UpdateTitle();
  ScheduleFrame();
}

void CViewSession::OnViewKey(guint keyval) {
  if (!m_pPicture) return;
  switch (keyval) {
    case GDK_KEY_Right:
    case GDK_KEY_space:
      if (m_index + 1 < m_paths.size()) Show(m_index + 1);
      break;
    case GDK_KEY_Left:
    case GDK_KEY_BackSpace:
      if (m_index > 0) Show(m_index - 1);
      break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_Page_Up:
      // Turning pages by hand stops an animation where it is.
      if (m_frameSource) TogglePause();
      ShowPage(m_pPicture->Page() + (keyval == GDK_KEY_Page_Down ? 1 : -1));
      break;
    case GDK_KEY_p:
      TogglePause();
      break;
    default:
      break;
  }
}

void CViewSession::OnViewZoomed(double scale) { m_log.Line("zoom %.4g", scale); }

void CViewSession::UpdateTitle() {
  if (!m_pPicture) return;
  std::string title = "lumora view: " + BaseName(m_pPicture->Path()) + " (" +
                      m_pPicture->Description() + (m_bPaused ? ", paused" : "") + ")";
  if (m_paths.size() > 1)
    title += " - file " + std::to_string(m_index + 1) + " of " + std::to_string(m_paths.size());
  m_view.SetTitle(title.c_str());
}
