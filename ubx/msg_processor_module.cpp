/*
 * Ties one module library to its settings in the configuration file. Construction only records the
 * name and finds the file; the library is loaded by the first call that needs it, and one flag,
 * m_enabled, then decides whether loading is ever tried. Settings travel either way: ReadSettings
 * fills the menu texts from the file, while InstallSettings asks the library for them and writes
 * them out.
 */
#include "ubx/msg_processor_module.h"

#include "platform/kernel/module.h"
#include "ubx/profile_key.h"
#include "ubx/profile_section.h"
#include "ubx/resources/string_table.h"

namespace {

constexpr int kOperations = 3;
// One more than the operations, because operation 1 has a second menu item whose command sits in
// slot 3.
constexpr int kCommandSlots = 4;

}  // namespace

CMsgProcessorModule::CMsgProcessorModule(const char* name, HINSTANCE hResource)
    : TWMPM_InitializeModule(nullptr),
      TWMPM_UninitializeModule(nullptr),
      TWMPM_GetMenuItemText(nullptr),
      TWMPM_ProcessText(nullptr),
      TWMPM_FreeResult(nullptr),
      TWMPM_FindNextTextBlock(nullptr),
      TWMPM_GetErrorText(nullptr),
      TWMPM_GetModuleInfo(nullptr),
      TWMPM_ProcessFile(nullptr),
      m_strName(name),
      m_commands{0, 0, 0, 0},
      m_hLibrary(nullptr),
      m_hResource(hResource),
      m_enabled(1),
      m_profile(hResource) {}

CMsgProcessorModule::~CMsgProcessorModule() {
  // Uninitialising must come before FreeLibrary, which unmaps the code being called. A module
  // whose initialisation returned 0 is disabled, so it skips this call but is still freed below.
  if (m_enabled && m_hLibrary && TWMPM_UninitializeModule) TWMPM_UninitializeModule(0);
  if (m_hLibrary) FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
}

int CMsgProcessorModule::Load() {
  if (m_enabled == 0) return 0;
  if (m_hLibrary) return 1;
  m_hLibrary = LoadLibrary(m_strName);
  if (!m_hLibrary) {
    m_enabled = 0;
    return 0;
  }
  // Resolved in the order of the fields; the first name missing disables the module and leaves
  // the fields after it null.
  bool resolved = Resolve(IDS_MPM_INITIALIZE, TWMPM_InitializeModule) &&
                  Resolve(IDS_MPM_UNINITIALIZE, TWMPM_UninitializeModule) &&
                  Resolve(IDS_MPM_GET_MENU_ITEM_TEXT, TWMPM_GetMenuItemText) &&
                  Resolve(IDS_MPM_PROCESS_TEXT, TWMPM_ProcessText) &&
                  Resolve(IDS_MPM_FREE_RESULT, TWMPM_FreeResult) &&
                  Resolve(IDS_MPM_FIND_NEXT_TEXT_BLOCK, TWMPM_FindNextTextBlock) &&
                  Resolve(IDS_MPM_GET_ERROR_TEXT, TWMPM_GetErrorText) &&
                  Resolve(IDS_MPM_GET_MODULE_INFO, TWMPM_GetModuleInfo) &&
                  Resolve(IDS_MPM_PROCESS_FILE, TWMPM_ProcessFile);
  // The library stays loaded after a failed lookup; the destructor frees it.
  if (!resolved) {
    m_enabled = 0;
    return 0;
  }
  // The module's own answer becomes the enabled flag, so a 0 here rules out later loads.
  m_enabled = TWMPM_InitializeModule(0);
  return m_enabled;
}

template <typename Entry>
bool CMsgProcessorModule::Resolve(int id, Entry& field) {
  CHostString name;
  name.LoadString(m_hResource, static_cast<UINT>(id));
  // An empty resource string counts as a missing entry point and is not looked up.
  FARPROC entry = name.IsEmpty() ? nullptr : GetProcAddress(m_hLibrary, name);
  field = reinterpret_cast<Entry>(entry);
  return entry != nullptr;
}

FARPROC CMsgProcessorModule::GetProc(int id) {
  // The result is ignored on purpose of the test below: a library that loaded but was then
  // disabled still answers lookups.
  Load();
  if (!m_hLibrary) return nullptr;
  CHostString name;
  if (!name.LoadString(m_hResource, static_cast<UINT>(id))) return nullptr;
  return GetProcAddress(m_hLibrary, name);
}

CHostString CMsgProcessorModule::ModuleSectionName() const {
  CHostString section;
  section.LoadString(m_hResource, IDS_MPM_MODULE_SECTION);
  section.Append(m_strName);
  return section;
}

// Operation 0 gives "Menu Text0", operation 2 gives "Menu Text2".
CHostString CMsgProcessorModule::MenuTextKey(int operation) const {
  CHostString key;
  key.LoadString(m_hResource, IDS_MPM_MENU_TEXT);
  key.AppendInt(operation);
  return key;
}

int CMsgProcessorModule::ReadSettings() {
  CHostString platform;
  platform.LoadString(m_hResource, IDS_MPM_PLATFORM);
  CHostString value = m_profile.Section(IDS_MPM_SECTION).Key(m_strName).Get();
  // No entry leaves the module enabled, so InstallSettings can still load it and write one; an
  // entry for another platform disables it.
  if (value.IsEmpty()) return 0;
  if (value != platform) {
    m_enabled = 0;
    return 0;
  }
  CProfileSection section = m_profile.Section(ModuleSectionName());
  int result = 0;
  for (int i = 0; i < kOperations; ++i) {
    m_menuText[i] = section.Key(MenuTextKey(i)).Get();
    if (!m_menuText[i].IsEmpty()) result = 1;
  }
  return result;
}

int CMsgProcessorModule::InstallSettings() {
  if (!Load()) return 0;
  CHostString platform;
  platform.LoadString(m_hResource, IDS_MPM_PLATFORM);
  m_profile.Section(IDS_MPM_SECTION).Key(m_strName).Set(platform);
  CProfileSection section = m_profile.Section(ModuleSectionName());
  int result = 0;
  for (int i = 0; i < kOperations; ++i) {
    char* text = nullptr;
    // The text is stored before the module frees its buffer. If the module gives none, the text
    // already held is written instead.
    if (TWMPM_GetMenuItemText(i, &text) && text) {
      m_menuText[i] = text;
      TWMPM_FreeResult(text);
    }
    section.Key(MenuTextKey(i)).Set(m_menuText[i]);
    if (!m_menuText[i].IsEmpty()) result = 1;
  }
  return result;
}

CHostString CMsgProcessorModule::GetMenuText(int operation) const {
  if (operation < 0 || operation >= kOperations) return CHostString();
  return m_menuText[operation];
}

void CMsgProcessorModule::SetMenuCommand(int slot, int command) {
  if (slot >= 0 && slot < kCommandSlots) m_commands[slot] = command;
}

int CMsgProcessorModule::GetMenuCommand(int slot) const {
  return slot >= 0 && slot < kCommandSlots ? m_commands[slot] : 0;
}
