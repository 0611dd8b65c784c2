/*
 * Checks settable version and command-line state, then string comparison and bounded formatting,
 * by calling each function and comparing its result.
 */
#include "platform/kernel/system_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/lstring.h"

namespace {

TEST(SystemInfo, VersionDefaultsToFourAndTestsSetIt) {
  EXPECT_GE(LOBYTE(GetVersion()), 4);
  // MAKEWORD puts 3 in the low byte and 51 in the high one, so the major version is read with
  // LOBYTE.
  SetVersion(MAKEWORD(3, 51));
  EXPECT_EQ(LOBYTE(GetVersion()), 3);
  EXPECT_EQ(HIBYTE(LOWORD(GetVersion())), 51);
  // Zero brings the default back.
  SetVersion(0);
  EXPECT_GE(LOBYTE(GetVersion()), 4);
}

TEST(SystemInfo, CommandLineJoinsArgumentsAsTheyCame) {
  // One quoted path, split at its space; joining with a single space restores it.
  const char* argv[] = {"/usr/bin/ubx", "\"/tmp/a", "b.ubx\"", "-x"};
  SetCommandLine(4, argv);
  EXPECT_STREQ(GetCommandLineArguments(), "\"/tmp/a b.ubx\" -x");
  EXPECT_STREQ(GetCommandLine(), "/usr/bin/ubx \"/tmp/a b.ubx\" -x");
  SetCommandLine(1, argv);
  EXPECT_STREQ(GetCommandLineArguments(), "");
}

TEST(Strings, Comparisons) {
  struct Case {
    const char *a, *b;
    int exact, folded;
  } cases[] = {
      {"WIN32", "WIN32", 0, 0}, {"win32", "WIN32", 1, 0}, {"WIN16", "WIN32", -1, -1},
      {"", nullptr, 0, 0},      {"a", "", 1, 1},          {"abc", "abd", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmp(c.a, c.b), c.exact) << c.a;
    EXPECT_EQ(lstrcmpi(c.a, c.b), c.folded) << c.a;
  }
}

TEST(Strings, WsprintfFormatsAndStopsAt1024) {
  char buffer[1100];
  EXPECT_EQ(wsprintf(buffer, "%s%d", "Menu Text", -2), 11);
  EXPECT_STREQ(buffer, "Menu Text-2");
  std::string big(2000, 'x');
  std::memset(buffer, 'y', sizeof buffer);
  EXPECT_EQ(wsprintf(buffer, "%s", big.c_str()), 1024);
  EXPECT_EQ(std::strlen(buffer), 1024u);
  // Byte 1024 holds the terminator, so 1025 is the first that must stay untouched.
  EXPECT_EQ(buffer[1025], 'y');
  char small[4];
  EXPECT_STREQ(lstrcpyn(small, "abcdef", sizeof small), "abc");
}

}  // namespace
