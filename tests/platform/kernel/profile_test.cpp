/*
 * Reads and edits INI-style files through the profile calls. Two helpers wrap the read call, one
 * for a single value and one for lists of names; the write tests compare the whole file text,
 * since comments, order and line endings must survive an edit. The later tests cover refused
 * input, an empty path, a process that ends during a write, and a file reached through a symbolic
 * link.
 */
#include "platform/kernel/profile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/handle.h"
#include "tests/support/test_folder.h"

namespace {

const char kSample[] =
    "; modules of the mail program\n"
    "[Message Processor Modules]\n"
    "TWCRYPN.DLL=WIN32\n"
    "  OLD.DLL = WIN16  \n"
    "\n"
    "; per-module settings\n"
    "[Message Processor Module - TWCRYPN.DLL]\n"
    "Menu Text0=\"Encrypt\"\n"
    "Menu Text1=\n";

// Builds the result from the returned length, not from the terminator, so a wrong length shows up
// as a wrong text. The buffer is filled with x to make stale bytes visible.
std::string Read(const std::string& file, const char* section, const char* key,
                 const char* fallback = "", DWORD size = 256) {
  std::vector<char> buffer(size + 8, 'x');
  DWORD length = GetPrivateProfileString(section, key, fallback, buffer.data(), size, file.c_str());
  return std::string(buffer.data(), length);
}

// The names come back to back, each with its terminator, and an empty name ends the list: "S", 0,
// "T", 0, 0 gives S and T. Without the second terminator the loop would run into the x filling.
std::vector<std::string> List(const std::string& file, const char* section, DWORD size = 2048) {
  std::vector<char> buffer(size, 'x');
  GetPrivateProfileString(section, nullptr, "", buffer.data(), size, file.c_str());
  std::vector<std::string> names;
  for (const char* p = buffer.data(); *p; p += strlen(p) + 1) names.push_back(p);
  return names;
}

TEST(ProfileRead, ValuesDefaultsAndCase) {
  CTestFolder folder;
  std::string file = folder.File("TWMMPM.CFG");
  WriteText(file, kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    std::string expected;
  } cases[] = {
      {"Message Processor Modules", "TWCRYPN.DLL", "", "WIN32"},
      {"message processor modules", "twcrypn.dll", "", "WIN32"},                // names ignore case
      {"Message Processor Modules", "OLD.DLL", "", "WIN16"},                    // blanks trimmed
      {"Message Processor Module - TWCRYPN.DLL", "Menu Text0", "", "Encrypt"},  // quotes gone
      {"Message Processor Module - TWCRYPN.DLL", "Menu Text1", "dflt", ""},     // empty, present
      {"Message Processor Module - TWCRYPN.DLL", "Menu Text2", "dflt", "dflt"},
      {"No Such Section", "TWCRYPN.DLL", "dflt", "dflt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(file, c.section, c.key, c.fallback), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(Read(folder.File("missing.cfg"), "A", "B", "dflt"), "dflt");
}

TEST(ProfileRead, KeyAndSectionListsInFileOrder) {
  CTestFolder folder;
  std::string file = folder.File("t.ini");
  // ZETA repeats zeta, since names ignore case, so it is listed once in its first spelling; the
  // entry behind the semicolon is a comment and not listed.
  WriteText(file, "[S]\nzeta=1\nalpha=2\n; note=3\nZETA=4\nmid=5\n[T]\nx=1\n");
  EXPECT_EQ(List(file, "S"), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  EXPECT_EQ(List(file, nullptr), (std::vector<std::string>{"S", "T"}));
  EXPECT_TRUE(List(file, "Missing").empty());

  // A list cut by the buffer still ends with two terminators and answers size - 2.
  char small[9];
  std::memset(small, 'x', sizeof small);
  // Nine bytes leave seven for text once two terminators are set aside: "zeta", its terminator and
  // "al".
  EXPECT_EQ(GetPrivateProfileString("S", nullptr, "", small, sizeof small, file.c_str()), 7u);
  EXPECT_EQ(std::string(small, 7), std::string("zeta\0al", 7));
  EXPECT_EQ(small[7], '\0');
  EXPECT_EQ(small[8], '\0');
}

TEST(ProfileRead, ValueCutToBuffer) {
  CTestFolder folder;
  std::string file = folder.File("t.ini");
  WriteText(file, "[S]\nkey=abcdefgh\n");
  EXPECT_EQ(Read(file, "S", "key", "", 5), "abcd");
  EXPECT_EQ(Read(file, "S", "key", "", 1), "");
}

TEST(ProfileWrite, KeepsCommentsOrderAndOtherEntries) {
  CTestFolder folder;
  std::string file = folder.File("TWMMPM.CFG");
  WriteText(file, kSample);
  // The key is found whatever its case, and the spelling already in the file is kept.
  ASSERT_TRUE(
      WritePrivateProfileString("Message Processor Modules", "twcrypn.dll", "WIN16", file.c_str()));
  // A new key goes after the last entry of its section, before the blank line, and a new section
  // goes to the end behind a blank line.
  ASSERT_TRUE(
      WritePrivateProfileString("Message Processor Modules", "NEW.DLL", "WIN32", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Message Processor Module - NEW.DLL", "Menu Text0", "",
                                        file.c_str()));
  EXPECT_EQ(ReadText(file),
            "; modules of the mail program\n"
            "[Message Processor Modules]\n"
            "TWCRYPN.DLL=WIN16\n"
            "  OLD.DLL = WIN16  \n"
            "NEW.DLL=WIN32\n"
            "\n"
            "; per-module settings\n"
            "[Message Processor Module - TWCRYPN.DLL]\n"
            "Menu Text0=\"Encrypt\"\n"
            "Menu Text1=\n"
            "\n"
            "[Message Processor Module - NEW.DLL]\n"
            "Menu Text0=\n");
}

TEST(ProfileWrite, DeletesKeysAndSectionsAndKeepsLineEndings) {
  CTestFolder folder;
  std::string file = folder.File("t.ini");
  // The last line has no line ending, so adding z below must first finish it, with the CRLF used
  // in the rest of the file.
  WriteText(file, "[A]\r\none=1\r\ntwo=2\r\n[B]\r\nx=1\r\n[C]\r\ny=1");
  // A null value deletes the key, and a null key deletes the whole section with its header.
  ASSERT_TRUE(WritePrivateProfileString("A", "one", nullptr, file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("C", "z", "2", file.c_str()));
  EXPECT_EQ(ReadText(file), "[A]\r\ntwo=2\r\n[C]\r\ny=1\r\nz=2\r\n");
}

TEST(ProfileWrite, CreatesMissingFile) {
  CTestFolder folder;
  std::string file = folder.File("new.ini");
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", file.c_str()));
  EXPECT_EQ(ReadText(file), "[S]\nk=v\n");
  // Deleting from a file that does not exist leaves no file behind.
  std::string other = folder.File("other.ini");
  EXPECT_TRUE(WritePrivateProfileString("S", "k", nullptr, other.c_str()));
  EXPECT_FALSE(Exists(other));
}

TEST(ProfileWrite, RefusesTextsThatWouldChangeTheStructure) {
  CTestFolder folder;
  std::string file = folder.File("t.ini");
  WriteText(file, "[S]\nk=v\n");
  // A line break in a value would start a new line, so the second text would add a section of its
  // own.
  const char* values[] = {"a\nb", "a\r[Other]"};
  for (const char* value : values) {
    EXPECT_FALSE(WritePrivateProfileString("S", "k", value, file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Read back, a=b would be key a, [x would look like a section header, and S]x would end the
  // section name at S.
  EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "v", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("S", "[x", "v", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "v", file.c_str()));
  EXPECT_EQ(ReadText(file), "[S]\nk=v\n");
}

TEST(ProfileWrite, EmptyPathReadsDefaultAndWritesNothing) {
  CTestFolder folder;
  // With the empty folder as current folder, a file written under a relative name would be
  // noticed.
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  EXPECT_EQ(Read("", "S", "k", "dflt"), "dflt");
  EXPECT_TRUE(List("", "S").empty());
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ""));
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  ASSERT_EQ(chdir("/"), 0);
}

// Uses _exit so that the child skips exit handlers and does not flush output buffers copied from
// the parent.
void ExitBeforeRename(const char*) { _exit(0); }

TEST(ProfileWrite, InterruptedBeforeRenameLeavesOldFileWhole) {
  CTestFolder folder;
  std::string file = folder.File("t.ini");
  WriteText(file, kSample);
  // The write runs in a child because the hook ends the process. Status 0 means the hook was
  // reached, and 1 that the write returned without it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetAtomicReplaceHook(&ExitBeforeRename);
    WritePrivateProfileString("Message Processor Modules", "TWCRYPN.DLL", "CHANGED", file.c_str());
    _exit(1);  // not reached: the hook ends the process first
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadText(file), kSample);
  // The next write succeeds over the interrupted one.
  EXPECT_TRUE(
      WritePrivateProfileString("Message Processor Modules", "TWCRYPN.DLL", "WIN32", file.c_str()));
  EXPECT_EQ(Read(file, "Message Processor Modules", "OLD.DLL"), "WIN16");
}

}  // namespace

namespace {

TEST(ProfileWrite, ALinkedFileIsUpdatedThroughTheLink) {
  CTestFolder folder;
  std::string target = folder.File("real.ini"), link = folder.File("link.ini");
  WriteText(target, "[S]\nk=1\n");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", link.c_str()));
  // Renaming a new file over the link's own path would have replaced the link, so the write has to
  // resolve it first.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(target), "[S]\nk=2\n");
}

}  // namespace
