// Hands data over in pieces at a chosen rate while a window stays live, so that a person sees a
// progressive decoder's picture build up as it would over a slow line.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/types.h"

class CWndSurfaceWindow;

// Calls `feed` with consecutive pieces of `data`, one every kPacedFeedTickMs, each of
// bytesPerSecond * kPacedFeedTickMs / 1000 bytes (at least 1); a rate of 0 or less gives all the
// data in one piece. The window's events are handled between pieces. Stops when `feed` answers
// anything but 0 (that answer is returned), when the data is used up (0), or when the user closes
// the window (-1).
constexpr int kPacedFeedTickMs = 40;
int RunPacedFeed(CWndSurfaceWindow* pWindow, const BYTE* data, size_t size, long bytesPerSecond,
                 const std::function<int(const BYTE* piece, size_t length)>& feed);
