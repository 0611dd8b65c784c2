#include "mail/twcrypn/private_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <string>

#include "tests/mail/twcrypn/twcrypn_test_support.h"
#include "tests/mail/twcrypn/zip_builder.h"

namespace {

void MakeOld(const std::string& path) {
  struct utimbuf times {
    1000000, 1000000
  };
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

TEST(CPrivateFolders, CreatesFoldersOnlyTheUserCanEnter) {
  CScratchFolder scratch;
  CPrivateFolders folders(scratch.Path());
  std::string first = folders.Create();
  std::string second = folders.Create();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(scratch.Path() + "/twcrypn-", 0), 0u);
  struct stat info {};
  ASSERT_EQ(lstat(first.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // Released folders go when empty; one still holding the opened file stays.
  WriteBytes(second + "/kept.txt", {'x'});
  folders.ReleaseAll();
  EXPECT_EQ(access(first.c_str(), F_OK), -1);
  EXPECT_EQ(access((second + "/kept.txt").c_str(), F_OK), 0);
}

TEST(CPrivateFolders, RemovesOnlyStaleUnlockedFoldersOfOurs) {
  CScratchFolder scratch;
  // An earlier run's folder with a file left in it: goes.
  std::string stale = scratch / "twcrypn-AAAAAA";
  ASSERT_EQ(mkdir(stale.c_str(), 0700), 0);
  WriteBytes(stale + "/left.pdf", {'x'});
  MakeOld(stale);
  // Recent: a program may still be reading the file. Stays.
  std::string recent = scratch / "twcrypn-BBBBBB";
  ASSERT_EQ(mkdir(recent.c_str(), 0700), 0);
  // Not our mode, not our name, a link to a folder of ours: stay.
  std::string shared = scratch / "twcrypn-CCCCCC";
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
  MakeOld(shared);
  std::string other = scratch / "other-DDDDDD";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  MakeOld(other);
  std::string target = scratch / "target";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  WriteBytes(target + "/precious", {'x'});
  ASSERT_EQ(symlink(target.c_str(), (scratch / "twcrypn-EEEEEE").c_str()), 0);
  // A folder held by a running module: stays even when old.
  CPrivateFolders running(scratch.Path());
  std::string held = running.Create();
  ASSERT_FALSE(held.empty());
  WriteBytes(held + "/open.doc", {'x'});
  MakeOld(held);

  EXPECT_EQ(CPrivateFolders::RemoveStale(scratch.Path(), 3600), 1);
  EXPECT_EQ(access(stale.c_str(), F_OK), -1);
  for (const std::string& path :
       {recent, shared, other, target + "/precious", held + "/open.doc"}) {
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << path;
  }
}

}  // namespace
