// The framework's static control; with SS_ICON it shows an icon.
#pragma once

#include "platform/types.h"
#include "platform/user/wnd.h"

#ifndef STM_SETICON
#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#endif

class CStatic : public CWnd {
 public:
  // Answers the icon shown before.
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HICON m_hIcon = nullptr;
};
