// Dialog templates, the counterpart of a .rc file's DIALOG statements, registered by module handle
// like string tables.
#pragma once

#include <cstddef>

#include "platform/kernel/module_handle.h"
#include "platform/types.h"
#include "platform/user/window_styles.h"

// Control kinds, as the window class names of a .rc CONTROL statement.
enum DIALOG_CONTROL_KIND : UINT {
  DLG_BUTTON = 1,  // "Button": push buttons (BS_DEFPUSHBUTTON marks the default one)
  DLG_STATIC = 2,  // "Static": text, or an icon with SS_ICON
  DLG_EDIT = 3,    // "Edit"
};

struct DIALOG_ITEM_TEMPLATE {
  int id;  // -1 for IDC_STATIC
  UINT kind;
  const char* text;
  DWORD style;         // beyond it every control is WS_CHILD | WS_VISIBLE
  short x, y, cx, cy;  // dialog units
};

struct DIALOG_TEMPLATE {
  UINT id;
  DWORD style;
  short x, y, cx, cy;  // dialog units
  const char* caption;
  const char* fontName;
  WORD pointSize;
  const DIALOG_ITEM_TEMPLATE* items;
  size_t count;
};

// The template must outlive the registration.
void RegisterDialogTemplate(HINSTANCE module, const DIALOG_TEMPLATE* dialog);
void UnregisterDialogTemplates(HINSTANCE module);
// `module`'s template `id`; with a null module the program's, then every registered module's.
const DIALOG_TEMPLATE* FindDialogTemplate(HINSTANCE module, UINT id);

// Registers a module's dialog templates for as long as it is loaded: one object at namespace scope
// in the module's own code.
class CDialogTemplateRegistrar {
 public:
  template <size_t N>
  explicit CDialogTemplateRegistrar(const DIALOG_TEMPLATE* const (&dialogs)[N])
      : m_hModule(ModuleHandleFromAddress(this)) {
    for (const DIALOG_TEMPLATE* dialog : dialogs) RegisterDialogTemplate(m_hModule, dialog);
  }
  explicit CDialogTemplateRegistrar(const DIALOG_TEMPLATE& dialog)
      : m_hModule(ModuleHandleFromAddress(this)) {
    RegisterDialogTemplate(m_hModule, &dialog);
  }
  ~CDialogTemplateRegistrar() { UnregisterDialogTemplates(m_hModule); }
  CDialogTemplateRegistrar(const CDialogTemplateRegistrar&) = delete;
  CDialogTemplateRegistrar& operator=(const CDialogTemplateRegistrar&) = delete;

  HINSTANCE GetModule() const { return m_hModule; }

 private:
  HINSTANCE m_hModule;
};
