/*
 * Exercises a registry kept in a text file: creating, setting, querying, listing and deleting
 * keys, plus writes from several processes at once. TARNWICK_REGISTRY points each fixture test at
 * a file in its own folder, so tests share no keys. Values mostly go in and come back through the
 * Reg calls, but one test starts from text written by hand and compares the file itself. Handles
 * come from RegCreateKey or RegOpenKey and are given back with RegCloseKey.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders in this path are not made here, so the first write has to create them.
    m_file = m_folder.File("config/tarnwick/registry");
    setenv("TARNWICK_REGISTRY", m_file.c_str(), 1);
  }
  void TearDown() override { unsetenv("TARNWICK_REGISTRY"); }

  // Reads a key's default value. A failure yields "<error>", which keeps it apart from an existing
  // key that reads as ""; pass result to learn the exact status.
  std::string Query(HKEY key, const char* subKey, LONG* result = nullptr) {
    char buffer[260];
    LONG size = sizeof buffer;
    LONG status = RegQueryValue(key, subKey, buffer, &size);
    if (result) *result = status;
    return status == ERROR_SUCCESS ? std::string(buffer) : std::string("<error>");
  }

  CTestFolder m_folder;
  std::string m_file;
};

TEST_F(RegistryTest, CreateSetQueryAsTheAssociationUsesThem) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ".ubx", &key), ERROR_SUCCESS);
  // A null subkey means the key itself. The length given is 7 here and 0 in the next calls, yet
  // the full text is expected back in both cases.
  ASSERT_EQ(RegSetValue(key, nullptr, REG_SZ, "ubxfile", 7), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "ubxfile", REG_SZ, "Tarnwick Zipped/Encrypted", 0),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "ubxfile\\shell\\open\\command", &key), ERROR_SUCCESS);
  // An empty subkey name also means the key itself. The quotes and the line break in the value
  // must survive the trip through a line-based file.
  ASSERT_EQ(RegSetValue(key, "", REG_SZ, "/opt/ubx \"%1\"\nx", 0), ERROR_SUCCESS);
  RegCloseKey(key);

  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, ".UBX"), "ubxfile");  // names ignore case
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "UBXFILE"), "Tarnwick Zipped/Encrypted");
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "ubxfile\\Shell\\Open\\Command"), "/opt/ubx \"%1\"\nx");
  // Keys between are created; a key without a default value reads as "".
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "ubxfile\\shell"), "");
  // Subkey paths are resolved relative to the open handle, so the rest of the path is enough.
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "ubxfile", &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "shell\\open\\command"), "/opt/ubx \"%1\"\nx");
  RegCloseKey(key);
  // The other root is separate.
  LONG status = 0;
  Query(HKEY_CURRENT_USER, ".ubx", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, Failures) {
  // A non-null pointer the registry never handed out; the failed open must reset it to null.
  HKEY key = reinterpret_cast<HKEY>(&m_file);
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".none", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegSetValue(reinterpret_cast<HKEY>(&m_file), "x", REG_SZ, "v", 1),
            ERROR_INVALID_HANDLE);
  // RegSetValue accepts text only; other types go through RegSetValueEx.
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "x", REG_DWORD, "v", 1), ERROR_INVALID_PARAMETER);
  // A "]" would clash with the bracket that closes a key's header line in the file.
  EXPECT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "bad]name", &key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&m_file)), ERROR_INVALID_HANDLE);

  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "textfile", 0), ERROR_SUCCESS);
  char small[4];
  LONG size = sizeof small;
  // "textfile" needs 8 characters and a terminator, so 4 bytes are too few and size comes back as
  // 9.
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".txt", small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 9);
  // With a null buffer the call just asks for the size, and succeeds even though size starts at 0.
  size = 0;
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, ".txt", nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 9);
}

TEST_F(RegistryTest, TypedValuesRoundTripAndDelete) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Tarnwick", &key), ERROR_SUCCESS);
  DWORD number = 0x12345678;
  // A zero, a byte above ASCII and a line break would all be damaged if the value were handled as
  // plain text.
  const BYTE bytes[] = {0, 1, 0xff, '\n'};
  ASSERT_EQ(RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
  // The value's name needs escaping as well as its data. The length 4 counts the terminator: 'a',
  // one backslash, 'b' and the zero.
  ASSERT_EQ(RegSetValueEx(key, "Name \"q\"", 0, REG_SZ, reinterpret_cast<const BYTE*>("a\\b"), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // Reopened in lower case, so the values are looked up from a fresh handle and without regard to
  // case.
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "software\\tarnwick", &key), ERROR_SUCCESS);
  DWORD type = 0, got = 0, size = sizeof got;
  EXPECT_EQ(RegQueryValueEx(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(got, number);
  BYTE blob[8];
  // Size is both input and output: it goes in as the capacity, 8, and comes back as the 4 bytes
  // stored. It has to be set again before the next query.
  size = sizeof blob;
  EXPECT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::vector<BYTE>(blob, blob + size), std::vector<BYTE>(bytes, bytes + 4));
  char text[16];
  size = sizeof text;
  EXPECT_EQ(
      RegQueryValueEx(key, "Name \"q\"", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(std::string(text), "a\\b");
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegDeleteValue(key, "Blob"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, blob, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // Deleting a key takes its subkeys along, here Tarnwick.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Tarnwick", &key), ERROR_FILE_NOT_FOUND);
}

// A file laid out by hand lists only the keys that hold values; the keys between exist all the
// same.
TEST_F(RegistryTest, KeysOnTheWayToADeeperKeyExist) {
  // A bracketed line names a key by its full path, and "@" is its default value. The keys txtfile,
  // shell and open have no block of their own.
  const std::string handWritten =
      "[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n\n"
      "[HKEY_CLASSES_ROOT\\txtfile\\shell\\open\\command]\n@=\"/path/to/program %1\"\n";
  // The file is written directly and not through the registry, so its folders must be made first.
  mkdir(m_folder.File("config").c_str(), 0700);
  mkdir(m_folder.File("config/tarnwick").c_str(), 0700);
  WriteText(m_file, handWritten);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "TXTFILE", &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "shell\\open\\command"), "/path/to/program %1");
  EXPECT_EQ(Query(key, nullptr), "");  // no values of its own
  DWORD size = 0;
  // The two queries differ on a missing default value: RegQueryValue gives "" with success,
  // RegQueryValueEx reports it as not found.
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "txtfile\\shell", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "txtfile\\shell\\open"), "");
  LONG status = 0;
  Query(HKEY_CLASSES_ROOT, "txtfil", &status);  // a prefix of a name is no key
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "txtfile\\shell\\edit", &key), ERROR_FILE_NOT_FOUND);
  // Creating a key that exists this way opens it and writes nothing.
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "txtfile\\shell", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadText(m_file), handWritten);

  // Listed by name order, each once, whether a block or a deeper key makes them.
  auto subKeys = [](HKEY parent) {
    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0; RegEnumKey(parent, i, name, sizeof name) == ERROR_SUCCESS; ++i)
      names.push_back(name);
    return names;
  };
  // Makes "print" exist just as the way to its command key.
  ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "txtfile\\shell\\print\\command", REG_SZ, "lp %1", 0),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{".txt", "txtfile"}));
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "txtfile\\shell", &key), ERROR_SUCCESS);
  EXPECT_EQ(subKeys(key), (std::vector<std::string>{"open", "print"}));
  char small[4];
  // Index 1 is "print", which needs 6 bytes with its terminator. Index 2 is past the end, and that
  // is reported whatever the buffer size.
  EXPECT_EQ(RegEnumKey(key, 1, small, sizeof small), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumKey(key, 2, small, sizeof small), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(subKeys(HKEY_CURRENT_USER).empty());

  // Deleting the last key below one leaves that one, openable and listed.
  ASSERT_EQ(RegDeleteKey(key, "open\\command"), ERROR_SUCCESS);
  EXPECT_EQ(subKeys(key), (std::vector<std::string>{"open", "print"}));
  EXPECT_EQ(Query(key, "open"), "");
  ASSERT_EQ(RegDeleteKey(key, "open"), ERROR_SUCCESS);
  EXPECT_EQ(subKeys(key), (std::vector<std::string>{"print"}));
  // "print" still has its command key below it; both go.
  ASSERT_EQ(RegDeleteKey(key, "print"), ERROR_SUCCESS);
  EXPECT_TRUE(subKeys(key).empty());
  RegCloseKey(key);
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, "txtfile\\shell"), "");
  EXPECT_EQ(Query(HKEY_CLASSES_ROOT, ".txt"), "txtfile");
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  // That makes 100 keys in one file. If two writers read the same state and both wrote it back,
  // one key would be missing at the end.
  constexpr int kWriters = 4, kEach = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    // Separate processes share no memory, so a lock inside one process could not order these
    // writes.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        std::string name = "w" + std::to_string(w) + "\\k" + std::to_string(i);
        // The call stands left of &&, so later writes are still tried after one has failed.
        ok = RegSetValue(HKEY_CURRENT_USER, name.c_str(), REG_SZ, name.c_str(), 0) ==
                 ERROR_SUCCESS &&
             ok;
      }
      // Skips destructors and exit handlers; otherwise the child could remove the test folder that
      // its siblings and the parent still use.
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  // All writers must have ended before the keys are read back.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kEach; ++i) {
      std::string name = "w" + std::to_string(w) + "\\k" + std::to_string(i);
      EXPECT_EQ(Query(HKEY_CURRENT_USER, name.c_str()), name);
    }
  }
}

// TARNWICK_REGISTRY wins over XDG_CONFIG_HOME, and the path follows changes to the environment
// between calls. It is unset first so that an inherited value cannot hide the second variable.
TEST(RegistryPath, FromEnvironment) {
  unsetenv("TARNWICK_REGISTRY");
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_STREQ(GetRegistryFilePath(), "/x/config/tarnwick/registry");
  setenv("TARNWICK_REGISTRY", "/y/reg", 1);
  EXPECT_STREQ(GetRegistryFilePath(), "/y/reg");
  unsetenv("TARNWICK_REGISTRY");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
