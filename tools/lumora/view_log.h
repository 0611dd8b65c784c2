// What the view window shows, a line per event, for scripts that drive it: a file opened, the
// data arriving, a picture or page shown, a zoom, an error. TARNWICK_VIEW_LOG names the file the
// lines are added to; without it nothing is written. Each line starts with the milliseconds since
// the program started.
#pragma once

class CViewLog {
 public:
  CViewLog();
  ~CViewLog();
  CViewLog(const CViewLog&) = delete;
  CViewLog& operator=(const CViewLog&) = delete;

  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void* m_pFile = nullptr;
  long long m_start = 0;
};
