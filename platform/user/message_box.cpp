/*
 * Shows message boxes by packing owner, text, caption and style for the current UI backend and
 * returning its answer; both AfxMessageBox forms end in MessageBox, without an owner window.
 */
#include "platform/user/message_box.h"

#include "platform/cstring.h"
#include "platform/user/string_resources.h"
#include "platform/user/win_app.h"

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  UI_MESSAGE_BOX box{owner, text ? text : "", caption ? caption : "Error", type};
  return GetUiBackend().ShowMessageBox(box);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  return MessageBox(nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId) {
  CString text;
  text.LoadString(idPrompt);
  return AfxMessageBox(text, type, helpId);
}
