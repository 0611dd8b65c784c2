// The opener end to end: build/bin/ubx with the real TWCRYPN module (or, for answers the real one
// never gives, a test module), the scripted UI backend and a sandboxed registry and configuration.
#include "tests/ubx/ubx_run.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/test_files.h"

namespace {

// The caption expected on the result dialog and on message boxes, except that a failed Extract
// shows an empty caption.
const char kAppName[] = "Tarnwick Quillbox";

// The placeholder keeps a missing key apart from an empty value, so a check for an empty caption
// fails when the caption was not logged at all.
std::string Field(const UiLogEntry& entry, const char* key) {
  auto found = entry.find(key);
  return found == entry.end() ? std::string("(absent)") : found->second;
}

// Put into assertion messages, so that a failed run shows its exit status, standard error and
// every logged prompt.
std::string Describe(const UbxRunResult& run) {
  std::string text =
      "exit " + std::to_string(run.exitStatus) + ", stderr: " + run.errors + "\nlog:\n";
  for (const UiLogEntry& entry : run.log) {
    for (const auto& [key, value] : entry) text += key + "=" + value + " ";
    text += "\n";
  }
  return text;
}

// Checks a message box entry: text, caption and icon, with the one OK button.
void ExpectMessage(const UiLogEntry& entry, const std::string& text, const std::string& caption,
                   const char* icon = "exclamation", const char* buttons = "ok") {
  EXPECT_EQ(Field(entry, "kind"), "message");
  EXPECT_EQ(Field(entry, "text"), text);
  EXPECT_EQ(Field(entry, "caption"), caption);
  EXPECT_EQ(Field(entry, "icon"), icon);
  EXPECT_EQ(Field(entry, "buttons"), buttons);
}

// Checks the dialog that names the inner file. The template number is compared as text because the
// log parser keeps numbers as written.
void ExpectResultDialog(const UiLogEntry& entry, const std::string& shownName) {
  EXPECT_EQ(Field(entry, "kind"), "dialog");
  EXPECT_EQ(Field(entry, "template"), "101");
  EXPECT_EQ(Field(entry, "caption"), kAppName);
  EXPECT_EQ(Field(entry, "text"), shownName);
}

// GoogleTest builds a new fixture for each test, so each starts with an empty sandbox. Within one
// test, files, registry entries and SetEnv values carry over from run to run.
class UbxRunTest : public ::testing::Test {
 protected:
  CUbxSandbox m_box;
};

TEST_F(UbxRunTest, RegisterWritesTheFourKeysAndShowsNothing) {
  UbxRunResult run = m_box.Run({"-register"}, {});
  ASSERT_EQ(run.exitStatus, 0) << Describe(run);
  EXPECT_TRUE(run.log.empty()) << Describe(run);
  std::string program = BinaryPath("bin/ubx");
  char resolved[4096];
  // The registered path is expected with symbolic links resolved, so the expected one is resolved
  // the same way. If realpath fails, the plain path is compared.
  if (realpath(program.c_str(), resolved)) program = resolved;
  EXPECT_EQ(m_box.QueryRegistry(".ubx"), "ubxfile");
  EXPECT_EQ(m_box.QueryRegistry("ubxfile"), "Tarnwick Zipped/Encrypted");
  EXPECT_EQ(m_box.QueryRegistry("ubxfile\\shell\\open\\command"), CString(program + " %1"));
  EXPECT_EQ(m_box.QueryRegistry("ubxfile\\DefaultIcon"), CString(program + ",0"));
  // Nothing else: the four keys, each once.
  std::string registry = ReadTextFile(m_box.Path("registry"));
  for (const char* name : {"ubxfile\\shell\\open\\command", "ubxfile\\DefaultIcon"}) {
    size_t first = registry.find(name);
    EXPECT_NE(first, std::string::npos) << registry;
    // Searching on from one past the first match finds any second block of the same key.
    EXPECT_EQ(registry.find(name, first + 1), std::string::npos) << registry;
  }
}

TEST_F(UbxRunTest, RegisterOnlyWhenItIsTheWholeCommandLine) {
  // The three near misses are an extra argument, another letter case and a leading blank. Only the
  // exact text "-register" may write the registry.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-register", "now"}, {"-REGISTER"}, {" -register"}}) {
    UbxRunResult run = m_box.Run(arguments, {"ok"});
    EXPECT_EQ(run.exitStatus, 0) << Describe(run);
    // Taken as a path: the module cannot open it and says so.
    ASSERT_EQ(run.log.size(), 1u) << Describe(run);
    EXPECT_EQ(Field(run.log[0], "caption"), kAppName);
    EXPECT_EQ(Field(run.log[0], "icon"), "exclamation");
    EXPECT_EQ(m_box.QueryRegistry(".ubx"), "(none)");
  }
}

TEST_F(UbxRunTest, WithoutDisplayOrScriptQuestionsAreCancelledAfterOneLine) {
  std::string archive = m_box.MakeArchive("a.zip", "", "notes.txt", "hello");
  m_box.SetEnv("TARNWICK_UI_SCRIPT=");  // the real desktop, which is not there
  // The first run would ask for a file, the second would show the result dialog. Both must exit
  // with 0 and report the display on standard error.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {archive}}) {
    UbxRunResult run = m_box.Run(arguments, {});
    EXPECT_EQ(run.exitStatus, 0) << Describe(run);
    EXPECT_NE(run.errors.find("cannot open the display"), std::string::npos) << run.errors;
  }
  EXPECT_TRUE(m_box.PrivateFiles().empty());
  // The environment still has no usable display here, which shows that registration does not reach
  // for one.
  UbxRunResult run = m_box.Run({"-register"}, {});
  EXPECT_EQ(run.errors, "");  // a run that asks nothing needs no display
  EXPECT_EQ(m_box.QueryRegistry(".ubx"), "ubxfile");
}

TEST_F(UbxRunTest, NoArgumentAsksForAFileAndCancelEndsSilently) {
  UbxRunResult run = m_box.Run({}, {"cancel"});
  ASSERT_EQ(run.exitStatus, 0) << Describe(run);
  ASSERT_EQ(run.log.size(), 1u) << Describe(run);
  EXPECT_EQ(Field(run.log[0], "kind"), "file");
  EXPECT_EQ(Field(run.log[0], "mode"), "open");
  EXPECT_EQ(Field(run.log[0], "initial"), "");
  // Each choice is a label and its patterns separated by a bar, and a double bar ends the list.
  EXPECT_EQ(Field(run.log[0], "filter"),
            "Zipped/Encrypted Files (*.zip;*.ubx)|*.zip;*.ubx|All Files (*.*)|*.*||");

  std::string archive = m_box.MakeArchive("chosen.zip", "", "notes.txt", "hello");
  // The first answer picks the archive in the file prompt, and "button 2" closes the result
  // dialog. The two log entries show that a chosen file is handled like one given as an argument.
  run = m_box.Run({}, {"file " + archive, "button 2"});
  ASSERT_EQ(run.log.size(), 2u) << Describe(run);
  ExpectResultDialog(run.log[1], "notes.txt");
}

TEST_F(UbxRunTest, ExtractWritesWhereTheUserSaysAfterACancelledSaveToo) {
  std::string archive =
      m_box.MakeArchive("mail attachment.ubx", "s3cret", "Quarterly Report.txt", "figures");
  std::string target = m_box.Path("out/saved.txt");
  // The path has a blank and comes as two arguments: the whole command line is the path.
  UbxRunResult run =
      m_box.Run({m_box.Path("mail"), "attachment.ubx"},
                {"button 1001", "cancel", "key enter", "file " + target, "text s3cret"});
  // The five entries follow the answers: the dialog (Extract), the save prompt (cancelled), the
  // dialog again (Enter), the save prompt (target chosen) and the password prompt. The password is
  // therefore asked for only once a destination is known, and the cancelled save asks for none.
  ASSERT_EQ(run.exitStatus, 0) << Describe(run);
  ASSERT_EQ(run.log.size(), 5u) << Describe(run);
  ExpectResultDialog(run.log[0], "Quarterly Report.txt");
  EXPECT_EQ(Field(run.log[1], "kind"), "file");
  EXPECT_EQ(Field(run.log[1], "mode"), "save");
  EXPECT_EQ(Field(run.log[1], "initial"), "Quarterly Report.txt");
  ExpectResultDialog(run.log[2], "Quarterly Report.txt");  // still open after the cancel
  EXPECT_EQ(Field(run.log[2], "answer"), "key enter");     // Enter is Extract...
  EXPECT_EQ(Field(run.log[4], "kind"), "prompt");
  // The password prompt must be marked secret. The value is compared as text because the log holds
  // a bare true.
  EXPECT_EQ(Field(run.log[4], "secret"), "true");
  EXPECT_EQ(ReadTextFile(target), "figures");
  EXPECT_TRUE(m_box.PrivateFiles().empty());
}

// The hidden partial file in `folder` once it holds at least `bytes`, or "" after 30 seconds.
std::string WaitForPartialFile(const std::string& folder, off_t bytes) {
  // 30000 tries with a sleep of 1000 microseconds each make 30 seconds, plus the time the scans
  // take.
  for (int tries = 0; tries < 30000; ++tries) {
    if (DIR* dir = opendir(folder.c_str())) {
      std::string found;
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info {};
        // The length test must come before substr: for "." the subtraction size() - 5 would wrap
        // round and substr would throw. A stat that fails, as when the file has just been renamed
        // or removed, counts as not found.
        if (name[0] == '.' && name.size() > 5 && name.substr(name.size() - 5) == ".part" &&
            stat((folder + "/" + name).c_str(), &info) == 0 && info.st_size >= bytes)
          found = folder + "/" + name;
      }
      closedir(dir);
      if (!found.empty()) return found;
    }
    usleep(1000);
  }
  return "";
}

// A logout, a kill or Ctrl+C while Extract writes: the process ends by that signal, its partial
// file is gone, and the destination is the old file or absent.
TEST_F(UbxRunTest, ExtractEndedBySignalLeavesNoPartialFile) {
  // Half a gibibyte of zeros from a small archive: seconds of writing, ended after the first MiB.
  std::string archive = m_box.MakeZerosArchive("big.zip", "big.bin", 512ull << 20);
  std::string target = m_box.Path("out/big.bin");
  struct SignalCase {
    int signal;
    bool bOldFile;
  };
  // SIGINT is tried with no file at the destination, the other two with an old file there.
  // Together they cover both states the destination may be left in.
  for (SignalCase c : {SignalCase{SIGINT, false}, {SIGTERM, true}, {SIGHUP, true}}) {
    // Removes the old file of the previous case, which would otherwise bring up a replace question
    // that the script has no answer for.
    unlink(target.c_str());
    std::vector<std::string> answers = {"button 1001", "file " + target};
    if (c.bOldFile) {
      std::ofstream(target) << "old";
      answers.push_back("yes");  // replace it
    }
    pid_t ubx = m_box.Start({archive}, answers);
    // Waiting for 1 << 20 bytes, one MiB, makes sure the signal arrives while the file is being
    // written and not before it exists.
    std::string partial = WaitForPartialFile(m_box.Path("out"), 1 << 20);
    EXPECT_FALSE(partial.empty()) << c.signal;
    kill(ubx, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(ubx, &status, 0), ubx);
    // WIFSIGNALED holds only if the signal itself ended the process. A handler that cleaned up and
    // then called exit would fail here, so the signal has to take its default effect after the
    // cleanup.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.signal << " " << status;
    EXPECT_FALSE(FileExists(partial)) << c.signal;
    // The -A option lists hidden names too, so a partial file under any name would show up in the
    // output.
    CommandResult left = RunCommand("ls -A " + ShellQuote(m_box.Path("out")));
    EXPECT_EQ(left.output, c.bOldFile ? "big.bin\n" : "") << c.signal;
    if (c.bOldFile) {
      EXPECT_EQ(ReadTextFile(target), "old");
    }
  }
}

// A file system that cannot take the file (here: a margin above any free space) gets nothing.
TEST_F(UbxRunTest, WithoutFreeSpaceNothingIsUnpacked) {
  std::string archive = m_box.MakeArchive("a.zip", "", "notes.txt", "the notes");
  std::string target = m_box.Path("out/notes.txt");
  std::ofstream(target) << "old";
  m_box.Associate(".txt", m_box.Recorder() + " %1");
  // 1 << 62 is about 4.6 * 10^18 bytes, so the space check fails on any real disk without having
  // to fill one.
  m_box.SetEnv("TWCRYPN_FREE_SPACE_MARGIN=" + std::to_string(1ull << 62));
  UbxRunResult run = m_box.Run({archive}, {"button 1001", "file " + target, "yes", "ok"});
  // Dialog, save prompt, replace question and failure message. The user agreed to the replacement,
  // yet the old file must keep its content because the check comes before anything is written.
  ASSERT_EQ(run.log.size(), 4u) << Describe(run);
  ExpectMessage(run.log[3], "Operation Failed", "");
  EXPECT_EQ(ReadTextFile(target), "old");
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(m_box.Path("out"))).output, "notes.txt\n");
  run = m_box.Run({archive}, {"button 1002", "ok"});
  ASSERT_EQ(run.log.size(), 2u) << Describe(run);
  // Open reports the same shortage as a failed decryption, even though this archive has no
  // password.
  ExpectMessage(run.log[1], "Decryption Failed", kAppName);
  // Listing the whole temporary folder also catches an empty private folder, which PrivateFiles
  // would not report.
  EXPECT_EQ(RunCommand("ls -A " + ShellQuote(m_box.TempDir())).output, "");
  EXPECT_FALSE(FileExists(m_box.RecordPath()));
}

TEST_F(UbxRunTest, ExitEscapeAndCloseEndWithoutWritingOrLaunching) {
  std::string archive = m_box.MakeArchive("a.zip", "", "notes.txt", "hello");
  // The program is registered only so that an unwanted launch would leave a record; the check
  // after the loop relies on it.
  m_box.Associate(".txt", m_box.Recorder() + " %1");
  // The Exit button, the Escape key and closing the window must all end the dialog in the same
  // way, after a single prompt.
  for (const char* answer : {"button 2", "key escape", "close"}) {
    UbxRunResult run = m_box.Run({archive}, {answer});
    EXPECT_EQ(run.exitStatus, 0) << Describe(run);
    ASSERT_EQ(run.log.size(), 1u) << Describe(run);
    ExpectResultDialog(run.log[0], "notes.txt");
  }
  EXPECT_FALSE(FileExists(m_box.RecordPath()));
  EXPECT_TRUE(m_box.PrivateFiles().empty());
}

TEST_F(UbxRunTest, OpenLaunchesTheAssociatedProgramWaitsAndDeletesTheFile) {
  std::string archive = m_box.MakeArchive("a.ubx", "pw", "letter.txt", "Dear reader");
  m_box.Associate(".txt", m_box.Recorder() + " --view %1");
  UbxRunResult run = m_box.Run({archive}, {"button 1002", "text pw"});
  ASSERT_EQ(run.exitStatus, 0) << Describe(run);
  ASSERT_EQ(run.log.size(), 2u) << Describe(run);
  auto record = ReadRecord(m_box.RecordPath());
  ASSERT_FALSE(record.empty()) << Describe(run);
  // arg0 is the program itself, so the switch from the registered command comes first and the path
  // put in for %1 second.
  EXPECT_EQ(record["arg1"], "--view");
  std::string opened = record["arg2"];
  EXPECT_EQ(opened.rfind(m_box.TempDir() + "/twcrypn-", 0), 0u) << opened;
  // "/letter.txt" is 11 characters long. The unpacked file keeps its inner name, so the program
  // sees the right extension and title.
  EXPECT_EQ(opened.substr(opened.size() - 11), "/letter.txt");
  // The program starts in the private folder that holds the file, which is the opened path up to
  // its last slash.
  EXPECT_EQ(record["cwd"], opened.substr(0, opened.rfind('/')));
  EXPECT_EQ(record["readable"], "1");
  EXPECT_EQ(record["content"], "Dear reader");
  EXPECT_EQ(record["descriptors"], "3");  // only the standard three: nothing of the opener's leaks
  // The opener waited for the program: it has ended, and only then was its file deleted.
  pid_t pid = std::stoi(record["pid"]);
  // Signal 0 delivers nothing and only asks whether the process exists; a nonzero result means it
  // has gone.
  EXPECT_NE(kill(pid, 0), 0);
  EXPECT_FALSE(FileExists(opened));
  EXPECT_TRUE(m_box.PrivateFiles().empty());
}

TEST_F(UbxRunTest, WithoutAnAssociationTheDesktopsDefaultApplicationOpensAndIsWaitedFor) {
  // The sandbox's own desktop: the recorder is the default application for plain text.
  mkdir(m_box.Path("xdg-data/applications").c_str(), 0700);
  // Command sets XDG_DATA_HOME and XDG_CONFIG_HOME to these folders, so neither the lookup nor the
  // test touches the user's own desktop settings. Nothing is registered for .txt, which is what
  // makes the opener turn to the desktop.
  std::ofstream(m_box.Path("xdg-data/applications/ubx-test-recorder.desktop"))
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << m_box.Recorder()
      << " %f\nMimeType=text/plain;\n";
  std::ofstream(m_box.Path("xdg-config/mimeapps.list"))
      << "[Default Applications]\ntext/plain=ubx-test-recorder.desktop\n";
  std::string archive = m_box.MakeArchive("a.zip", "", "minutes.txt", "agenda");
  UbxRunResult run = m_box.Run({archive}, {"button 1002"});
  ASSERT_EQ(run.exitStatus, 0) << Describe(run);
  ASSERT_EQ(run.log.size(), 1u) << Describe(run);
  auto record = ReadRecord(m_box.RecordPath());
  ASSERT_FALSE(record.empty()) << Describe(run);
  std::string opened = record["arg1"];
  // "/minutes.txt" is 12 characters long. The path is arg1 here because %f is the only argument on
  // the Exec line.
  EXPECT_EQ(opened.substr(opened.size() - 12), "/minutes.txt");
  EXPECT_EQ(record["content"], "agenda");
  EXPECT_EQ(record["descriptors"], "3");
  EXPECT_NE(kill(std::stoi(record["pid"]), 0), 0);
  EXPECT_FALSE(FileExists(opened));
  EXPECT_TRUE(m_box.PrivateFiles().empty());
}

TEST_F(UbxRunTest, ExecutablesAskFirstAndNoDeletesTheFile) {
  // With these in place a missed question would start the recorder, and the record check after the
  // loop would notice it.
  m_box.Associate(".EXE", m_box.Recorder() + " %1");
  m_box.Associate(".sh", m_box.Recorder() + " %1");
  m_box.Associate(".desktop", m_box.Recorder() + " %1");
  // The mixed-case names show that letter case does not matter when an executable is recognised,
  // and the last two that scripts and desktop entries count as well.
  for (const char* name :
       {"setup.EXE", "Setup.eXe", "run.COM", "go.bat", "install.sh", "app.desktop"}) {
    std::string archive = m_box.MakeArchive(std::string(name) + ".zip", "", name, "#!/bin/sh\n");
    UbxRunResult run = m_box.Run({archive}, {"button 1002", "no"});
    EXPECT_EQ(run.exitStatus, 0) << Describe(run);
    ASSERT_EQ(run.log.size(), 2u) << name << Describe(run);
    // The question is the second prompt and these archives have no password, so the two answers
    // cover the whole run.
    ExpectMessage(run.log[1], "This file is an executable program. Do you wish to proceed?",
                  kAppName, "question", "yesno");
    EXPECT_TRUE(m_box.PrivateFiles().empty()) << name;
  }
  EXPECT_FALSE(FileExists(m_box.RecordPath()));

  // Yes opens it as any other file.
  std::string archive = m_box.MakeArchive("yes.zip", "", "tool.sh", "#!/bin/sh\n");
  // The registration for .sh from above is still in force, so agreeing starts the recorder.
  UbxRunResult run = m_box.Run({archive}, {"button 1002", "yes"});
  EXPECT_EQ(run.exitStatus, 0) << Describe(run);
  EXPECT_TRUE(FileExists(m_box.RecordPath())) << Describe(run);
  EXPECT_TRUE(m_box.PrivateFiles().empty());
}

// Whenever Open starts no program, nothing can be opening the unpacked file: it is deleted at once,
// and the module's private folder with it.
TEST_F(UbxRunTest, WhenNoProgramStartsTheUnpackedFileIsGoneAtOnce) {
  // One way in which Open ends without a running program. The version picks how the opener
  // launches: "3.51" uses only the registered program's path, while "4.0" uses the whole command.
  struct NoLaunchCase {
    const char* what;
    const char* version;
    std::string command;  // registered for .txt and .sh; empty: nothing registered
    std::string inner;
    std::vector<std::string> answers;
  };
  const NoLaunchCase cases[] = {
      {"a program that cannot start",
       "4.0",
       m_box.Path("no-such-viewer") + " %1",
       "notes.txt",
       {"button 1002", "ok"}},
      {"nothing registered on the older way", "3.51", "", "notes.txt", {"button 1002", "ok"}},
      {"a registered program cut at its blank",
       "3.51",
       m_box.Path("my viewer") + " %1",
       "notes.txt",
       {"button 1002", "ok"}},
      {"an executable declined", "4.0", m_box.Recorder() + " %1", "tool.sh", {"button 1002", "no"}},
  };
  for (const NoLaunchCase& c : cases) {
    // Clears the registry file and the temporary folder so that no case profits from the one
    // before. The asterisk stands outside the quotes because the shell has to expand it, and the
    // folder itself must stay for the next run.
    RunCommand("rm -rf " + ShellQuote(m_box.Path("registry")) + " " + ShellQuote(m_box.TempDir()) +
               "/*");
    for (const char* extension : {".txt", ".sh"})
      if (!c.command.empty()) m_box.Associate(extension, c.command);
    // Each round appends another assignment, and the last one counts.
    m_box.SetEnv(std::string("TARNWICK_WINDOWS_VERSION=") + c.version);
    std::string archive = m_box.MakeArchive("a.zip", "", c.inner, "secret text");
    UbxRunResult run = m_box.Run({archive}, c.answers);
    EXPECT_EQ(run.exitStatus, 0) << c.what << Describe(run);
    // Each answer belongs to one prompt, so equal sizes mean that no prompt was missing and none
    // was unexpected.
    ASSERT_EQ(run.log.size(), c.answers.size()) << c.what << Describe(run);
    EXPECT_EQ(Field(run.log.back(), "answer"), c.answers.back()) << c.what;
    // An empty listing proves that the private folder has gone, not just the file in it.
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(m_box.TempDir())).output, "") << c.what;
  }
  EXPECT_FALSE(FileExists(m_box.RecordPath()));
}

TEST_F(UbxRunTest, FailuresShowTheirMessages) {
  std::string encrypted = m_box.MakeArchive("e.ubx", "right", "letter.txt", "text");
  std::string notArchive = m_box.Path("plain.ubx");
  std::ofstream(notArchive) << "this is not a zip archive";
  // The program does not exist, so an Open with the right password gets past decryption and fails
  // at the launch. This tells the two failure texts apart.
  m_box.Associate(".txt", m_box.Path("no-such-viewer") + " %1");
  // The text "(module)" is a marker and is never compared: that message is worded by the module,
  // so only its presence, kind, caption and icon are checked.
  struct FailCase {
    const char* what;
    std::string path;
    std::vector<std::string> answers;
    std::string text;
    std::string caption;
  };
  // A wrong password and a cancelled password prompt give the same message. Extract differs from
  // Open in its empty caption.
  const FailCase cases[] = {
      {"not an archive", notArchive, {"ok"}, "(module)", kAppName},
      {"wrong password on Open",
       encrypted,
       {"button 1002", "text wrong", "ok"},
       "Decryption Failed",
       kAppName},
      {"cancelled password on Open",
       encrypted,
       {"button 1002", "cancel", "ok"},
       "Decryption Failed",
       kAppName},
      {"program that cannot start",
       encrypted,
       {"button 1002", "text right", "ok"},
       "Operation Failed",
       kAppName},
      {"Extract into a missing folder",
       encrypted,
       {"button 1001", "file " + m_box.Path("missing/x.txt"), "text right", "ok"},
       "Operation Failed",
       ""},
  };
  for (const FailCase& c : cases) {
    UbxRunResult run = m_box.Run({c.path}, c.answers);
    EXPECT_EQ(run.exitStatus, 0) << c.what << Describe(run);
    ASSERT_EQ(run.log.size(), c.answers.size()) << c.what << Describe(run);
    // The failure message must be the last prompt, with nothing shown after it.
    const UiLogEntry& message = run.log.back();
    if (c.text == "(module)") {
      EXPECT_FALSE(Field(message, "text").empty()) << c.what;
      EXPECT_EQ(Field(message, "kind"), "message") << c.what;
      EXPECT_EQ(Field(message, "caption"), c.caption) << c.what;
      EXPECT_EQ(Field(message, "icon"), "exclamation") << c.what;
    } else {
      ExpectMessage(message, c.text, c.caption);
    }
  }
  // A failed Extract must not create the folder that the chosen path named.
  EXPECT_FALSE(FileExists(m_box.Path("missing")));
}

TEST_F(UbxRunTest, OlderWindowsRunsTheRegisteredProgramWithThePathOnly) {
  std::string archive = m_box.MakeArchive("a.zip", "", "letter.txt", "text");
  m_box.SetEnv("TARNWICK_WINDOWS_VERSION=3.51");
  // Only the program path of the command counts; its switch and %1 are not used.
  m_box.Associate(".txt", m_box.Recorder() + " /switch %1");
  UbxRunResult run = m_box.Run({archive}, {"button 1002"});
  ASSERT_EQ(run.exitStatus, 0) << Describe(run);
  auto record = ReadRecord(m_box.RecordPath());
  EXPECT_EQ(record["arg0"], m_box.Recorder());
  // Had the switch been passed on, the path would have moved to arg2. Its absence shows that the
  // program got the path alone.
  EXPECT_EQ(record.count("arg2"), 0u);
  EXPECT_EQ(record["arg1"].substr(record["arg1"].size() - 11), "/letter.txt");
  EXPECT_EQ(record["content"], "text");
  EXPECT_FALSE(FileExists(record["arg1"]));

  // No registered program: the file is not started as one.
  RunCommand("rm -f " + ShellQuote(m_box.Path("registry")));
  // The registry file was just deleted, so Open has no program to run and must report that instead
  // of running the unpacked file.
  run = m_box.Run({archive}, {"button 1002", "ok"});
  ASSERT_EQ(run.log.size(), 2u) << Describe(run);
  ExpectMessage(run.log[1], "Operation Failed", kAppName);

  // A program path with a blank is cut there, and the cut name starts nothing.
  m_box.Associate(".txt", m_box.Path("my viewer") + " %1");
  unlink(m_box.RecordPath().c_str());
  // The registered path ends in "my viewer", so the opener tries a program called "my", which does
  // not exist in the sandbox.
  run = m_box.Run({archive}, {"button 1002", "ok"});
  ASSERT_EQ(run.log.size(), 2u) << Describe(run);
  ExpectMessage(run.log[1], "Operation Failed", kAppName);
}

// A registry written by hand, as docs/registry.md shows it: no block for the type key itself.
TEST_F(UbxRunTest, HandWrittenRegistryOpensOnEveryVersionAndGivesTheIcon) {
  // Each block gives a key in brackets and its default value after "@=". The program and icon sit
  // below txtfile, which has no block of its own, so the lookup must not require one.
  const std::string registry =
      "[HKEY_CLASSES_ROOT\\.txt]\n@=\"txtfile\"\n\n"
      "[HKEY_CLASSES_ROOT\\txtfile\\DefaultIcon]\n@=\"package-x-generic\"\n\n"
      "[HKEY_CLASSES_ROOT\\txtfile\\shell\\open\\command]\n@=\"" +
      m_box.Recorder() + " %1\"\n";
  std::ofstream(m_box.Path("registry")) << registry;
  std::string archive = m_box.MakeArchive("a.zip", "", "notes.txt", "the notes");
  for (const char* version : {"3.51", "4.0"}) {
    // Otherwise the second version could pass on the record left by the first.
    unlink(m_box.RecordPath().c_str());
    m_box.SetEnv(std::string("TARNWICK_WINDOWS_VERSION=") + version);
    UbxRunResult run = m_box.Run({archive}, {"button 1002"});
    ASSERT_EQ(run.exitStatus, 0) << version << Describe(run);
    ASSERT_EQ(run.log.size(), 1u) << version << Describe(run);
    // The icon named in DefaultIcon must reach the dialog under both versions.
    EXPECT_EQ(Field(run.log[0], "icon"), "package-x-generic") << version;
    auto record = ReadRecord(m_box.RecordPath());
    EXPECT_EQ(record["arg0"], m_box.Recorder()) << version << Describe(run);
    EXPECT_EQ(record["content"], "the notes") << version;
    EXPECT_FALSE(FileExists(record["arg1"])) << version;
  }
  // Compares the whole text, so even a rewrite that only changed the layout would fail.
  EXPECT_EQ(ReadTextFile(m_box.Path("registry")), registry);  // read, never rewritten
}

TEST_F(UbxRunTest, IconsComeFromTheFileType) {
  struct IconCase {
    const char* inner;
    const char* icon;  // "generic": none or the theme's generic one
  };
  const IconCase cases[] = {
      {"Report.pdf", "x-office-document"},
      {"README", "generic"},
      {"blob.tarnwick-unknown", "generic"},
  };
  for (const IconCase& c : cases) {
    std::string archive = m_box.MakeArchive("icons.zip", "", c.inner, "x");
    UbxRunResult run = m_box.Run({archive}, {"button 2"});
    ASSERT_EQ(run.log.size(), 1u) << c.inner << Describe(run);
    ExpectResultDialog(run.log[0], c.inner);
    std::string icon = Field(run.log[0], "icon");
    if (std::string(c.icon) == "generic")
      EXPECT_TRUE(icon == "null" || icon == "application-x-generic") << c.inner << " " << icon;
    else
      EXPECT_EQ(icon, c.icon) << c.inner;
  }
  // A type of our registry with a DefaultIcon uses it; no temporary file is left behind.
  m_box.Associate(".pdf", "/usr/bin/true %1", "package-x-generic");
  std::string archive = m_box.MakeArchive("icons.zip", "", "Report.pdf", "x");
  UbxRunResult run = m_box.Run({archive}, {"button 2"});
  ASSERT_EQ(run.log.size(), 1u) << Describe(run);
  EXPECT_EQ(Field(run.log[0], "icon"), "package-x-generic");
  // The names of the icon lookup's temporary files start with "ubx". The final "|| true" is there
  // because grep reports failure when it finds no line, which is the wanted outcome.
  CommandResult left = RunCommand("ls " + ShellQuote(m_box.TempDir()) + " | grep '^ubx' || true");
  EXPECT_EQ(left.output, "");
}

// A machine without any icon theme: no icon, and nothing from GTK on standard error.
TEST_F(UbxRunTest, WithoutAnIconThemeTheDialogHasNoIconAndNothingIsPrinted) {
  mkdir(m_box.Path("no-themes").c_str(), 0700);
  // XDG_DATA_HOME already points into the sandbox, so with this both places searched for icon
  // themes hold none.
  m_box.SetEnv("XDG_DATA_DIRS=" + m_box.Path("no-themes"));
  m_box.Associate(".txt", m_box.Recorder() + " %1");  // the program's icon is looked up too
  for (const char* inner : {"notes.txt", "Report.pdf", "README"}) {
    std::string archive = m_box.MakeArchive("icons.zip", "", inner, "x");
    UbxRunResult run = m_box.Run({archive}, {"button 2"});
    EXPECT_EQ(run.exitStatus, 0) << inner << Describe(run);
    // Standard error must be completely empty, so a single warning from the toolkit fails the
    // test.
    EXPECT_EQ(run.errors, "") << inner;
    ASSERT_EQ(run.log.size(), 1u) << inner << Describe(run);
    EXPECT_EQ(Field(run.log[0], "icon"), "null") << inner;
  }
}

// The test module answers what it is told, and records what it is given back.
class UbxTestModuleRunTest : public UbxRunTest {
 protected:
  void SetUp() override {
    // Lists the test module in the sandbox's module configuration. Menu Text2 carries the same
    // text that the module returns for operation 2, the one operation it offers.
    std::ofstream(m_box.Path("config/TWMMPM.CFG"))
        << "[Message Processor Modules]\nUBXTEST.DLL=WIN32\n\n"
        << "[Message Processor Module - UBXTEST.DLL]\nMenu Text0=\nMenu Text1=\nMenu Text2=Test "
           "Unpack\n";
    // The module appends a line for each result it is asked to free, so the file shows which
    // results were given back and in which order.
    m_box.SetEnv("UBX_TEST_MODULE_FREES=" + m_box.Path("frees.txt"));
  }
  std::string Frees() const { return ReadTextFile(m_box.Path("frees.txt")); }
};

TEST_F(UbxTestModuleRunTest, CancelAndModuleErrorsShowTheirTextsAndFreeEverything) {
  struct ResultCase {
    const char* result;
    std::string text;
    std::string frees;  // in order
  };
  // Result 2 is a cancel and has a fixed text, so no error text is fetched or freed. The other two
  // fetch the module's text, which is freed before the extra result and the name. A result freed
  // twice or forgotten would change the list.
  const ResultCase cases[] = {
      {"2", "Operation Canceled", "extra\ninner.txt\n"},
      {"105", "Test module error 105", "Test module error 105\nextra\ninner.txt\n"},
      {"0", "Test module error 0", "Test module error 0\nextra\ninner.txt\n"},
  };
  for (const ResultCase& c : cases) {
    // The module only ever appends to this file, so the frees of the previous case have to go
    // first.
    unlink(m_box.Path("frees.txt").c_str());
    m_box.SetEnv(std::string("UBX_TEST_MODULE_RESULT=") + c.result);
    // No such file is made: the test module ignores the path it is given and answers from its
    // environment. The single prompt shows that no result dialog follows an error.
    UbxRunResult run = m_box.Run({m_box.Path("any.ubx")}, {"ok"});
    EXPECT_EQ(run.exitStatus, 0) << c.result << Describe(run);
    ASSERT_EQ(run.log.size(), 1u) << c.result << Describe(run);
    ExpectMessage(run.log[0], c.text, kAppName);
    EXPECT_EQ(Frees(), c.frees) << c.result;
  }
}

TEST_F(UbxTestModuleRunTest, NamesAreFreedAfterTheDialogAndOddNamesStaySafe) {
  struct NameCase {
    const char* name;
    std::string shown;
  };
  // The extension makes the name of a temporary file: it never leads out of the temporary folder,
  // and the icon lookup still happens.
  const NameCase cases[] = {
      {"notes", "notes"},
      {"evil.x/../../escape", "evil.x/../../escape"},
      {"Report.DOC", "Report.DOC"},
  };
  for (const NameCase& c : cases) {
    unlink(m_box.Path("frees.txt").c_str());
    m_box.SetEnv(std::string("UBX_TEST_MODULE_NAME=") + c.name);
    UbxRunResult run = m_box.Run({m_box.Path("any.ubx")}, {"button 2"});
    EXPECT_EQ(run.exitStatus, 0) << c.name << Describe(run);
    ASSERT_EQ(run.log.size(), 1u) << c.name << Describe(run);
    ExpectResultDialog(run.log[0], c.shown);
    // Exactly one free for each of the two results, the extra one first and the name last.
    EXPECT_EQ(Frees(), "extra\n" + c.shown + "\n") << c.name;
  }
  // From a name such as tmp/ubx1234.x/../../escape the first ".." leads back to tmp and the second
  // to the sandbox folder, so a stray file would land here. The next check looks one level higher.
  EXPECT_FALSE(FileExists(m_box.Path("escape")));
  EXPECT_FALSE(FileExists("/tmp/escape"));
  CommandResult left = RunCommand("ls -A " + ShellQuote(m_box.TempDir()));
  EXPECT_EQ(left.output, "");
}

}  // namespace
