// The UI backend: every message box, file dialog, modal dialog and text prompt of the programs
// goes through one interface. Two implementations: the scripted one in the platform (answers from
// TARNWICK_UI_SCRIPT, logs to TARNWICK_UI_LOG; see docs/ui-script.md), which is in use unless a
// program installs another, and the GTK one in platform/desktop that programs install.
#pragma once

#include <utility>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/user/ui_dialog.h"

// Message box styles.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u

// File dialog flags (OPENFILENAME).
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u

struct UI_MESSAGE_BOX {
  HWND hOwner;          // may be null
  const char* text;     // never null
  const char* caption;  // never null ("" shows an empty caption; MessageBox maps null to "Error")
  UINT style;           // MB_ button set | MB_ICON | MB_DEFBUTTON
};

struct UI_FILE_DIALOG {
  HWND hOwner;
  BOOL bOpen;               // open (TRUE) or save (FALSE)
  const char* title;        // never null: "Open" or "Save As" unless the caller gave one
  const char* initialName;  // never null, may be ""
  const char* initialDir;   // never null, may be ""
  const char* filter;       // the framework's form "Text|*.a;*.b|All Files (*.*)|*.*||", or ""
  DWORD flags;              // OFN_; OFN_OVERWRITEPROMPT asks before a save over an existing file
};

struct UI_TEXT_PROMPT {
  const char* caption;
  const char* prompt;
  BOOL bSecret;  // the typed text is not shown, logged or kept beyond the buffer
};

class IUiBackend {
 public:
  virtual ~IUiBackend() = default;

  // One of the buttons the style offers: IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE.
  virtual int ShowMessageBox(const UI_MESSAGE_BOX& box) = 0;

  // IDOK with the chosen full path in `path`, or IDCANCEL. For a save with OFN_OVERWRITEPROMPT
  // the backend asks about an existing file itself, and shows the chooser again on No.
  virtual int ShowFileDialog(const UI_FILE_DIALOG& dialog, CString& path) = 0;

  // Runs `dialog` modally: calls dialog.Initialize(), shows it (following dialog.SetView changes),
  // feeds the user's actions (PressButton, PressKey, CloseBox, UserSetItemText) until
  // dialog.IsEnded(), hides it and answers dialog.GetResult(). Commands may open further boxes
  // and dialogs from inside.
  virtual int RunModalDialog(CUiDialog& dialog) = 0;

  // IDOK with the text in `buffer` (at most bufferSize - 1 characters and a terminator), or
  // IDCANCEL. Implementations keep no other copy of a secret text.
  virtual int PromptForText(const UI_TEXT_PROMPT& prompt, char* buffer, int bufferSize) = 0;
};

// The backend in use: the one installed, else the scripted one.
IUiBackend& GetUiBackend();
// Installs `backend` (not owned; null goes back to the scripted one).
void SetUiBackend(IUiBackend* backend);
// TRUE when TARNWICK_UI_SCRIPT is set: programs then keep the scripted backend.
BOOL IsUiScriptRequested();

// A name for an icon in logs (the shell layer installs one); null gives no name.
typedef CString (*UiIconNameProc)(HICON icon);
void SetUiIconNamer(UiIconNameProc namer);
CString GetUiIconName(HICON icon);

// The question before a save over an existing file (OFN_OVERWRITEPROMPT), the same in every
// backend: a Yes/No message box through `backend`, captioned with the dialog's title. TRUE when
// the chosen path may be taken: Yes, or no question to ask.
BOOL ConfirmFileReplace(IUiBackend& backend, const UI_FILE_DIALOG& dialog, const char* path);

// The framework's filter text as (description, patterns) pairs; patterns stay ';'-separated.
std::vector<std::pair<CString, CString>> ParseFileFilter(const char* filter);
