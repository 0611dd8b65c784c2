/*
 * Resolves paths against the source and build trees, loads files as bytes and runs shell commands
 * for the tests. RunCommand drains standard output through a pipe while standard error goes to a
 * temporary file, so a command that writes much to both cannot block on the one not being read.
 */
#include "tests/support/test_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::string SourcePath(const std::string& relative) {
  return std::string(TARNWICK_SOURCE_DIR) + "/" + relative;
}

std::string BinaryPath(const std::string& relative) {
  return std::string(TARNWICK_BINARY_DIR) + "/" + relative;
}

std::vector<BYTE> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<BYTE> BytesOf(const std::string& text) {
  return std::vector<BYTE>(text.begin(), text.end());
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A quote inside single quotes has to close them, add an escaped quote and open them again: it's
  // becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

CommandResult RunCommand(const std::string& command) {
  char errorsPath[] = "/tmp/tarnwick-test-stderr-XXXXXX";
  int errorsFd = mkstemp(errorsPath);
  CommandResult result;
  if (errorsFd < 0) return result;
  close(errorsFd);
  // The parentheses make the redirection cover a whole list such as "cd /tmp && tool", not just
  // its last command.
  std::string full = "(" + command + ") 2>" + ShellQuote(errorsPath);
  if (FILE* pipe = popen(full.c_str(), "r")) {
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, got);
    int status = pclose(pipe);
    // A command killed by signal 11 answers 139, as a shell would report it.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::ifstream errors(errorsPath, std::ios::binary);
  result.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
  unlink(errorsPath);
  return result;
}

bool HaveProgram(const std::string& program) {
  return RunCommand("command -v " + ShellQuote(program) + " >/dev/null").exitStatus == 0;
}
