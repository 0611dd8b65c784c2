// A progress bar on standard error for inputs that take longer than a moment, drawn only when
// standard error is a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class CProgressBar {
 public:
  CProgressBar(std::string label, size_t total);
  ~CProgressBar() { Finish(); }

  // Records `done` of the total; redraws at most a few times a second, once a moment has passed.
  void Update(size_t done);
  // Clears the bar's line if one was drawn.
  void Finish();

 private:
  std::string m_label;
  size_t m_total;
  bool m_bEnabled;
  bool m_bDrawn = false;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastDraw;
};
