// TWCRYPN.DLL under the opener's real module host: found through TWMMPM.CFG (located by
// TWLIB32.DLL), installed with its three menu texts on first start, and driven as the opener
// drives it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "mail/include/twmpm.h"
#include "tests/mail/twcrypn/twcrypn_test_support.h"
#include "tests/mail/twcrypn/zip_builder.h"
#include "tests/support/test_files.h"
#include "ubx/msg_processor_host.h"
#include "ubx/resources/string_table.h"

namespace {

class TwCrypnHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("TARNWICK_CONFIG_DIR", m_scratch / "config");
    ASSERT_EQ(mkdir((m_scratch / "tmp").c_str(), 0700), 0);
    Save("TMPDIR", m_scratch / "tmp");
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::string Config() const {
    std::vector<BYTE> bytes = ReadAll(m_scratch / "config/TWMMPM.CFG");
    return std::string(bytes.begin(), bytes.end());
  }

  CScratchFolder m_scratch;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(TwCrypnHostTest, FirstStartInstallsTheMenuTextsAndTheModuleUnpacks) {
  std::string archive = m_scratch / "mail.zip";
  WriteBytes(archive,
             BuildTestZip({FolderEntry("att/"), FileEntry("att/Invoice.pdf", "%PDF-1.4")}));
  std::string opened;
  {
    CMsgProcessorHost host(UbxResourceHandle());
    ASSERT_EQ(host.m_nModules, 1);
    std::string config = Config();
    for (const char* line : {"TWCRYPN.DLL=WIN32", "[Message Processor Module - TWCRYPN.DLL]",
                             "Menu Text0=Encrypt Attachment (.ubx)",
                             "Menu Text1=Zip Attachment (.zip)", "Menu Text2=Unpack Attachment"}) {
      EXPECT_NE(config.find(line), std::string::npos) << line << "\n" << config;
    }

    CMsgProcessorModule* module = host.GetFirstModule();
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->TWMPM_ProcessFile, nullptr);
    // Start-up: the name only.
    char* result = nullptr;
    char* extra = nullptr;
    ASSERT_EQ(module->TWMPM_ProcessFile(2, archive.c_str(), &result, &extra, 0, 0, 0, 0x20), 1);
    EXPECT_STREQ(result, "Invoice.pdf");
    module->TWMPM_FreeResult(extra);
    module->TWMPM_FreeResult(result);
    // Open: into the module's folder; the opener deletes the file when its program has ended.
    result = nullptr;
    ASSERT_EQ(module->TWMPM_ProcessFile(2, archive.c_str(), &result, nullptr, 0, 0, 0, 0x40), 1);
    opened = result;
    module->TWMPM_FreeResult(result);
    EXPECT_TRUE(ReadAll(opened) == BytesOf("%PDF-1.4"));
    ASSERT_EQ(unlink(opened.c_str()), 0);
    // A failure's text comes from the module.
    char* text = nullptr;
    int code = module->TWMPM_ProcessFile(2, (m_scratch / "missing.ubx").c_str(), &result, &extra, 0,
                                         0, 0, 0x20);
    ASSERT_NE(module->TWMPM_GetErrorText(code, &text), 0);
    EXPECT_STREQ(text, "The file cannot be opened.");
    module->TWMPM_FreeResult(text);
  }
  // Destroying the host uninitialised the module, which removed its emptied folder.
  EXPECT_EQ(access(opened.substr(0, opened.rfind('/')).c_str(), F_OK), -1);
  EXPECT_TRUE(ListTree(m_scratch / "tmp").empty());

  // A later start finds the texts already installed and keeps the file as it was.
  std::string installed = Config();
  CMsgProcessorHost again(UbxResourceHandle());
  EXPECT_EQ(again.m_nModules, 1);
  EXPECT_EQ(Config(), installed);
}

}  // namespace
