/*
 * Draws a one-line bar that each redraw overwrites from the line's start. The constructor fixes
 * whether drawing is allowed and starts the clock, Update draws when enough time has passed, and
 * Finish erases.
 */
#include "tools/lumora/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto kQuietPeriod = std::chrono::milliseconds(400);
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

// A total of 0 disables the bar, which also keeps Update from dividing by zero.
CProgressBar::CProgressBar(std::string label, size_t total)
    : m_label(std::move(label)),
      m_total(total),
      m_bEnabled(isatty(STDERR_FILENO) == 1 && total > 0),
      m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start) {}

void CProgressBar::Update(size_t done) {
  if (!m_bEnabled) return;
  auto now = std::chrono::steady_clock::now();
  if (now - m_start < kQuietPeriod || (m_bDrawn && now - m_lastDraw < kRedrawPeriod)) return;
  m_lastDraw = now;
  m_bDrawn = true;
  if (done > m_total) done = m_total;
  // Integer division rounds down: 7 of 20 fills 30 * 7 / 20 = 10 cells and shows 35%.
  int filled = static_cast<int>(kBarWidth * done / m_total);
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", m_label.c_str(), filled,
               "##############################", kBarWidth - filled, "",
               static_cast<int>(100 * done / m_total));
  std::fflush(stderr);
}

void CProgressBar::Finish() {
  if (!m_bDrawn) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  // Makes a second call, such as the destructor's after an explicit Finish, do nothing.
  m_bDrawn = false;
}
