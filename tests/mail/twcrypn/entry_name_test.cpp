/*
 * Feeds stored entry names and local paths to the name cleaners and compares the plain file name
 * that comes back. No state is shared between calls, so each case stands alone. A name with
 * nothing usable left, or a null one, must become "attachment".
 */
#include "mail/twcrypn/entry_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  const char* stored;
  const char* expected;
};

TEST(CleanEntryName, KeepsOnlyASafeBaseName) {
  // Both slash kinds end a folder part, and leading dashes, dots and spaces go too. In the escape
  // case only the ESC byte is dropped, so its printable tail "[31m" stays.
  const NameCase cases[] = {
      {"report.doc", "report.doc"},
      {"docs/2024/report.doc", "report.doc"},
      {"../../etc/passwd", "passwd"},
      {"/etc/cron.d/job", "job"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {"..\\..\\win.ini", "win.ini"},
      {"..", "attachment"},
      {".", "attachment"},
      {"dir/", "attachment"},
      {"", "attachment"},
      {"-rf", "rf"},
      {"--help.txt", "help.txt"},
      {" - .bashrc", "bashrc"},
      {"a\nb\tc\x1b[31m.txt", "abc[31m.txt"},
      {"\x7f\x01", "attachment"},
      {"trailing.txt   ", "trailing.txt"},
      {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(CleanEntryName(c.stored), c.expected) << "stored name: " << c.stored;
  }
  EXPECT_EQ(CleanEntryName(nullptr), "attachment");
}

TEST(CleanEntryName, LongNamesAreCutKeepingTheExtension) {
  std::string longName(400, 'x');
  std::string cleaned = CleanEntryName((longName + ".pdf").c_str());
  EXPECT_EQ(cleaned.size(), 255u);
  EXPECT_EQ(cleaned.substr(cleaned.size() - 4), ".pdf");

  // Never cut inside a UTF-8 sequence: 200 two-byte letters.
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xc3\xa9";
  cleaned = CleanEntryName((accented + ".txt").c_str());
  EXPECT_LE(cleaned.size(), 255u);
  EXPECT_EQ(cleaned.substr(cleaned.size() - 4), ".txt");
  // With ".txt" kept, 251 bytes remain for the stem; an odd length would mean half a letter, so
  // the cut has to fall back to an even one such as 250.
  EXPECT_EQ((cleaned.size() - 4) % 2, 0u);
}

TEST(BaseNameForEntry, TakesTheLastComponentOfALocalPath) {
  EXPECT_EQ(BaseNameForEntry("/home/u/Letter to Bob.odt"), "Letter to Bob.odt");
  EXPECT_EQ(BaseNameForEntry("relative/-x.txt"), "x.txt");
  EXPECT_EQ(BaseNameForEntry("/"), "attachment");
}

}  // namespace
