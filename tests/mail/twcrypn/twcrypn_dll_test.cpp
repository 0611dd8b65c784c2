// The built TWCRYPN.DLL, loaded by name as the opener loads it, with its passwords answered by the
// scripted UI backend from TARNWICK_UI_SCRIPT.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/twcrypn_errors.h"
#include "platform/kernel/module.h"
#include "platform/user/scripted_ui_backend.h"
#include "tests/mail/twcrypn/twcrypn_test_support.h"
#include "tests/mail/twcrypn/zip_builder.h"
#include "tests/support/test_files.h"

namespace {

// The module's exports, null until Resolve fills them. TearDown relies on that null to tell
// whether there is anything to uninitialise.
struct ModuleEntryPoints {
  TWMPM_InitializeModuleProc initialize = nullptr;
  TWMPM_UninitializeModuleProc uninitialize = nullptr;
  TWMPM_GetMenuItemTextProc getMenuItemText = nullptr;
  TWMPM_ProcessTextProc processText = nullptr;
  TWMPM_FreeResultProc freeResult = nullptr;
  TWMPM_FindNextTextBlockProc findNextTextBlock = nullptr;
  TWMPM_GetErrorTextProc getErrorText = nullptr;
  TWMPM_GetModuleInfoProc getModuleInfo = nullptr;
  TWMPM_ProcessFileProc processFile = nullptr;
};

// T is deduced from the slot, so the cast always matches the field's own type. A missing export is
// recorded without stopping, which lets one run report all the missing names.
template <typename T>
void Resolve(HMODULE module, const char* name, T* slot) {
  *slot = reinterpret_cast<T>(GetProcAddress(module, name));
  EXPECT_NE(*slot, nullptr) << name;
}

// Gives each test a freshly initialised module whose temporary folder lies inside the scratch
// folder, and puts the environment back afterwards. Tests call Script before an operation that
// prompts, and pass returned strings through Text so that the module frees them.
class TwCrypnDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer from getenv. The
    // separate flag keeps an unset TMPDIR distinct from an empty one.
    m_strPreviousTmp = previous ? previous : "";
    m_bHadTmp = previous != nullptr;
    ASSERT_EQ(mkdir(TempFolder().c_str(), 0700), 0);
    setenv("TMPDIR", TempFolder().c_str(), 1);

    m_hModule = LoadLibrary("TWCRYPN.DLL");
    ASSERT_NE(m_hModule, nullptr);
    Resolve(m_hModule, "TWMPM_InitializeModule", &m_entry.initialize);
    Resolve(m_hModule, "TWMPM_UninitializeModule", &m_entry.uninitialize);
    Resolve(m_hModule, "TWMPM_GetMenuItemText", &m_entry.getMenuItemText);
    Resolve(m_hModule, "TWMPM_ProcessText", &m_entry.processText);
    Resolve(m_hModule, "TWMPM_FreeResult", &m_entry.freeResult);
    Resolve(m_hModule, "TWMPM_FindNextTextBlock", &m_entry.findNextTextBlock);
    Resolve(m_hModule, "TWMPM_GetErrorText", &m_entry.getErrorText);
    Resolve(m_hModule, "TWMPM_GetModuleInfo", &m_entry.getModuleInfo);
    Resolve(m_hModule, "TWMPM_ProcessFile", &m_entry.processFile);
    // Turns the failures recorded by Resolve into a fatal one, so no test body runs with a null
    // entry point; TearDown still runs.
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(m_entry.initialize(0), 1);
  }

  void TearDown() override {
    // Has to come before FreeLibrary, since the pointer leads into the library. It is null when
    // the test has already uninitialised the module itself.
    if (m_entry.uninitialize) m_entry.uninitialize(0);
    if (m_hModule) FreeLibrary(m_hModule);
    if (m_bHadTmp) {
      setenv("TMPDIR", m_strPreviousTmp.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    unsetenv("TARNWICK_UI_SCRIPT");
    unsetenv("TARNWICK_UI_LOG");
    // Reloaded only once both variables are gone, so that this test's script is not picked up
    // again.
    CScriptedUiBackend::Default().Reload();
  }

  std::string TempFolder() const { return m_scratch / "tmp"; }

  // Answers the coming prompts from `lines`, as a run under TARNWICK_UI_SCRIPT would.
  void Script(const std::vector<std::string>& lines) {
    std::ofstream script(m_scratch / "script.txt", std::ios::trunc);
    for (const std::string& line : lines) script << line << "\n";
    // The script must be complete on disk and both variables set before Reload. The old log is
    // removed so that Log() shows only prompts answered from these lines.
    script.close();
    setenv("TARNWICK_UI_SCRIPT", (m_scratch / "script.txt").c_str(), 1);
    setenv("TARNWICK_UI_LOG", (m_scratch / "ui.log").c_str(), 1);
    unlink((m_scratch / "ui.log").c_str());
    CScriptedUiBackend::Default().Reload();
  }

  std::string Log() const {
    std::vector<BYTE> bytes = ReadAll(m_scratch / "ui.log");
    return std::string(bytes.begin(), bytes.end());
  }

  // Takes over a string returned by the module: copies it, then releases it through the module's
  // own freeResult. The caller's pointer is dangling afterwards; null gives an empty string.
  std::string Text(char* text) {
    std::string copy = text ? text : "";
    m_entry.freeResult(text);
    return copy;
  }

  CScratchFolder m_scratch;
  std::string m_strPreviousTmp;
  bool m_bHadTmp = false;
  HMODULE m_hModule = nullptr;
  ModuleEntryPoints m_entry;
};

TEST_F(TwCrypnDllTest, AnswersItsTextsAndRefusesTextOperations) {
  const char* expected[] = {"Encrypt Attachment (.ubx)", "Zip Attachment (.zip)",
                            "Unpack Attachment"};
  for (int operation = 0; operation < 3; ++operation) {
    char* text = nullptr;
    ASSERT_NE(m_entry.getMenuItemText(operation, &text), 0);
    EXPECT_EQ(Text(text), expected[operation]);
  }
  // Operations run from 0 to 2, so 3 is the first invalid one, and it must leave the caller's
  // pointer null.
  char* text = nullptr;
  EXPECT_EQ(m_entry.getMenuItemText(3, &text), 0);
  EXPECT_EQ(text, nullptr);
  m_entry.freeResult(nullptr);

  ASSERT_NE(m_entry.getErrorText(TWCRYPN_ERR_WRONG_PASSWORD, &text), 0);
  EXPECT_EQ(Text(text), "The password is wrong.");
  char* result = nullptr;
  // The refusal's code is not pinned down, only the text the module gives for it.
  int code = m_entry.processText(0, "hello", &result, nullptr, 0, 0, 0, 0);
  EXPECT_EQ(result, nullptr);
  ASSERT_NE(m_entry.getErrorText(code, &text), 0);
  EXPECT_EQ(Text(text), "This module does not process message text.");
  // Both start at 5, so the -1 and 0 checked below prove that the call wrote them.
  int start = 5, length = 5;
  EXPECT_EQ(m_entry.findNextTextBlock("text", 0, &start, &length), 0);
  EXPECT_EQ(start, -1);
  EXPECT_EQ(length, 0);
  ASSERT_NE(m_entry.getModuleInfo(0, &text), 0);
  EXPECT_EQ(Text(text), "TWCRYPN");
  EXPECT_EQ(m_entry.getModuleInfo(99, &text), 0);
}

TEST_F(TwCrypnDllTest, EncryptedRoundTripWithScriptedPasswords) {
  std::string file = m_scratch / "Budget 2025.ods";
  std::vector<BYTE> bytes = SampleBytes(200000, 11);
  WriteBytes(file, bytes);

  // Packing asks twice; the opener's start-up form asks nothing; Open asks once.
  Script({"text correct horse", "text correct horse", "text correct horse"});
  // A null slot leaves the choice of the destination to the module, which hands back the path as a
  // string to be freed.
  char* archive = nullptr;
  ASSERT_EQ(
      m_entry.processFile(TWMPM_OP_PACK_ENCRYPTED, file.c_str(), &archive, nullptr, 0, 0, 0, 0),
      TWMPM_RESULT_SUCCESS);
  std::string archivePath = Text(archive);

  char* name = nullptr;
  char* extra = nullptr;
  // This call must not prompt: it would use up the third scripted answer and leave none for the
  // real unpacking below.
  ASSERT_EQ(m_entry.processFile(TWMPM_OP_UNPACK, archivePath.c_str(), &name, &extra, 0, 0, 0,
                                TWMPM_FLAG_NAME_ONLY),
            TWMPM_RESULT_SUCCESS);
  EXPECT_EQ(Text(name), "Budget 2025.ods");
  m_entry.freeResult(extra);

  char* opened = nullptr;
  ASSERT_EQ(m_entry.processFile(TWMPM_OP_UNPACK, archivePath.c_str(), &opened, nullptr, 0, 0, 0,
                                TWMPM_FLAG_WRITE),
            TWMPM_RESULT_SUCCESS);
  std::string openedPath = Text(opened);
  EXPECT_EQ(openedPath.rfind(TempFolder() + "/twcrypn-", 0), 0u) << openedPath;
  // Compared inside EXPECT_TRUE so that a mismatch does not print 200000 bytes.
  EXPECT_TRUE(ReadAll(openedPath) == bytes);

  std::string log = Log();
  // Shows that the password prompts were logged at all; without it, the next check would also pass
  // on an empty log.
  EXPECT_NE(log.find("\"secret\":true"), std::string::npos) << log;
  EXPECT_EQ(log.find("correct horse"), std::string::npos) << "a password reached the log";

  // The opener deletes the file after its program ends; the module then removes its folder.
  ASSERT_EQ(unlink(openedPath.c_str()), 0);
  m_entry.uninitialize(0);
  // Cleared so that TearDown does not uninitialise a second time.
  m_entry.uninitialize = nullptr;
  EXPECT_EQ(access(openedPath.substr(0, openedPath.rfind('/')).c_str(), F_OK), -1);
}

TEST_F(TwCrypnDllTest, CancelAndWrongPasswordWriteNothing) {
  std::string file = m_scratch / "secret.txt";
  WriteBytes(file, BytesOf("top secret"));
  // The first two answers go to packing, "cancel" to the first unpacking and "wrong" to the
  // second, so the loop below must expect its results in that order.
  Script({"text right", "text right", "cancel", "text wrong"});
  char* archive = nullptr;
  ASSERT_EQ(
      m_entry.processFile(TWMPM_OP_PACK_ENCRYPTED, file.c_str(), &archive, nullptr, 0, 0, 0, 0),
      TWMPM_RESULT_SUCCESS);
  std::string archivePath = m_scratch / "secret.ubx";
  // Uses the returned path before it is freed, and moves the archive out so that the module's
  // folder is empty by the time it is uninitialised.
  ASSERT_EQ(rename(archive, archivePath.c_str()), 0);
  m_entry.freeResult(archive);

  std::string chosen = m_scratch / "chosen.txt";
  for (int expected : {int{TWMPM_RESULT_CANCELLED}, int{TWCRYPN_ERR_WRONG_PASSWORD}}) {
    // Here the slot goes in holding the wanted destination. It is set anew each round, and it
    // points into `chosen`, not at module memory, so it must not reach freeResult.
    char* result = chosen.data();
    EXPECT_EQ(m_entry.processFile(TWMPM_OP_UNPACK, archivePath.c_str(), &result, nullptr, 0, 0, 0,
                                  TWMPM_FLAG_WRITE),
              expected);
    EXPECT_EQ(access(chosen.c_str(), F_OK), -1);
  }
  char* text = nullptr;
  ASSERT_NE(m_entry.getErrorText(TWCRYPN_ERR_WRONG_PASSWORD, &text), 0);
  m_entry.freeResult(text);
  // Nothing was left beside the chosen path; the packing folder, emptied by the move above, goes
  // when the module is uninitialised.
  m_entry.uninitialize(0);
  m_entry.uninitialize = nullptr;
  // The whole list is compared, so a chosen.txt or a partial file beside it would fail the test;
  // ui.log is there because the prompts were logged.
  EXPECT_EQ(ListTree(m_scratch.Path()),
            (std::vector<std::string>{"script.txt", "secret.txt", "secret.ubx", "tmp", "ui.log"}));
}

}  // namespace
