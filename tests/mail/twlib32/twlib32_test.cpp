/*
 * Checks how TWCfgGetName, fetched by name from TWLIB32.DLL, builds the path of a configuration
 * file. Each test gets the library loaded afresh by SetUp, chooses a folder through environment
 * variables and calls the export through Get. TearDown clears both variables so that one test's
 * folder can't leak into the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mail/include/twmpm.h"
#include "platform/kernel/module.h"
#include "tests/support/test_folder.h"

namespace {

class Twlib32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    m_library = LoadLibrary("TWLIB32.DLL");
    ASSERT_NE(m_library, nullptr);
    m_getName = reinterpret_cast<TWCfgGetNameProc>(GetProcAddress(m_library, "TWCfgGetName"));
    ASSERT_NE(m_getName, nullptr);
  }
  void TearDown() override {
    FreeLibrary(m_library);
    unsetenv("TARNWICK_CONFIG_DIR");
    unsetenv("XDG_CONFIG_HOME");
  }
  // The '#' filling exposes writes beyond the size, and the empty first byte makes a call that
  // writes nothing read as "".
  std::string Get(int size = 640, const char* file = "TWMMPM.CFG") {
    char buffer[700];
    std::memset(buffer, '#', sizeof buffer);
    buffer[0] = '\0';
    m_getName("MAIL.EXE", "TWMMPM", file, buffer, size);
    // Nothing past the stated size is touched.
    for (size_t i = size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
    return buffer;
  }

  HMODULE m_library = nullptr;
  TWCfgGetNameProc m_getName = nullptr;
  CTestFolder m_folder;
};

TEST_F(Twlib32Test, ConfigFolderFromTheEnvironment) {
  setenv("TARNWICK_CONFIG_DIR", m_folder.File("cfg").c_str(), 1);
  EXPECT_EQ(Get(), m_folder.File("cfg/TWMMPM.CFG"));
  unsetenv("TARNWICK_CONFIG_DIR");
  setenv("XDG_CONFIG_HOME", m_folder.File("xdg").c_str(), 1);
  EXPECT_EQ(Get(), m_folder.File("xdg/tarnwick/TWMMPM.CFG"));
  EXPECT_TRUE(Exists(m_folder.File("xdg/tarnwick")));  // the folder is made
}

TEST_F(Twlib32Test, NeverWritesPastTheBufferNorCutsThePath) {
  setenv("TARNWICK_CONFIG_DIR", m_folder.File("cfg").c_str(), 1);
  std::string whole = m_folder.File("cfg/TWMMPM.CFG");
  // The size counts the terminator: a path of n characters needs n + 1 bytes, and with n the
  // result is empty, not shortened.
  EXPECT_EQ(Get(static_cast<int>(whole.size()) + 1), whole);
  EXPECT_EQ(Get(static_cast<int>(whole.size())), "");  // would not fit with its terminator
  EXPECT_EQ(Get(1), "");
  EXPECT_EQ(Get(640, "../escape.cfg"), "");
  EXPECT_EQ(Get(640, ".."), "");
}

}  // namespace
