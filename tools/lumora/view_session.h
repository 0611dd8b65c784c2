// The window of `lumora view FILE...`: one file shown at a time, Right/Space and Left/Backspace
// moving between the files, Page Down/Up between a file's pages, p pausing an animation. The
// data of a file arriving is fed from the main loop a slice of bounded time at a time, so input,
// resizing and closing act within a frame however fast it comes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/wnd_surface_window.h"
#include "tools/lumora/view_log.h"
#include "tools/lumora/view_picture.h"

class CViewSession : private CSurfaceWindow::CListener {
 public:
  CViewSession(const std::vector<std::string>& paths, const CViewOptions& options);
  ~CViewSession() override;
  CViewSession(const CViewSession&) = delete;
  CViewSession& operator=(const CViewSession&) = delete;

  // Shows the first file and waits until the window is closed. Answers 0 when every file shown
  // was complete, else the status of the first that was not; 1 when no window could be opened.
  int Run();

 private:
  void OnViewKey(guint keyval) override;
  void OnViewZoomed(double scale) override;
  static gboolean OnFeedDue(gpointer self);
  static gboolean OnFrameDue(gpointer self);

  void Show(size_t index);
  void Feed();
  // The picture's surface in the window once it is there; errors told once, in the window and on
  // standard error.
  void ShowSurface();
  void Finished();
  void ShowPage(int page);
  void StopTimers();
  void ScheduleFrame();
  void TogglePause();
  void UpdateTitle();
  void NoteStatus(int status);

  std::vector<std::string> m_paths;
  CViewOptions m_options;
  CWndSurfaceWindow m_view;
  CViewLog m_log;
  std::unique_ptr<CViewPicture> m_pPicture;
  size_t m_index = 0;
  guint m_feedSource = 0;
  guint m_frameSource = 0;
  bool m_bPaused = false;
  int m_repeatsLeft = 0;
  int m_status = 0;
  int m_lastArrived = -1;
};
