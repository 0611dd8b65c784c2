/*
 * Keeps the icon handle of a static control and handles the messages that set and read it, passing
 * the rest to CWnd.
 */
#include "platform/user/static_control.h"

#include "platform/user/dialog.h"

HICON CStatic::SetIcon(HICON hIcon) {
  return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
}

HICON CStatic::GetIcon() const { return m_hIcon; }

LRESULT CStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (message == STM_SETICON) {
    result = reinterpret_cast<LRESULT>(m_hIcon);
    m_hIcon = reinterpret_cast<HICON>(wParam);
  } else if (message == STM_GETICON) {
    return reinterpret_cast<LRESULT>(m_hIcon);
  } else {
    result = CWnd::WindowProc(message, wParam, lParam);
  }
  // The dialog is told after the change, so GetIcon already gives it the new icon. STM_GETICON has
  // returned above and is not reported; a parent that is null or no CDialog is skipped.
  if (CDialog* dialog = dynamic_cast<CDialog*>(GetParent()))
    dialog->OnControlMessage(this, message, wParam, lParam);
  return result;
}
