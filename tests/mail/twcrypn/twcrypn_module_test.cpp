// The module's operations as the opener and the mail program call them, with a scripted password
// source: archives from zip and 7-Zip, the module's own archives, and hostile archives.
#include "mail/twcrypn/twcrypn_module.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/twcrypn_errors.h"
#include "tests/mail/twcrypn/twcrypn_test_support.h"
#include "tests/mail/twcrypn/zip_builder.h"
#include "tests/support/test_files.h"

namespace {

using Answers = std::vector<std::optional<std::string>>;

// Gives each test its own scratch folder holding an empty tmp and an empty out. The helpers below
// drive ProcessFile through its different forms, and tests then list the folders to prove what was
// or was not written.
class TwCrypnModuleTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on paths built from an
  // empty scratch name. The two folders must exist beforehand because the tests list them even
  // when the module writes nothing.
  void SetUp() override {
    ASSERT_FALSE(m_scratch.Path().empty());
    ASSERT_EQ(mkdir(TempFolder().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(OutFolder().c_str(), 0700), 0);
  }

  std::string TempFolder() const { return m_scratch / "tmp"; }
  std::string OutFolder() const { return m_scratch / "out"; }
  std::string Path(const std::string& name) const { return m_scratch / name; }

  // One module per call, as each opener run has its own.
  int Call(int operation, const std::string& source, char** result, char** extra, DWORD flags,
           Answers answers = {}, uint64_t maxSize = CTwCrypnModule::kDefaultMaxFileSize) {
    CScriptedPasswords passwords(answers);
    CTwCrypnModule module(&passwords, TempFolder());
    module.SetMaxFileSize(maxSize);
    int status = module.ProcessFile(operation, source.c_str(), result, extra, flags);
    // Replaced on each call, so a test that makes several calls sees the prompts of the last one
    // only.
    m_prompts = passwords.Prompts();
    // An answer list therefore also states how many prompts are due. For example, {"", ""} passes
    // only if both prompts are shown before the empty password is refused.
    EXPECT_EQ(passwords.Unused(), 0u) << "password answers left unasked";
    return status;
  }

  // The start-up form: the inner name, nothing written.
  int NameOf(const std::string& archive, std::string* name,
             uint64_t maxSize = CTwCrypnModule::kDefaultMaxFileSize) {
    char* result = nullptr;
    char* extra = nullptr;
    // The result pointer starts as null, so any text it holds afterwards was allocated by the
    // module and is released with free. On failure with no result, the caller's name keeps its old
    // value.
    int status = Call(TWMPM_OP_UNPACK, archive, &result, &extra, TWMPM_FLAG_NAME_ONLY, {}, maxSize);
    if (result) *name = result;
    std::free(result);
    std::free(extra);
    return status;
  }

  // The Open form: unpacked into a private folder, whose path comes back.
  int OpenUnpack(const std::string& archive, std::string* path, Answers answers = {},
                 uint64_t maxSize = CTwCrypnModule::kDefaultMaxFileSize) {
    char* result = nullptr;
    int status =
        Call(TWMPM_OP_UNPACK, archive, &result, nullptr, TWMPM_FLAG_WRITE, answers, maxSize);
    // The path is assigned only when a result came back, so a test can pass an empty string and
    // check that it is still empty after a failure. The unpacked folder stays on disk, and tests
    // that need an empty tmp afterwards must remove it.
    if (result) *path = result;
    std::free(result);
    return status;
  }

  // The Extract form: written to the chosen path; the caller's pointer is left alone.
  int Extract(const std::string& archive, const std::string& destination, Answers answers = {}) {
    // A non-null result pointer is what selects the destination. The copy supplies writable
    // storage that outlives the call, and it belongs to the string, so it must not be freed here
    // as the other helpers free their results.
    std::string chosen = destination;
    char* result = chosen.data();
    int status = Call(TWMPM_OP_UNPACK, archive, &result, nullptr, TWMPM_FLAG_WRITE, answers);
    EXPECT_EQ(result, chosen.data());
    return status;
  }

  // With a null result the module picks the place of the archive and returns its path. The archive
  // lies in a folder of its own, which callers remove by cutting the path at its last slash.
  int Pack(int operation, const std::string& source, std::string* archive, Answers answers) {
    char* result = nullptr;
    int status = Call(operation, source, &result, nullptr, 0, answers);
    if (result) *archive = result;
    std::free(result);
    return status;
  }

  CScratchFolder m_scratch;
  // The prompt texts of the latest Call, in the order they were asked.
  std::vector<std::string> m_prompts;
};

// The zero asks libzip about decompression. Support depends on how libzip was built, so it has to
// be asked at run time.
bool Supported(zip_int32_t method) { return zip_compression_method_supported(method, 0) != 0; }

// ---------------------------------------------------------------------------------------------
// Archives made by other tools.

struct ToolCase {
  const char* label;
  const char* program;
  const char* command;  // %A archive, %F file to pack
  // Must match the password inside the command. When unset, the test expects no prompt at all.
  std::optional<std::string> password;
  zip_int32_t method;  // the method the tool writes, to know whether this libzip reads it
  // Also serves as the seed of the sample bytes, so cases of different sizes get different
  // content.
  size_t size;
};

// Both paths go in shell-quoted, which the space in "Quarterly report.pdf" makes necessary. Each
// search restarts at the beginning of the text, so the paths themselves must not contain %A or %F,
// or the replacing would not end properly.
std::string Expand(std::string command, const std::string& archive, const std::string& file) {
  for (size_t at; (at = command.find("%A")) != std::string::npos;) {
    command.replace(at, 2, ShellQuote(archive));
  }
  for (size_t at; (at = command.find("%F")) != std::string::npos;) {
    command.replace(at, 2, ShellQuote(file));
  }
  return command;
}

TEST_F(TwCrypnModuleTest, UnpacksArchivesOfOtherToolsToTheSameBytes) {
  // The sizes run from a single byte to 20 MiB, so both tiny entries and ones far larger than a
  // typical buffer are read. For encrypted entries the method is the compression used beneath the
  // encryption, since that is what libzip has to support.
  const ToolCase cases[] = {
      {"zip deflate", "zip", "zip -q -j %A %F", std::nullopt, ZIP_CM_DEFLATE, 20 << 20},
      {"zip stored", "zip", "zip -q -j -0 %A %F", std::nullopt, ZIP_CM_STORE, 1000},
      {"zip streamed (data descriptor)", "zip", "zip -q -j - %F | cat >%A", std::nullopt,
       ZIP_CM_DEFLATE, 100000},
      {"zip traditional encryption", "zip", "zip -q -j -P s3cret %A %F", "s3cret", ZIP_CM_DEFLATE,
       70000},
      {"7-Zip AES-256", "7z", "7z a -tzip -mem=AES256 -ps3cret %A %F", "s3cret", ZIP_CM_DEFLATE,
       20 << 20},
      {"7-Zip AES-256 stored", "7z", "7z a -tzip -mx=0 -mem=AES256 -ps3cret %A %F", "s3cret",
       ZIP_CM_STORE, 300000},
      {"7-Zip AES-128", "7z", "7z a -tzip -mem=AES128 -ps3cret %A %F", "s3cret", ZIP_CM_DEFLATE, 1},
      {"7-Zip ZipCrypto", "7z", "7z a -tzip -mem=ZipCrypto -ps3cret %A %F", "s3cret",
       ZIP_CM_DEFLATE, 100000},
      {"7-Zip BZip2", "7z", "7z a -tzip -mm=BZip2 %A %F", std::nullopt, ZIP_CM_BZIP2, 5000},
      {"7-Zip LZMA", "7z", "7z a -tzip -mm=LZMA %A %F", std::nullopt, ZIP_CM_LZMA, 5000},
      {"7-Zip PPMd", "7z", "7z a -tzip -mm=PPMd %A %F", std::nullopt, ZIP_CM_PPMD, 5000},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.label);
    if (!HaveProgram(c.program)) {
      // A missing tool counts as a failure instead of being passed over silently, but the
      // remaining cases still run.
      ADD_FAILURE() << c.program << " is not installed (scripts/packages.txt)";
      continue;
    }
    std::string file = Path("Quarterly report.pdf");
    std::vector<BYTE> bytes = SampleBytes(c.size, static_cast<unsigned>(c.size));
    WriteBytes(file, bytes);
    std::string archive = Path("from-tool.zip");
    // Both zip and 7z add to an archive that already exists, so the one from the previous case has
    // to go first. On the first pass there is nothing to remove and the failed call is ignored.
    unlink(archive.c_str());
    // The parentheses keep the outer redirection apart from the command's own. Without them the
    // streamed case would end in "cat >archive >/dev/null", where the last redirection wins and
    // the archive stays empty.
    ASSERT_EQ(RunCommand("(" + Expand(c.command, archive, file) + ") >/dev/null").exitStatus, 0);

    std::string name;
    if (!Supported(c.method)) {
      // The method is checked before anything is asked or written.
      EXPECT_EQ(NameOf(archive, &name), TWCRYPN_ERR_UNSUPPORTED_COMPRESSION);
      continue;
    }
    ASSERT_EQ(NameOf(archive, &name), TWMPM_RESULT_SUCCESS);
    EXPECT_EQ(name, "Quarterly report.pdf");
    EXPECT_TRUE(ListTree(TempFolder()).empty()) << "the name form wrote something";

    std::string path;
    Answers answers;
    if (c.password) answers.push_back(*c.password);
    ASSERT_EQ(OpenUnpack(archive, &path, answers), TWMPM_RESULT_SUCCESS);
    // One prompt for an encrypted archive and none for a plain one. The earlier name call was
    // given no answers, so it reached the name of an encrypted entry without a password.
    EXPECT_EQ(m_prompts.size(), c.password ? 1u : 0u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(path.rfind(TempFolder() + "/twcrypn-", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.rfind('/')), "/Quarterly report.pdf");
    EXPECT_TRUE(ReadAll(path) == bytes);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The wider mask also covers the set-user, set-group and sticky bits, so the folder must have
    // exactly owner access and nothing more.
    ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The next case checks that tmp is empty after its name call, which would fail if this folder
    // stayed.
    std::filesystem::remove_all(path.substr(0, path.rfind('/')));
  }
}

// ---------------------------------------------------------------------------------------------
// The module's own archives.

TEST_F(TwCrypnModuleTest, OwnArchivesRoundTripAndOtherToolsReadThem) {
  std::string file = Path("photo.raw");
  std::vector<BYTE> bytes = SampleBytes(20 << 20, 7);
  WriteBytes(file, bytes);
  struct Case {
    int operation;
    const char* extension;
    // Packing asks for the password twice and unpacking once, hence the two separate lists.
    Answers packAnswers;
    Answers unpackAnswers;
  } cases[] = {
      {TWMPM_OP_PACK_ENCRYPTED, ".ubx", {"pa55 word", "pa55 word"}, {"pa55 word"}},
      {TWMPM_OP_PACK_ZIP, ".zip", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    std::string archive;
    ASSERT_EQ(Pack(c.operation, file, &archive, c.packAnswers), TWMPM_RESULT_SUCCESS);
    // The extension is appended to the full source name and does not replace the old one:
    // photo.raw becomes photo.raw.ubx or photo.raw.zip.
    EXPECT_EQ(archive.substr(archive.rfind('/')), std::string("/photo.raw") + c.extension);

    std::string unpacked;
    ASSERT_EQ(OpenUnpack(archive, &unpacked, c.unpackAnswers), TWMPM_RESULT_SUCCESS);
    EXPECT_TRUE(ReadAll(unpacked) == bytes);

    ASSERT_TRUE(HaveProgram("7z"));
    // The -p switch keeps 7z from stopping to ask for a password. Any value will do, because a
    // listing reads the directory, which zip encryption leaves readable.
    CommandResult listing = RunCommand("7z l -slt -pnone " + ShellQuote(archive));
    ASSERT_EQ(listing.exitStatus, 0) << listing.errors;
    EXPECT_NE(listing.output.find("Path = photo.raw"), std::string::npos);
    bool encrypted = c.operation == TWMPM_OP_PACK_ENCRYPTED;
    // Comparing the search result with the flag tests both directions: the encrypted archive must
    // show this method and the plain one must not.
    EXPECT_EQ(listing.output.find("Method = AES-256 Deflate") != std::string::npos, encrypted)
        << listing.output;
    // The backslash keeps the space inside the password when the shell splits the command into
    // words.
    std::string password = encrypted ? " -ppa55\\ word" : "";
    std::string readBack = Path("read-back");
    ASSERT_EQ(
        RunCommand("7z e -so" + password + " " + ShellQuote(archive) + " >" + ShellQuote(readBack))
            .exitStatus,
        0);
    EXPECT_TRUE(ReadAll(readBack) == bytes);
    // Only the plain archive is tried, since Info-ZIP's unzip does not read AES entries.
    if (!encrypted && HaveProgram("unzip")) {
      ASSERT_EQ(
          RunCommand("unzip -p " + ShellQuote(archive) + " >" + ShellQuote(readBack)).exitStatus,
          0);
      EXPECT_TRUE(ReadAll(readBack) == bytes);
    }
  }
}

TEST_F(TwCrypnModuleTest, EmptyAndOneByteFilesRoundTrip) {
  for (size_t size : {0, 1}) {
    std::string file = Path("small.txt");
    // Size 0 gives an empty file and size 1 the single byte 'x', the two shortest inputs a packing
    // and unpacking loop can meet.
    std::vector<BYTE> bytes(size, 'x');
    WriteBytes(file, bytes);
    for (int operation : {TWMPM_OP_PACK_ENCRYPTED, TWMPM_OP_PACK_ZIP}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, operation " + std::to_string(operation));
      bool encrypted = operation == TWMPM_OP_PACK_ENCRYPTED;
      std::string archive;
      ASSERT_EQ(Pack(operation, file, &archive, encrypted ? Answers{"pw", "pw"} : Answers{}),
                TWMPM_RESULT_SUCCESS);
      std::string path;
      ASSERT_EQ(OpenUnpack(archive, &path, encrypted ? Answers{"pw"} : Answers{}),
                TWMPM_RESULT_SUCCESS);
      EXPECT_TRUE(ReadAll(path) == bytes);
      // The wrong password must be noticed even for the empty file, where there is no content
      // whose damage could give it away.
      if (encrypted) {
        EXPECT_EQ(OpenUnpack(archive, &path, {"not pw"}), TWCRYPN_ERR_WRONG_PASSWORD);
      }
    }
  }
}

TEST_F(TwCrypnModuleTest, PackingAsksTwiceAndRefusesMismatchedOrEmptyPasswords) {
  std::string file = Path("letter.txt");
  WriteBytes(file, BytesOf("Dear Bob"));
  // The pair "one" and "one " shows that passwords are compared whole, without trimming. A lone
  // unset answer means that cancelling the first prompt ends the call, since a second prompt would
  // find no answer scripted for it.
  struct Case {
    Answers answers;
    int expected;
  } cases[] = {
      {{"one", "two"}, TWCRYPN_ERR_PASSWORDS_DIFFER},
      {{"one", "one "}, TWCRYPN_ERR_PASSWORDS_DIFFER},
      {{"", ""}, TWCRYPN_ERR_EMPTY_PASSWORD},
      {{std::nullopt}, TWMPM_RESULT_CANCELLED},
      {{"one", std::nullopt}, TWMPM_RESULT_CANCELLED},
  };
  for (const Case& c : cases) {
    std::string archive;
    EXPECT_EQ(Pack(TWMPM_OP_PACK_ENCRYPTED, file, &archive, c.answers), c.expected);
    // A refused packing returns no path, and the next check shows that it leaves no folder in tmp
    // either.
    EXPECT_TRUE(archive.empty());
    EXPECT_TRUE(ListTree(TempFolder()).empty());
  }
  std::string archive;
  ASSERT_EQ(Pack(TWMPM_OP_PACK_ENCRYPTED, file, &archive, {"same", "same"}), TWMPM_RESULT_SUCCESS);
  // These are the prompts of the successful call alone. The first names the file without its
  // folder.
  EXPECT_EQ(m_prompts,
            (std::vector<std::string>{"Password for letter.txt:", "Type the password again:"}));
}

TEST_F(TwCrypnModuleTest, PackingToAChosenPathReplacesItWithTheWholeArchive) {
  std::string file = Path("notes.txt");
  WriteBytes(file, BytesOf("some notes"));
  std::string chosen = OutFolder() + "/notes.zip";
  WriteBytes(chosen, BytesOf("old content"));
  // Pointing the result at existing text makes the module write to that path. The string must stay
  // alive and unchanged until the pointer is compared below.
  char* result = chosen.data();
  {
    CScriptedPasswords none;
    CTwCrypnModule module(&none, TempFolder());
    ASSERT_EQ(module.ProcessFile(TWMPM_OP_PACK_ZIP, file.c_str(), &result, nullptr, 0),
              TWMPM_RESULT_SUCCESS);
  }
  EXPECT_EQ(result, chosen.data());
  // Listing the whole folder, and not just testing for the file, would also reveal a temporary
  // file left beside the archive.
  EXPECT_EQ(ListTree(OutFolder()), std::vector<std::string>{"notes.zip"});
  EXPECT_TRUE(ListTree(TempFolder()).empty());
  std::string path;
  ASSERT_EQ(OpenUnpack(chosen, &path), TWMPM_RESULT_SUCCESS);
  EXPECT_TRUE(ReadAll(path) == BytesOf("some notes"));

  // A folder, a missing file: refused without an archive being left anywhere.
  std::string archive;
  EXPECT_EQ(Pack(TWMPM_OP_PACK_ZIP, OutFolder(), &archive, {}), TWCRYPN_ERR_NOT_REGULAR_FILE);
  EXPECT_EQ(Pack(TWMPM_OP_PACK_ZIP, Path("missing"), &archive, {}), TWCRYPN_ERR_CANNOT_OPEN);
}

// ---------------------------------------------------------------------------------------------
// The three forms of unpacking.

TEST_F(TwCrypnModuleTest, ExtractReplacesAnExistingFileOnlyWithTheCompleteOne) {
  std::string archive = Path("a.zip");
  // A long run of one letter is compressed by the flag on the next line, so the extracted bytes
  // match only if the entry was really inflated.
  TestZipEntry entry = FileEntry("report.txt", std::string(100000, 'r'));
  entry.deflate = true;
  WriteBytes(archive, BuildTestZip({entry}));
  std::string chosen = OutFolder() + "/My Report.txt";
  WriteBytes(chosen, BytesOf("previous"));
  ASSERT_EQ(Extract(archive, chosen), TWMPM_RESULT_SUCCESS);
  EXPECT_TRUE(ReadAll(chosen) == entry.data);
  EXPECT_EQ(ListTree(OutFolder()), std::vector<std::string>{"My Report.txt"});
  EXPECT_TRUE(ListTree(TempFolder()).empty());

  // The first destination lies in a folder that does not exist and the second is itself a folder.
  // Both give the same error, and the listing afterwards shows that the missing folder was not
  // created.
  EXPECT_EQ(Extract(archive, OutFolder() + "/missing/x.txt"), TWCRYPN_ERR_CANNOT_WRITE);
  EXPECT_EQ(Extract(archive, OutFolder()), TWCRYPN_ERR_CANNOT_WRITE);
  EXPECT_EQ(ListTree(OutFolder()), std::vector<std::string>{"My Report.txt"});
}

TEST_F(TwCrypnModuleTest, SeveralFilesGiveTheFirstRegularFileOnly) {
  std::string archive = Path("several.zip");
  // The folder and the symbolic link come first so that both have to be passed over. The third
  // entry is chosen, its docs/ prefix is dropped from the name, and the fourth is ignored.
  WriteBytes(archive, BuildTestZip({FolderEntry("docs/"), LinkEntry("docs/link", "/etc/passwd"),
                                    FileEntry("docs/first.txt", "first"),
                                    FileEntry("second.txt", "second")}));
  std::string name;
  ASSERT_EQ(NameOf(archive, &name), TWMPM_RESULT_SUCCESS);
  EXPECT_EQ(name, "first.txt");
  std::string path;
  ASSERT_EQ(OpenUnpack(archive, &path), TWMPM_RESULT_SUCCESS);
  EXPECT_TRUE(ReadAll(path) == BytesOf("first"));
  // Cuts out the part between tmp and the file name. If tmp is "/s/tmp" (6 characters) and the
  // path "/s/tmp/twcrypn-Ab12Cd/first.txt", the last slash is at 21, so 21 - 6 - 1 = 14 characters
  // are taken from position 7: "twcrypn-Ab12Cd".
  std::string folder =
      path.substr(TempFolder().size() + 1, path.rfind('/') - TempFolder().size() - 1);
  EXPECT_EQ(ListTree(TempFolder()), (std::vector<std::string>{folder, folder + "/first.txt"}));
}

TEST_F(TwCrypnModuleTest, HostileNamesAreWrittenOnlyUnderTheirCleanedName) {
  // The table pins down the cleaning rules: both kinds of slash separate folders and only the last
  // part counts, a leading dash is dropped so that the name cannot be read as an option, control
  // characters disappear, and a name with nothing usable left becomes "attachment".
  struct Case {
    const char* stored;
    const char* cleaned;
  } cases[] = {
      {"../../../../tmp/evil.sh", "evil.sh"},
      {"/etc/profile.d/evil.sh", "evil.sh"},
      {"..\\..\\Windows\\evil.bat", "evil.bat"},
      {"-rf", "rf"},
      {"..", "attachment"},
      {"tab\there.txt", "tabhere.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::string archive = Path("names.zip");
    WriteBytes(archive, BuildTestZip({FileEntry(c.stored, "payload")}));
    std::string name;
    ASSERT_EQ(NameOf(archive, &name), TWMPM_RESULT_SUCCESS);
    EXPECT_EQ(name, c.cleaned);
    std::string path;
    ASSERT_EQ(OpenUnpack(archive, &path), TWMPM_RESULT_SUCCESS);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), c.cleaned);
    // The 9 is the length of "/twcrypn-".
    EXPECT_EQ(path.substr(0, TempFolder().size() + 9), TempFolder() + "/twcrypn-");
    // The first slash after the private folder's name is also the last one in the path, so the
    // file lies directly inside that folder.
    EXPECT_EQ(path.find('/', TempFolder().size() + 1), path.rfind('/')) << "one level only";
    // Nothing beside the private folder: the archive, the empty output folder, the temp folder.
    std::vector<std::string> tree = ListTree(m_scratch.Path());
    // The five are the archive, out, tmp, the private folder and the file in it. The indexes below
    // rely on the listing being in name order, with a folder ahead of its content.
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0], "names.zip");
    EXPECT_EQ(tree[1], "out");
    EXPECT_EQ(tree[2], "tmp");
    EXPECT_EQ(tree[4], tree[3] + "/" + c.cleaned);
    // Without this the next name would find seven entries in the tree instead of five.
    std::filesystem::remove_all(path.substr(0, path.rfind('/')));
  }
}

TEST_F(TwCrypnModuleTest, ControlCharactersNeverReachTheName) {
  // libzip turns control bytes of stored names into CP437 graphic characters, with or without the
  // UTF-8 flag; cleaning takes out any that still come through (see CleanEntryName's table).
  for (uint16_t flags : {0, 1 << 11}) {
    // The name mixes a bell, an escape sequence of the kind terminals obey, and a line break, all
    // between two harmless ends.
    TestZipEntry entry = FileEntry("bell\a\x1b]0;title\a\r\n.txt", "x");
    entry.flags = flags;
    std::string archive = Path("control.zip");
    WriteBytes(archive, BuildTestZip({entry}));
    std::string name;
    ASSERT_EQ(NameOf(archive, &name), TWMPM_RESULT_SUCCESS);
    // The unsigned type matters: bytes of UTF-8 characters are 0x80 or more, and in a signed char
    // they would be negative and fail the first comparison.
    for (unsigned char c : name) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << name;
    // Only the two ends are compared, because what stands between them depends on how libzip
    // converts the control bytes.
    EXPECT_EQ(name.substr(0, 4), "bell");
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  }
}

struct HostileCase {
  const char* label;
  std::vector<BYTE> archive;
  int nameResult;    // the start-up form
  int unpackResult;  // the Open and Extract forms
  // Used afresh for both the Open and the Extract call. Left empty, it states that the archive
  // fails before any password is asked for.
  Answers answers = {};
};

// Works on its own copy, so the caller's archive stays whole. The length kept must not exceed the
// size, or zero bytes would be appended instead.
std::vector<BYTE> Truncated(std::vector<BYTE> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

TEST_F(TwCrypnModuleTest, HostileArchivesFailWithTheirErrorAndLeaveNothing) {
  // Eight MiB of zeros shrink to very little, while the header promises 4096 bytes. The name form
  // still succeeds because the lie shows only once the data is inflated.
  TestZipEntry bomb = FileEntry("bomb.bin", std::string(8 << 20, '\0'));
  bomb.deflate = true;
  bomb.declaredSize = 4096;
  TestZipEntry badCrc = FileEntry("crc.txt", "hello, world");
  badCrc.declaredCrc = 0x12345678;
  TestZipEntry badDeflate = FileEntry("bad.txt", "");
  // The first three bits of a deflate stream give the final-block flag and the block type. All
  // ones means type 3, which is reserved, so inflating fails at once. The method is set directly
  // so that the bytes are not compressed first.
  badDeflate.data = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  badDeflate.method = ZIP_CM_DEFLATE;
  badDeflate.declaredSize = 100;
  TestZipEntry imploded = FileEntry("old.txt", "imploded data");
  // The content need not be real imploded data, because the method alone gets the entry refused.
  imploded.method = ZIP_CM_IMPLODE;
  TestZipEntry storedLie = FileEntry("short.txt", std::string(5000, 's'));
  storedLie.declaredSize = 10;
  // A zip directory stands at the end of the file, so keeping only the first half loses it, and
  // even the name form then fails.
  std::vector<BYTE> big = BuildTestZip({FileEntry("big.txt", std::string(200000, 'b'))});

  // Where the name result is success and the unpack result an error, the fault lies in the data or
  // the password. Where both fail, it already shows in the archive's structure or directory.
  std::vector<HostileCase> cases = {
      {"zip bomb (more data than declared)", BuildTestZip({bomb}), TWMPM_RESULT_SUCCESS,
       TWCRYPN_ERR_SIZE_MISMATCH},
      {"stored entry longer than declared", BuildTestZip({storedLie}), TWMPM_RESULT_SUCCESS,
       TWCRYPN_ERR_SIZE_MISMATCH},
      {"CRC mismatch", BuildTestZip({badCrc}), TWMPM_RESULT_SUCCESS, TWCRYPN_ERR_CHECKSUM},
      {"corrupt deflate data", BuildTestZip({badDeflate}), TWMPM_RESULT_SUCCESS,
       TWCRYPN_ERR_DAMAGED},
      {"truncated archive", Truncated(big, big.size() / 2), TWCRYPN_ERR_DAMAGED,
       TWCRYPN_ERR_DAMAGED},
      {"only folders", BuildTestZip({FolderEntry("a/"), FolderEntry("a/b/")}), TWCRYPN_ERR_NO_FILE,
       TWCRYPN_ERR_NO_FILE},
      {"only a symbolic link", BuildTestZip({LinkEntry("passwd", "/etc/passwd")}),
       TWCRYPN_ERR_NO_FILE, TWCRYPN_ERR_NO_FILE},
      {"empty archive", BuildTestZip({}), TWCRYPN_ERR_NO_FILE, TWCRYPN_ERR_NO_FILE},
      {"not an archive", BytesOf("just some text, not a zip at all\n"), TWCRYPN_ERR_NOT_ARCHIVE,
       TWCRYPN_ERR_NOT_ARCHIVE},
      {"empty file", {}, TWCRYPN_ERR_NOT_ARCHIVE, TWCRYPN_ERR_NOT_ARCHIVE},
      {"unsupported compression", BuildTestZip({imploded}), TWCRYPN_ERR_UNSUPPORTED_COMPRESSION,
       TWCRYPN_ERR_UNSUPPORTED_COMPRESSION},
  };
  if (HaveProgram("7z")) {
    std::string file = Path("secret.txt");
    WriteBytes(file, BytesOf("the secret text"));
    std::string aes = Path("aes.zip");
    ASSERT_EQ(RunCommand("7z a -tzip -mem=AES256 -pright " + ShellQuote(aes) + " " +
                         ShellQuote(file) + " >/dev/null")
                  .exitStatus,
              0);
    cases.push_back({"wrong password",
                     ReadAll(aes),
                     TWMPM_RESULT_SUCCESS,
                     TWCRYPN_ERR_WRONG_PASSWORD,
                     {"wrong"}});
    cases.push_back({"password prompt cancelled",
                     ReadAll(aes),
                     TWMPM_RESULT_SUCCESS,
                     TWMPM_RESULT_CANCELLED,
                     {std::nullopt}});
    // Stored under AES, a changed byte is caught only by the authentication code.
    std::string stored = Path("stored.zip");
    ASSERT_EQ(RunCommand("7z a -tzip -mx=0 -mem=AES256 -pright " + ShellQuote(stored) + " " +
                         ShellQuote(file) + " >/dev/null")
                  .exitStatus,
              0);
    std::vector<BYTE> tampered = ReadAll(stored);
    // A local header has 30 fixed bytes, with the name length at 26 and the extra-field length at
    // 28, both low byte first. For the 10-byte name secret.txt and, say, 11 bytes of extra fields,
    // the data starts at 30 + 10 + 11 = 51.
    size_t dataStart = 30 + tampered[26] + (tampered[27] << 8) + tampered[28] + (tampered[29] << 8);
    // An AES-256 entry begins with 16 bytes of salt and 2 of password check. Going 3 further hits
    // the fourth encrypted byte, index 72 if the data starts at 51. Salt and check stay intact, so
    // the right password is still accepted and only the content is wrong.
    tampered[dataStart + 16 + 2 + 3] ^= 0x01;
    cases.push_back(
        {"AES data changed", tampered, TWMPM_RESULT_SUCCESS, TWCRYPN_ERR_CHECKSUM, {"right"}});
    std::vector<BYTE> cut = ReadAll(stored);
    // Salt, password check, the 15 characters of "the secret text" and the 10-byte authentication
    // code: 43 bytes, as a stored entry does not change length.
    size_t entryEnd = dataStart + 16 + 2 + 15 + 10;
    // Drop the authentication code but keep the directory: sizes no longer add up.
    cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(entryEnd - 10),
              cut.begin() + static_cast<std::ptrdiff_t>(entryEnd));
    cases.push_back({"AES entry cut short", cut, TWCRYPN_ERR_DAMAGED, TWCRYPN_ERR_DAMAGED, {}});
    // The loop below compares the scratch folder with an exact list, so these helper files must be
    // gone before it starts.
    unlink(stored.c_str());
    unlink(aes.c_str());
    unlink(file.c_str());
  }

  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string archive = Path("hostile.zip");
    WriteBytes(archive, c.archive);
    std::string name;
    EXPECT_EQ(NameOf(archive, &name), c.nameResult);

    std::string path;
    EXPECT_EQ(OpenUnpack(archive, &path, c.answers), c.unpackResult);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(ListTree(TempFolder()).empty()) << "left in the private folder";

    std::string chosen = OutFolder() + "/chosen.txt";
    // Written anew for each case, so that every failed extraction has an earlier file it could
    // have spoiled.
    WriteBytes(chosen, BytesOf("keep me"));
    EXPECT_EQ(Extract(archive, chosen, c.answers), c.unpackResult);
    EXPECT_TRUE(ReadAll(chosen) == BytesOf("keep me")) << "the chosen file was touched";
    EXPECT_EQ(ListTree(OutFolder()), std::vector<std::string>{"chosen.txt"});
    EXPECT_EQ(ListTree(m_scratch.Path()),
              (std::vector<std::string>{"hostile.zip", "out", "out/chosen.txt", "tmp"}));
  }
}

// Answers every prompt with the same password, however often it is asked.
class CAlwaysPassword : public CPasswordSource {
 public:
  // A damaged archive may fail before the prompt or get as far as asking, so the number of prompts
  // cannot be scripted in advance.
  bool Ask(const char*, const char*, CSecretBuffer& secret) override {
    std::strncpy(secret.Data(), "pw", CSecretBuffer::kSize - 1);
    return true;
  }
};

TEST_F(TwCrypnModuleTest, DamagedCopiesOfArchivesNeverLeaveAPartialFile) {
  std::string file = Path("doc.txt");
  WriteBytes(file, SampleBytes(5000, 5));
  // Two archives of the module's own and, where 7z is installed, two more. The rounds take them in
  // turn, so with four each one is damaged 150 times.
  std::vector<std::vector<BYTE>> originals;
  for (int operation : {TWMPM_OP_PACK_ENCRYPTED, TWMPM_OP_PACK_ZIP}) {
    std::string archive;
    bool encrypted = operation == TWMPM_OP_PACK_ENCRYPTED;
    ASSERT_EQ(Pack(operation, file, &archive, encrypted ? Answers{"pw", "pw"} : Answers{}),
              TWMPM_RESULT_SUCCESS);
    originals.push_back(ReadAll(archive));
    // Pack leaves the archive in a folder under tmp. It must be gone, or the emptiness check at
    // the end of the very first round would fail.
    std::filesystem::remove_all(archive.substr(0, archive.rfind('/')));
  }
  // 7-Zip's AE-2 archives, deflated and stored, take the module's own AES reading.
  for (const char* level : {"-mx=5", "-mx=0"}) {
    if (!HaveProgram("7z")) break;
    std::string archive = Path("7z.zip");
    unlink(archive.c_str());
    ASSERT_EQ(RunCommand("7z a -tzip " + std::string(level) + " -mem=AES256 -ppw " +
                         ShellQuote(archive) + " " + ShellQuote(file) + " >/dev/null")
                  .exitStatus,
              0);
    originals.push_back(ReadAll(archive));
    unlink(archive.c_str());
  }
  CAlwaysPassword passwords;
  // A fixed seed makes every run damage the same bytes, so the round number in a failure message
  // is enough to repeat it.
  uint32_t state = 12345;
  // A linear congruential generator that wraps at 32 bits. Its low bits repeat after short
  // periods, so positions and values are taken after a shift by 8.
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 600; ++round) {
    std::vector<BYTE> bytes = originals[round % originals.size()];
    // One to three changes a round. The first number drawn is 3554416254, which divides by 3
    // without remainder, so round 0 makes a single change.
    for (int flips = 1 + next() % 3; flips > 0; --flips) {
      // The value lies between 1 and 255, never 0, so each step really alters its byte.
      bytes[(next() >> 8) % bytes.size()] ^= static_cast<BYTE>(1 + (next() >> 8) % 255);
    }
    // Every seventh round, starting with round 0, also cuts the archive to a random length below
    // its full size, possibly to nothing.
    if (round % 7 == 0) bytes.resize((next() >> 8) % bytes.size());
    std::string archive = Path("damaged.zip");
    WriteBytes(archive, bytes);
    CTwCrypnModule module(&passwords, TempFolder());
    char* result = nullptr;
    int status =
        module.ProcessFile(TWMPM_OP_UNPACK, archive.c_str(), &result, nullptr, TWMPM_FLAG_WRITE);
    // A path comes back exactly when the call succeeds. Otherwise a caller might miss an unpacked
    // file or open one that failed.
    ASSERT_EQ(status == TWMPM_RESULT_SUCCESS, result != nullptr) << "round " << round;
    if (result) {
      // A change the checks cannot see (a name or a date): the whole file came through.
      EXPECT_TRUE(ReadAll(result) == SampleBytes(5000, 5)) << "round " << round;
      std::filesystem::remove_all(std::string(result).substr(0, std::string(result).rfind('/')));
      std::free(result);
    }
    // Fatal, because whatever one round leaves behind would make all later rounds fail as well.
    ASSERT_TRUE(ListTree(TempFolder()).empty()) << "round " << round << " status " << status;
  }
}

TEST_F(TwCrypnModuleTest, TraditionalEncryptionWithAWrongPasswordIsRefused) {
  if (!HaveProgram("zip")) GTEST_SKIP() << "zip not installed";
  std::string file = Path("plain.txt");
  WriteBytes(file, SampleBytes(3000, 3));
  std::string archive = Path("trad.zip");
  ASSERT_EQ(
      RunCommand("zip -q -j -P right " + ShellQuote(archive) + " " + ShellQuote(file)).exitStatus,
      0);
  std::string path;
  int status = OpenUnpack(archive, &path, {"wrong"});
  // Its one-byte check lets one wrong password in 256 through to the data, whose check fails.
  EXPECT_TRUE(status == TWCRYPN_ERR_WRONG_PASSWORD || status == TWCRYPN_ERR_PASSWORD_OR_DAMAGED)
      << status;
  EXPECT_TRUE(ListTree(TempFolder()).empty());
}

TEST_F(TwCrypnModuleTest, FilesAboveTheSizeLimitAreRefusedBeforeWriting) {
  std::string archive = Path("large.zip");
  // The 3 MiB of one letter deflate to far less than the 1 MiB limit, so a refusal shows that the
  // limit applies to the unpacked size and not to the archive.
  TestZipEntry entry = FileEntry("large.bin", std::string(3 << 20, 'z'));
  entry.deflate = true;
  WriteBytes(archive, BuildTestZip({entry}));
  std::string name;
  EXPECT_EQ(NameOf(archive, &name, 1 << 20), TWCRYPN_ERR_TOO_LARGE);
  std::string path;
  EXPECT_EQ(OpenUnpack(archive, &path, {}, 1 << 20), TWCRYPN_ERR_TOO_LARGE);
  EXPECT_TRUE(ListTree(TempFolder()).empty());
  // The limit equals the file's exact size here, which shows that it is inclusive.
  EXPECT_EQ(OpenUnpack(archive, &path, {}, 3 << 20), TWMPM_RESULT_SUCCESS);
}

// The free space is the file system's own figure; the margin is moved far to either side of it,
// so that other writers on the machine meanwhile do not change the outcome.
TEST_F(TwCrypnModuleTest, FilesAboveTheFreeSpaceLessTheMarginAreRefusedBeforeWriting) {
  std::string archive = Path("a.zip");
  TestZipEntry entry = FileEntry("report.txt", std::string(3 << 20, 'r'));
  entry.deflate = true;
  WriteBytes(archive, BuildTestZip({entry}));
  std::string chosen = OutFolder() + "/report.txt";
  WriteBytes(chosen, BytesOf("previous"));
  struct statvfs space {};
  ASSERT_EQ(statvfs(OutFolder().c_str(), &space), 0);
  // Counts the blocks open to ordinary users, leaving out those reserved for the administrator.
  // Widening before the multiplication keeps large disks from overflowing a narrower type.
  uint64_t available = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  constexpr uint64_t kGiB = 1ull << 30;
  // Ensures that half of the free space, which the second margin leaves over, is at least 1 GiB
  // and so ample for the 3 MiB file.
  if (available < 2 * kGiB) GTEST_SKIP() << "needs 2 GiB free, has " << available;

  std::string path;
  // With 10 GiB free this demands a margin of 21 GiB, so the call is refused even if the free
  // space should double in the meantime.
  setenv("TWCRYPN_FREE_SPACE_MARGIN", std::to_string(2 * available + kGiB).c_str(), 1);
  EXPECT_EQ(Extract(archive, chosen), TWCRYPN_ERR_NO_SPACE);
  EXPECT_EQ(ReadAll(chosen), BytesOf("previous"));
  EXPECT_EQ(ListTree(OutFolder()), std::vector<std::string>{"report.txt"});
  EXPECT_EQ(OpenUnpack(archive, &path), TWCRYPN_ERR_NO_SPACE);
  EXPECT_TRUE(ListTree(TempFolder()).empty());

  // With 10 GiB free the margin is now 5 GiB, which leaves 5 GiB for the file. The new value takes
  // effect with the next module created.
  setenv("TWCRYPN_FREE_SPACE_MARGIN", std::to_string(available / 2).c_str(), 1);
  EXPECT_EQ(Extract(archive, chosen), TWMPM_RESULT_SUCCESS);
  EXPECT_TRUE(ReadAll(chosen) == entry.data);
  // The environment is shared by the whole test process, so the setting must not reach later
  // tests. The last unpacking also runs without it.
  unsetenv("TWCRYPN_FREE_SPACE_MARGIN");
  EXPECT_EQ(OpenUnpack(archive, &path), TWMPM_RESULT_SUCCESS);
}

TEST_F(TwCrypnModuleTest, MalformedCallsAreRefused) {
  std::string archive = Path("ok.zip");
  WriteBytes(archive, BuildTestZip({FileEntry("ok.txt", "ok")}));
  char* result = nullptr;
  std::string empty;
  // A valid pointer to an empty text: a destination is given, but it names nothing. That differs
  // from a null pointer, which asks the module to choose the place.
  char* emptyText = empty.data();
  EXPECT_EQ(Call(7, archive, &result, nullptr, TWMPM_FLAG_WRITE), TWCRYPN_ERR_BAD_CALL);
  EXPECT_EQ(Call(TWMPM_OP_UNPACK, "", &result, nullptr, TWMPM_FLAG_WRITE), TWCRYPN_ERR_BAD_CALL);
  EXPECT_EQ(Call(TWMPM_OP_UNPACK, archive, nullptr, nullptr, TWMPM_FLAG_WRITE),
            TWCRYPN_ERR_BAD_CALL);
  // Unpacking needs exactly one of the two flags: neither is refused here, and both together in
  // the next call.
  EXPECT_EQ(Call(TWMPM_OP_UNPACK, archive, &result, nullptr, 0), TWCRYPN_ERR_BAD_CALL);
  EXPECT_EQ(
      Call(TWMPM_OP_UNPACK, archive, &result, nullptr, TWMPM_FLAG_WRITE | TWMPM_FLAG_NAME_ONLY),
      TWCRYPN_ERR_BAD_CALL);
  EXPECT_EQ(Call(TWMPM_OP_UNPACK, archive, &emptyText, nullptr, TWMPM_FLAG_WRITE),
            TWCRYPN_ERR_BAD_CALL);
  // One check covers all the refusals above, since each was given this same pointer or none of its
  // own.
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(Call(TWMPM_OP_UNPACK, Path("missing.zip"), &result, nullptr, TWMPM_FLAG_NAME_ONLY),
            TWCRYPN_ERR_CANNOT_OPEN);
  // A folder given as an archive is reported as not being one, whereas packing a folder gives
  // TWCRYPN_ERR_NOT_REGULAR_FILE.
  EXPECT_EQ(Call(TWMPM_OP_UNPACK, OutFolder(), &result, nullptr, TWMPM_FLAG_NAME_ONLY),
            TWCRYPN_ERR_NOT_ARCHIVE);
}

TEST_F(TwCrypnModuleTest, InitialisingRemovesFoldersOfEarlierRuns) {
  std::string left = TempFolder() + "/twcrypn-Ab12Cd";
  ASSERT_EQ(mkdir(left.c_str(), 0700), 0);
  WriteBytes(left + "/opened.pdf", BytesOf("%PDF"));
  // Access and modification time, both set to 1000 seconds after the start of 1970. This has to
  // follow the writing of opened.pdf, because creating a file in a folder renews the folder's
  // modification time.
  struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, left.c_str(), old, 0), 0);
  // Left with its present time, this folder stands for one that another run may still be using. It
  // must survive, so the name alone is not enough for removal.
  std::string recent = TempFolder() + "/twcrypn-Ef34Gh";
  ASSERT_EQ(mkdir(recent.c_str(), 0700), 0);
  CScriptedPasswords none;
  CTwCrypnModule module(&none, TempFolder());
  EXPECT_EQ(module.Initialize(), 1);
  EXPECT_EQ(ListTree(TempFolder()), std::vector<std::string>{"twcrypn-Ef34Gh"});
}

TEST(TwCrypnErrorText, EveryCodeHasItsOwnSentence) {
  std::vector<std::string> seen;
  char scratch[64];
  // Walks every number between the two codes, so they must form a gapless range and a code added
  // beyond the last needs this bound moved.
  for (int code = TWCRYPN_ERR_BAD_CALL; code <= TWCRYPN_ERR_NO_SPACE; ++code) {
    std::string text = TWCrypnErrorText(code, scratch, sizeof scratch);
    // These words belong to the general sentence for unknown codes, so finding them means that the
    // code has no text of its own.
    EXPECT_EQ(text.find("reported error"), std::string::npos) << code;
    EXPECT_EQ(text.back(), '.');
    // Compares each text with all earlier ones, so two codes sharing a sentence are caught
    // whichever comes first.
    for (const std::string& other : seen) EXPECT_NE(text, other);
    seen.push_back(text);
  }
  // An unknown code gets a sentence with its number put in. Here that takes 31 characters and the
  // terminator, well within the 64 bytes of scratch.
  EXPECT_STREQ(TWCrypnErrorText(9999, scratch, sizeof scratch), "The module reported error 9999.");
}

}  // namespace
