/*
 * Runs the module host against a private configuration file and small test modules that log the
 * calls they receive. The host builds its list from the file when constructed, asks modules for
 * menu texts the file lacks, and otherwise loads a module when it is first used. The tests watch
 * this from three sides: the host's fields, the file afterwards, and the log together with which
 * libraries are loaded. Checks on unloading come after the host's scope has ended, since its
 * destructor does that work.
 */
#include "ubx/msg_processor_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/menu.h"
#include "tests/ubx/host/host_test_environment.h"
#include "ubx/resources/string_table.h"

namespace {

using Calls = std::vector<std::string>;

// The default "<missing>" tells an absent key from one that is present but empty, a difference
// several tests depend on.
std::string Value(const std::string& file, const char* section, const char* key) {
  char buffer[256];
  GetPrivateProfileString(section, key, "<missing>", buffer, sizeof buffer, file.c_str());
  return buffer;
}

const char kModules[] = "Message Processor Modules";

TEST(MsgProcessorHost, DefaultEntryWhenTheListIsEmpty) {
  // No file at all, a file with a comment only, an empty module list, and a file with an unrelated
  // section.
  const char* starts[] = {nullptr, "; nothing yet\n", "[Message Processor Modules]\n",
                          "[Other]\nkey=1\n"};
  for (const char* start : starts) {
    CHostTestEnvironment env;
    if (start) env.WriteConfig(start);
    // Finds out whether the real module can be loaded on this machine, which decides the branch
    // below. It comes after env so that the module's own files go to the temporary home.
    // Afterwards real is used only as a yes or no.
    HMODULE real = LoadLibrary("TWCRYPN.DLL");
    FreeLibrary(real);
    {
      CMsgProcessorHost host(AfxGetResourceHandle());
      EXPECT_EQ(Value(env.ConfigPath(), kModules, "TWCRYPN.DLL"), "WIN32");
      if (!real) {
        // Not loadable: only the entry is written, and the list stays empty.
        EXPECT_EQ(host.m_nModules, 0);
        EXPECT_EQ(host.GetFirstModule(), nullptr);
        EXPECT_EQ(Value(env.ConfigPath(), "Message Processor Module - TWCRYPN.DLL", "Menu Text0"),
                  "<missing>");
      } else {
        for (const char* key : {"Menu Text0", "Menu Text1", "Menu Text2"}) {
          EXPECT_NE(Value(env.ConfigPath(), "Message Processor Module - TWCRYPN.DLL", key),
                    "<missing>");
        }
      }
    }
    // Writing the default entry must not disturb sections that were already there.
    if (start && std::string(start).find("Other") != std::string::npos) {
      EXPECT_EQ(Value(env.ConfigPath(), "Other", "key"), "1");
    }
  }
}

// The comparison respects case, and "WIN32 " passes because the trailing space is gone by the time
// the value is compared.
TEST(MsgProcessorHost, OnlyExactWin32EntriesGiveModules) {
  struct Case {
    const char* platform;
    int modules;
  } cases[] = {{"WIN32", 1}, {"WIN16", 0}, {"win32", 0}, {"WIN32 ", 1}, {"Win32x", 0}};
  for (const Case& c : cases) {
    CHostTestEnvironment env;
    env.WriteConfig(std::string("[Message Processor Modules]\nTMALL.DLL=") + c.platform + "\n");
    CMsgProcessorHost host(AfxGetResourceHandle());
    EXPECT_EQ(host.m_nModules, c.modules) << c.platform;
    // A module not marked for this platform is never loaded.
    if (!c.modules) {
      EXPECT_TRUE(env.Calls().empty()) << c.platform;
    }
  }
}

// One section with texts is enough for listing: an empty "Menu Text0" and an absent "Menu Text2"
// don't make the host load the module. The library and its entry points stay null until
// GetFirstModule needs them.
TEST(MsgProcessorHost, ModuleWithTextsInTheFileIsListedWithoutLoading) {
  CHostTestEnvironment env;
  env.WriteConfig(
      "[Message Processor Modules]\nTMALL.DLL=WIN32\n"
      "[Message Processor Module - TMALL.DLL]\nMenu Text0=\nMenu Text1=Zip it\n");
  CMsgProcessorHost host(AfxGetResourceHandle());
  ASSERT_EQ(host.m_nModules, 1);
  CMsgProcessorModule* module = host.m_modules[0];
  EXPECT_STREQ(module->m_strName, "TMALL.DLL");
  EXPECT_EQ(module->m_hLibrary, nullptr);
  EXPECT_EQ(module->TWMPM_ProcessFile, nullptr);
  EXPECT_STREQ(module->GetMenuText(1), "Zip it");
  EXPECT_STREQ(module->GetMenuText(2), "");
  EXPECT_TRUE(env.Calls().empty());

  ASSERT_EQ(host.GetFirstModule(), module);
  EXPECT_NE(module->m_hLibrary, nullptr);
  EXPECT_NE(module->TWMPM_ProcessFile, nullptr);
  EXPECT_EQ(module->IsEnabled(), 1);
  EXPECT_EQ(host.GetFirstModule(), module);  // already loaded: initialised once
  EXPECT_EQ(env.Calls(), (Calls{"TMALL init 0"}));
  // Entry points are named by string id; this one's text is the exported function name.
  EXPECT_NE(module->GetProc(IDS_MPM_GET_ERROR_TEXT), nullptr);
}

// A module listed without a section of its own is loaded once to ask for its texts, which are then
// written to the file. Missing texts are written as empty values, so TMSOME gets three keys though
// it has one text. A module with no text at all isn't listed.
TEST(MsgProcessorHost, FirstSightInstallsTheMenuTexts) {
  struct Case {
    const char* module;
    const char* texts[3];
    int listed;
  } cases[] = {
      {"TMALL", {"Encrypt", "Zip", "Unpack"}, 1},
      {"TMSOME", {"", "Zip", ""}, 1},
      {"TMNONE", {"", "", ""}, 0},
  };
  for (const Case& c : cases) {
    CHostTestEnvironment env;
    std::string name = std::string(c.module) + ".DLL";
    std::string section = "Message Processor Module - " + name;
    env.WriteConfig("; keep me\n[Message Processor Modules]\n" + name + "=WIN32\n");
    // The second start works from the file the first one left, so an installed module gets no
    // further init call.
    for (int start = 0; start < 2; ++start) {
      CMsgProcessorHost host(AfxGetResourceHandle());
      EXPECT_EQ(host.m_nModules, c.listed) << c.module;
      for (int i = 0; i < 3; ++i) {
        std::string key = "Menu Text" + std::to_string(i);
        EXPECT_EQ(Value(env.ConfigPath(), section.c_str(), key.c_str()), c.texts[i]) << c.module;
      }
    }
    EXPECT_EQ(env.Config().rfind("; keep me\n", 0), 0u);
    std::string lower = c.module;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    EXPECT_FALSE(TestModuleLoaded(lower)) << c.module;
    // Installed once when listed; a module without texts is installed again at the next start.
    // Every text handed out was freed before the module was uninitialised.
    Calls calls = env.Calls();
    int inits = 0, leaks = 0;
    for (const std::string& call : calls) {
      inits += call.find(" init ") != std::string::npos;
      // The uninit line ends with the number of texts not yet freed, so a last character other
      // than 0 is a leak.
      leaks += call.find(" uninit ") != std::string::npos && call.back() != '0';
    }
    // TMNONE has only empty values in the file, which don't count as installed, so both starts
    // initialise it.
    EXPECT_EQ(inits, c.listed ? 1 : 2) << c.module;
    EXPECT_EQ(leaks, 0) << c.module;
  }
}

// None of these modules has texts in the file, so the host has to load each one while building its
// list. The expected calls show how far each got, and the unchanged file shows that a failed
// module leaves no section behind.
TEST(MsgProcessorHost, ModulesThatFailToLoadAreLeftOut) {
  struct Case {
    const char* name;
    Calls calls;
  } cases[] = {
      {"TMMISSING.DLL", {}},                  // an entry point missing: never initialised
      {"TMNOINIT.DLL", {"TMNOINIT init 0"}},  // initialisation answered 0: never uninitialised
      {"TMNOSUCH.DLL", {}},
  };
  for (const Case& c : cases) {
    CHostTestEnvironment env;
    std::string config = std::string("[Message Processor Modules]\n") + c.name + "=WIN32\n";
    env.WriteConfig(config);
    {
      CMsgProcessorHost host(AfxGetResourceHandle());
      EXPECT_EQ(host.m_nModules, 0) << c.name;
      EXPECT_EQ(host.GetFirstModule(), nullptr);
    }
    EXPECT_EQ(env.Calls(), c.calls) << c.name;
    EXPECT_EQ(env.Config(), config) << c.name;  // nothing installed
    EXPECT_FALSE(TestModuleLoaded("tmmissing"));
    EXPECT_FALSE(TestModuleLoaded("tmnoinit"));
  }
}

// Entry points are looked up in a fixed order and the search stops at the first one absent. Here
// that is TWMPM_GetModuleInfo, so TWMPM_ProcessFile after it stays null while the earlier ones are
// set.
TEST(MsgProcessorHost, MissingEntryPointLeavesLaterFieldsNull) {
  CHostTestEnvironment env;
  CMsgProcessorModule module("TMMISSING.DLL", AfxGetResourceHandle());
  EXPECT_EQ(module.Load(), 0);
  EXPECT_NE(module.m_hLibrary, nullptr);  // stays loaded until destroyed
  EXPECT_NE(module.TWMPM_FindNextTextBlock, nullptr);
  EXPECT_NE(module.TWMPM_GetErrorText, nullptr);
  EXPECT_EQ(module.TWMPM_GetModuleInfo, nullptr);
  EXPECT_EQ(module.TWMPM_ProcessFile, nullptr);
  EXPECT_EQ(module.IsEnabled(), 0);
  EXPECT_EQ(module.Load(), 0);  // disabled for good
}

// Supplies all three texts for each name, so the host lists the modules without loading them. Each
// text carries its module and operation, as in "TMALL.DLL 1", so a menu item shows where it came
// from.
std::string PrewrittenConfig(const std::vector<std::string>& names) {
  std::string config = "[Message Processor Modules]\n";
  for (const std::string& name : names) config += name + "=WIN32\n";
  for (const std::string& name : names)
    config += "[Message Processor Module - " + name + "]\nMenu Text0=" + name +
              " 0\nMenu Text1=" + name + " 1\nMenu Text2=" + name + " 2\n";
  return config;
}

TEST(MsgProcessorHost, MenusOfTwoModulesMapBackToModuleAndOperation) {
  CHostTestEnvironment env;
  env.WriteConfig(PrewrittenConfig({"TMALL.DLL", "TMSECOND.DLL"}));
  CMsgProcessorHost host(AfxGetResourceHandle());
  ASSERT_EQ(host.m_nModules, 2);
  CMsgProcessorModule* first = host.m_modules[0];
  CMsgProcessorModule* second = host.m_modules[1];

  HMENU menu = host.CreateModuleMenu();
  ASSERT_EQ(GetMenuItemCount(menu), 0);
  // Kind 1 adds two items for each module, for operations 1 and 2. The last argument is the first
  // command id, and 0 selects 55555, so two modules take 55555 to 55558.
  host.InsertModuleMenuItems(1, menu, 0, 0);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  const char* texts[] = {"TMALL.DLL 1", "TMALL.DLL 2", "TMSECOND.DLL 1", "TMSECOND.DLL 2"};
  for (int i = 0; i < 4; ++i) {
    char text[64];
    GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, texts[i]);
    EXPECT_EQ(GetMenuItemID(menu, i), static_cast<UINT>(55555 + i));
  }
  // For kind 1 a module keeps the id of operation 1 in slot 1 and that of operation 2 in slot 3.
  EXPECT_EQ(first->GetMenuCommand(1), 55555);
  EXPECT_EQ(first->GetMenuCommand(3), 55556);
  EXPECT_EQ(second->GetMenuCommand(1), 55557);
  EXPECT_EQ(second->GetMenuCommand(3), 55558);

  // For kind 1 a match also replaces the caller's kind with the operation: 55556 gives the first
  // module and 2, 55557 the second and 1. Without a match kind is left alone. Command 55556 fails
  // for kind 0 because no items of that kind have been inserted yet.
  struct Lookup {
    int kind, command;
    CMsgProcessorModule* module;
    int kindAfter;
  } lookups[] = {
      {1, 55556, first, 2},   {1, 55555, first, 1},   {1, 55557, second, 1},  {1, 55558, second, 2},
      {1, 55559, nullptr, 1}, {0, 55556, nullptr, 0}, {7, 55555, nullptr, 7}, {1, 0, nullptr, 1},
  };
  for (const Lookup& l : lookups) {
    int kind = l.kind;
    EXPECT_EQ(host.FindModuleByCommand(&kind, l.command), l.module) << l.command;
    EXPECT_EQ(kind, l.kindAfter) << l.command;
  }
  EXPECT_EQ(host.FindModuleByCommand(nullptr, 55555), nullptr);
  EXPECT_NE(first->m_hLibrary, nullptr);  // found modules are loaded

  // Kinds 0 and 2 add one item per module, after the items already there; other kinds none.
  host.InsertModuleMenuItems(2, menu, 4, 60000);
  // Inserted at position 0, so these go before the others. The total is 4 items of kind 1, 2 of
  // kind 2 and 2 of kind 0; kind 5 adds none.
  host.InsertModuleMenuItems(0, menu, 0, 0);
  host.InsertModuleMenuItems(5, menu, 0, 0);
  ASSERT_EQ(GetMenuItemCount(menu), 8);
  char text[64];
  GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "TMALL.DLL 0");
  // Kind 2 began at 60000, so the second module's item has id 60001.
  GetMenuString(menu, 60001, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "TMSECOND.DLL 2");
  int kind = 2;
  EXPECT_EQ(host.FindModuleByCommand(&kind, 60001), second);
  EXPECT_EQ(kind, 2);
  DestroyMenu(menu);
}

// Covers three states at destruction: initialised, loaded but refused, and never loaded. All three
// modules are listed, even the one that will refuse, because their texts come from the file.
TEST(MsgProcessorHost, DestructionUninitialisesOnlyReadyModulesAndFreesLoadedOnes) {
  CHostTestEnvironment env;
  env.WriteConfig(PrewrittenConfig({"TMALL.DLL", "TMNOINIT.DLL", "TMSECOND.DLL"}));
  {
    CMsgProcessorHost host(AfxGetResourceHandle());
    ASSERT_EQ(host.m_nModules, 3);
    HMENU menu = host.CreateModuleMenu();
    // One item for each module, so the ids 55555, 55556 and 55557 follow the order of the list.
    host.InsertModuleMenuItems(0, menu, 0, 0);
    int kind = 0;
    EXPECT_EQ(host.FindModuleByCommand(&kind, 55556), nullptr);  // not ready: initialised to 0
    kind = 0;
    EXPECT_EQ(host.FindModuleByCommand(&kind, 55555), host.m_modules[0]);
    EXPECT_TRUE(TestModuleLoaded("tmall"));
    EXPECT_TRUE(TestModuleLoaded("tmnoinit"));
    EXPECT_FALSE(TestModuleLoaded("tmsecond"));  // never used, never loaded
    DestroyMenu(menu);
  }
  // TMNOINIT comes first because its command was looked up first. It gets no uninit call, yet its
  // library is released like the other's.
  EXPECT_EQ(env.Calls(), (Calls{"TMNOINIT init 0", "TMALL init 0", "TMALL uninit 0"}));
  EXPECT_FALSE(TestModuleLoaded("tmall"));
  EXPECT_FALSE(TestModuleLoaded("tmnoinit"));
}

TEST(MsgProcessorHost, EntriesPastTheThirtiethAreIgnored) {
  CHostTestEnvironment env;
  std::vector<std::string> names;
  // Names run from M101.DLL to M132.DLL. No such libraries are needed, because the prewritten
  // texts let the host list them unloaded.
  for (int i = 1; i <= 32; ++i) names.push_back("M" + std::to_string(100 + i) + ".DLL");
  env.WriteConfig(PrewrittenConfig(names));
  CMsgProcessorHost host(AfxGetResourceHandle());
  ASSERT_EQ(host.m_nModules, MPM_MAX_MODULES);
  for (int i = 0; i < MPM_MAX_MODULES; ++i)
    EXPECT_STREQ(host.m_modules[i]->m_strName, names[i].c_str());
}

TEST(MsgProcessorHost, NoConfigurationPathReadsEmptyAndWritesNothing) {
  CHostTestEnvironment env;
  // A folder name too long for the 640-byte buffer: TWCfgGetName answers no path.
  std::string tooLong = env.Folder().Path() + "/" + std::string(250, 'd') + "/" +
                        std::string(250, 'e') + "/" + std::string(250, 'f');
  // Each part has 250 characters, within the usual limit of 255 for one name, but together with
  // their slashes they add 753. ConfigPath still names the file in the first folder, so the check
  // below also shows that nothing was written there instead.
  setenv("TARNWICK_CONFIG_DIR", tooLong.c_str(), 1);
  CProfileFile profile(AfxGetResourceHandle());
  EXPECT_STREQ(profile.GetPath(), "");
  CMsgProcessorHost host(AfxGetResourceHandle());
  // Without a path even the default module entry is skipped.
  EXPECT_EQ(host.m_nModules, 0);
  EXPECT_EQ(host.GetFirstModule(), nullptr);
  EXPECT_FALSE(Exists(env.ConfigPath()));
  EXPECT_TRUE(env.Calls().empty());
}

}  // namespace
