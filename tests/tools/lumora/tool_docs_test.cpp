// What comes with the lumora program besides itself: the manual page agrees with the program's own
// help, the manual pages are made at build time, and the bash completion offers what the help
// lists.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_folder.h"

namespace {

std::string Lumora() { return BinaryPath("bin/lumora"); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first word of every two-space-indented line that starts with "-" or a letter.
std::vector<std::string> ListedWords(const std::string& help, bool options) {
  std::vector<std::string> words;
  for (std::string line : Lines(help)) {
    if (line.rfind("  -h, ", 0) == 0) line = "  " + line.substr(6);
    if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
    if ((line[2] == '-') != options) continue;
    words.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return words;
}

std::vector<std::string> Commands() {
  return ListedWords(RunCommand(Lumora() + " help").output, false);
}

// Every command `lumora help` lists and every option of each command's help is in the page.
TEST(ToolDocs, TheManualPageNamesEveryCommandAndOption) {
  std::vector<BYTE> bytes = ReadBytes(SourcePath("docs/man/lumora.1.scd"));
  std::string page(bytes.begin(), bytes.end());
  ASSERT_FALSE(page.empty());
  std::vector<std::string> commands = Commands();
  ASSERT_GE(commands.size(), 3u);
  for (const std::string& command : commands) {
    EXPECT_NE(page.find("*" + command + "*"), std::string::npos) << command;
    std::string help = RunCommand(Lumora() + " " + command + " --help").output;
    std::vector<std::string> options = ListedWords(help, true);
    EXPECT_FALSE(options.empty()) << command;
    for (const std::string& option : options) {
      EXPECT_NE(page.find("*" + option + "*"), std::string::npos) << command << " " << option;
    }
  }
}

TEST(ToolDocs, ManualPagesAreMadeAtBuildTime) {
  if (!HaveProgram("scdoc")) GTEST_SKIP() << "needs scdoc";
  for (const char* name : {"lumora", "ubx"}) {
    std::vector<BYTE> bytes = ReadBytes(BinaryPath(std::string("man/man1/") + name + ".1"));
    std::string page(bytes.begin(), bytes.end());
    EXPECT_NE(page.find(std::string(".TH \"") + name + "\" \"1\""), std::string::npos) << name;
  }
}

struct CompletionCase {
  std::vector<std::string> words;  // after the program; the last is the word being completed
  std::string replies;             // COMPREPLY, one a line
};

TEST(ToolDocs, BashCompletionOffersWhatTheHelpLists) {
  if (!HaveProgram("bash")) GTEST_SKIP() << "needs bash";
  CTestFolder folder;
  WriteText(folder.File("photo.jpg"), "");
  const CompletionCase cases[] = {
      {{""}, "decode\ntrace\nview\ninfo\nconvert\nprint\nhelp\n--help\n--version\n"},
      {{"de"}, "decode\n"},
      {{"help", "t"}, "trace\n"},
      {{"decode", "--di"}, "--display\n"},
      {{"decode", "--display", ""}, "32\n24\n565\n555\n8\n4\n4planar\n"},
      {{"decode", "--no"}, "--no-paint\n"},
      {{"decode", "--type", "image/t"}, "image/tiff\n"},
      {{"decode", "--block", ""}, ""},
      {{"view", "--r"}, "--rate\n"},
      {{"trace", "--"}, "--block\n--type\n--help\n"},
      {{"decode", "-o", "ph"}, "photo.jpg\n"},
      {{"decode", "--display", "8", "ph"}, "photo.jpg\n"},
      {{"convert", "--ro"}, "--rotate\n"},
      {{"print", "-o", "ph"}, "photo.jpg\n"},
      {{"convert", "--merge", "ph"}, "photo.jpg\n"},
  };
  for (const CompletionCase& c : cases) {
    std::string words = ShellQuote(Lumora());
    for (const std::string& word : c.words) words += " " + ShellQuote(word);
    SCOPED_TRACE(words);
    std::string script = "source " + ShellQuote(SourcePath("tools/lumora/lumora-completion.bash")) +
                         "; COMP_WORDS=(" + words +
                         "); COMP_CWORD=" + std::to_string(c.words.size()) +
                         "; _lumora; for reply in \"${COMPREPLY[@]}\"; do echo \"$reply\"; done";
    CommandResult result =
        RunCommand("cd " + ShellQuote(folder.Path()) + " && bash -c " + ShellQuote(script));
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.output, c.replies);
  }
}

}  // namespace
