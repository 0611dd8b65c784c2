/*
 * Keeps the list of message processor modules named in a profile section and ties them to menu
 * commands. The constructor creates the modules, InsertModuleMenuItems gives each its menu items
 * and records their command numbers in the module, and FindModuleByCommand later searches those
 * numbers and loads the module that matches. Items must therefore be inserted before a command can
 * be found.
 */
#include "ubx/msg_processor_host.h"

#include <cstring>
#include <new>

#include "platform/user/menu.h"
#include "ubx/profile_key.h"
#include "ubx/profile_section.h"
#include "ubx/resources/string_table.h"

namespace {

constexpr int kKeyNamesSize = 2048;
const char kDefaultModule[] = "TWCRYPN.DLL";

}  // namespace

CMsgProcessorHost::CMsgProcessorHost(HINSTANCE hResource)
    : m_nFirstCommand(MPM_FIRST_COMMAND),
      m_modules{},
      m_nModules(0),
      m_profile(hResource),
      m_hResource(hResource) {
  CProfileSection list = m_profile.Section(IDS_MPM_SECTION);
  CHostString names = list.KeyNames(kKeyNamesSize);
  CHostString platform;
  platform.LoadString(m_hResource, IDS_MPM_PLATFORM);
  if (names.IsEmpty()) {
    list.Key(kDefaultModule).Set(platform);
    // This has to be a move: copying a CHostString stops at the first NUL and would keep only the
    // first name.
    names = list.KeyNames(kKeyNamesSize);
  }
  // `names` holds the whole list: each name ended by NUL, the list by an empty name.
  for (const char* name = names; *name; name += std::strlen(name) + 1) {
    if (list.Key(name).Get() != platform) continue;
    // The list holds thirty modules; further entries are left alone.
    if (m_nModules >= MPM_MAX_MODULES) break;
    auto* module = new (std::nothrow) CMsgProcessorModule(name, m_hResource);
    if (!module) continue;
    m_modules[m_nModules] = module;
    int result = module->ReadSettings();
    if (!result) result = module->InstallSettings();
    if (result && module->IsEnabled()) result = module->ReadSettings();
    // Only a module whose last step answered nonzero is counted; otherwise its slot is cleared and
    // reused by the next entry.
    if (result) {
      ++m_nModules;
    } else {
      delete module;
      m_modules[m_nModules] = nullptr;
    }
  }
}

CMsgProcessorHost::~CMsgProcessorHost() {
  for (int i = 0; i < m_nModules; ++i) {
    delete m_modules[i];
    m_modules[i] = nullptr;
  }
  m_nModules = 0;
}

CMsgProcessorModule* CMsgProcessorHost::GetFirstModule() {
  if (m_nModules == 0) return nullptr;
  m_modules[0]->Load();
  return m_modules[0];
}

HMENU CMsgProcessorHost::CreateModuleMenu() { return CreateMenu(); }

void CMsgProcessorHost::InsertModuleMenuItems(int kind, HMENU hMenu, int position,
                                              int firstCommand) {
  if (firstCommand == 0) firstCommand = m_nFirstCommand;
  if (kind < 0 || kind > 2) return;
  int command = firstCommand;
  for (int i = 0; i < m_nModules; ++i) {
    CMsgProcessorModule* module = m_modules[i];
    // Kind 1 offers two operations, 1 and 2; kinds 0 and 2 their own one.
    const int operations[2] = {kind, 2};
    const int slots[2] = {kind, 3};
    int items = kind == 1 ? 2 : 1;
    // With kind 1, position 5 and first command 100, the first module gets 100 and 101 at
    // positions 5 and 6, the second 102 and 103 at 7 and 8. Slot 3 holds the command of the second
    // item.
    for (int item = 0; item < items; ++item) {
      CHostString text = module->GetMenuText(operations[item]);
      InsertMenu(hMenu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING,
                 static_cast<UINT_PTR>(command), text);
      module->SetMenuCommand(slots[item], command);
      ++position;
      ++command;
    }
  }
}

// `kind` is read and may be changed: in the example above, kind 1 with command 101 matches slot 3,
// and *kind becomes 2, the operation that item stands for. When Load does not answer 1 the result
// is null and *kind keeps its value.
CMsgProcessorModule* CMsgProcessorHost::FindModuleByCommand(int* kind, int command) {
  // Kinds other than 0 to 2 name no menu, and 0 is the command of an item never inserted.
  if (!kind || *kind < 0 || *kind > 2 || command == 0) return nullptr;
  for (int i = 0; i < m_nModules; ++i) {
    CMsgProcessorModule* module = m_modules[i];
    bool second = *kind == 1 && module->GetMenuCommand(3) == command;
    if (module->GetMenuCommand(*kind) != command && !second) continue;
    if (module->Load() != 1) return nullptr;
    if (module->GetMenuCommand(*kind) != command && second) *kind = 2;
    return module;
  }
  return nullptr;
}
