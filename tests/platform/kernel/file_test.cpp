/*
 * Exercises the file calls on real files in a test folder, checking the results returned as well
 * as what is left on disk. The first tests use raw handles, the next the CFile wrapper, and the
 * last two the temporary path and name calls. Where the reason for a failure matters, GetLastError
 * is read straight after the failing call.
 */
#include "platform/kernel/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/cfile.h"
#include "platform/kernel/temp_file.h"
#include "tests/support/test_folder.h"

namespace {

// Runs each disposition against a file that exists and one that does not. TRUNCATE_EXISTING, for
// example, must open and empty the first and must neither open nor create the second.
TEST(Files, CreationDispositions) {
  CTestFolder folder;
  std::string existing = folder.File("existing"), missing = folder.File("missing");
  struct Case {
    DWORD disposition;
    bool onExisting, onMissing;  // whether CreateFile succeeds
    std::string contentAfter;    // of the existing file ("old" or "")
  } cases[] = {
      {CREATE_NEW, false, true, "old"},     {CREATE_ALWAYS, true, true, ""},
      {OPEN_EXISTING, true, false, "old"},  {OPEN_ALWAYS, true, true, "old"},
      {TRUNCATE_EXISTING, true, false, ""},
  };
  for (const Case& c : cases) {
    // Both files are put back for each row, since the row before may have emptied one and created
    // the other.
    WriteText(existing, "old");
    std::remove(missing.c_str());
    HANDLE file = CreateFile(existing.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.onExisting) << c.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(ReadText(existing), c.contentAfter) << c.disposition;
    file = CreateFile(missing.c_str(), GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.onMissing) << c.disposition;
    // A refused open must leave no file behind.
    EXPECT_EQ(Exists(missing), c.onMissing) << c.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

TEST(Files, ReadWriteDeleteAndStaleHandles) {
  CTestFolder folder;
  std::string path = folder.File("data");
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, "hello", 5, &done, nullptr));
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(GetFileSize(file, nullptr), 5u);
  ASSERT_TRUE(CloseHandle(file));
  // A closed handle is refused, never followed.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_FALSE(WriteFile(file, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  file =
      CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[16] = {};
  // Asking for 16 bytes of a 5-byte file succeeds with done set to 5; the next read, at the end,
  // succeeds too but sets done to 0. End of file is therefore known by the count, not by a
  // failure.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "hello");
  ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);
  CloseHandle(file);

  EXPECT_TRUE(DeleteFile(path.c_str()));
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(DeleteFile(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFile(folder.Path().c_str()));  // folders are not files
}

TEST(Files, CFileCreateWriteReopen) {
  CTestFolder folder;
  std::string path = folder.File("c");
  {
    // The inner scope destroys the writer before the same path is opened for reading.
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(file.Write("abc", 3));
    EXPECT_EQ(file.GetLength(), 3u);
  }
  CFile reader(path.c_str(), CFile::modeRead);
  ASSERT_TRUE(reader.IsOpen());
  char buffer[8];
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), 3u);
  EXPECT_FALSE(reader.Write("x", 1));
  reader.Close();
  EXPECT_TRUE(CFile::Remove(path.c_str()));
  // The constructor reports a failed open through IsOpen, which has to be checked before use.
  CFile missing(path.c_str(), CFile::modeRead);
  EXPECT_FALSE(missing.IsOpen());
}

TEST(TempFiles, PathFromTmpdir) {
  CTestFolder folder;
  setenv("TMPDIR", folder.Path().c_str(), 1);
  char buffer[MAX_PATH];
  DWORD length = GetTempPath(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer, length), folder.Path() + "/");
  char tiny[4] = "abc";
  // On success the result leaves out the terminator, but a buffer that is too small gets the size
  // including it, hence length + 1.
  EXPECT_EQ(GetTempPath(sizeof tiny, tiny), length + 1);  // the size needed, nothing written
  EXPECT_STREQ(tiny, "abc");
  unsetenv("TMPDIR");
  EXPECT_EQ(GetTempPath(sizeof buffer, buffer), 5u);
  EXPECT_STREQ(buffer, "/tmp/");
}

TEST(TempFiles, UniqueNamesAreCreated) {
  CTestFolder folder;
  std::string dir = folder.Path() + "/";
  char first[MAX_PATH], second[MAX_PATH];
  UINT a = GetTempFileName(dir.c_str(), "ubxtra", 0, first);
  UINT b = GetTempFileName(dir.c_str(), "ubxtra", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(std::string(first), std::string(second));
  for (const char* name : {first, second}) {
    std::string text = name;
    EXPECT_TRUE(Exists(text));
    // The directory, three prefix characters, four for the number and four for ".tmp"; a directory
    // of 10 characters gives 21.
    EXPECT_EQ(text.size(), dir.size() + 3 + 4 + 4);
    EXPECT_EQ(text.substr(0, dir.size() + 3), dir + "ubx");  // prefix cut to three characters
    EXPECT_EQ(text.substr(text.size() - 4), ".tmp");
  }
  // A given number names the file without making it.
  char named[MAX_PATH];
  // The directory comes without a closing slash here, so the call adds one; 0xBEEF becomes the
  // four hex digits BEEF.
  EXPECT_EQ(GetTempFileName(folder.Path().c_str(), "x", 0xBEEF, named), 0xBEEFu);
  EXPECT_EQ(std::string(named), folder.Path() + "/xBEEF.tmp");
  EXPECT_FALSE(Exists(named));
  // A name longer than the caller's MAX_PATH buffer is refused instead of overrunning it.
  std::string longDir(300, 'd');
  EXPECT_EQ(GetTempFileName(longDir.c_str(), "ubx", 0, named), 0u);
  EXPECT_EQ(GetTempFileName(folder.File("no/such/dir").c_str(), "ubx", 0, named), 0u);
}

}  // namespace
