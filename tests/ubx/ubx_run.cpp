/*
 * Runs ubx as a child process in a throwaway folder and turns its output into values a test can
 * compare. A test first puts archives and registry entries into the folder. Run and Start then
 * build one shell command through Command, which writes the answer script and points ubx at the
 * folder through environment variables. Run waits and parses the prompt log, while Start returns
 * at once with a process the caller must wait for. Registry helpers also set TARNWICK_REGISTRY in
 * the test process itself, because they call the registry functions directly.
 */
#include "tests/ubx/ubx_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"
#include "tests/support/test_files.h"

namespace {

// Reads one flat JSON object, as the scripted backend writes its log lines.
UiLogEntry ParseLogLine(const std::string& line) {
  // Both lambdas advance the same index, so each must leave it just past what it read.
  UiLogEntry entry;
  size_t i = 0;
  auto skip = [&] {
    while (i < line.size() &&
           (line[i] == ' ' || line[i] == ',' || line[i] == '{' || line[i] == '}' || line[i] == ':'))
      ++i;
  };
  auto readString = [&] {
    std::string out;
    ++i;  // the opening quote
    while (i < line.size() && line[i] != '"') {
      char ch = line[i++];
      if (ch != '\\' || i >= line.size()) {
        out += ch;
        continue;
      }
      char escape = line[i++];
      if (escape == 'n') {
        out += '\n';
      } else if (escape == 't') {
        out += '\t';
      } else if (escape == 'r') {
        out += '\r';
      } else if (escape == 'u' && i + 4 <= line.size()) {
        out += static_cast<char>(std::stoi(line.substr(i, 4), nullptr, 16));
        i += 4;
      } else {
        out += escape;
      }
    }
    ++i;  // the closing quote
    return out;
  };
  while (true) {
    skip();
    // A key has to start with a quote, so the end of the line or anything unexpected ends the
    // parse with the fields read so far.
    if (i >= line.size() || line[i] != '"') break;
    std::string key = readString();
    skip();
    if (i < line.size() && line[i] == '"') {
      entry[key] = readString();
    } else if (i < line.size() && line[i] == '[') {
      size_t end = line.find(']', i);  // nested values are kept as written
      entry[key] = line.substr(i, end == std::string::npos ? std::string::npos : end - i + 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      // A bare value ends at a comma or brace: 101 in "template":101, becomes the text "101". With
      // neither found, end is npos, substr takes the rest and the next check ends the loop.
      size_t end = line.find_first_of(",}", i);
      entry[key] = line.substr(i, end - i);
      i = end;
    }
  }
  return entry;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// A missing file reads as "", the same as an empty one; FileExists tells them apart.
std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Splits at the first blank only, so a value may contain blanks. A repeated key keeps its last
// value, and a missing file gives an empty map.
std::map<std::string, std::string> ReadRecord(const std::string& path) {
  std::map<std::string, std::string> record;
  std::istringstream lines(ReadTextFile(path));
  std::string line;
  while (std::getline(lines, line)) {
    size_t blank = line.find(' ');
    record[line.substr(0, blank)] = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  return record;
}

CUbxSandbox::CUbxSandbox() {
  char pattern[] = "/tmp/ubx-run-XXXXXX";
  if (mkdtemp(pattern)) m_dir = pattern;
  for (const char* sub : {"tmp", "config", "xdg-data", "xdg-config", "out"})
    mkdir(Path(sub).c_str(), 0700);
}

CUbxSandbox::~CUbxSandbox() {
  // An empty m_dir means mkdtemp failed and there is nothing to remove. The chmod comes first
  // because rm cannot empty a folder that lacks write permission.
  if (!m_dir.empty())
    RunCommand("chmod -R u+rwx " + ShellQuote(m_dir) + "; rm -rf " + ShellQuote(m_dir));
}

// Using a name again replaces that archive, since the tool opens it with ZIP_TRUNCATE.
std::string CUbxSandbox::MakeArchive(const std::string& name, const std::string& password,
                                     const std::string& innerName,
                                     const std::string& content) const {
  std::string path = Path(name);
  RunCommand(ShellQuote(BinaryPath("bin/make_test_archive")) + " " + ShellQuote(path) + " " +
             ShellQuote(password) + " " + ShellQuote(innerName) + " " + ShellQuote(content));
  return path;
}

void CUbxSandbox::Associate(const std::string& extension, const std::string& command,
                            const std::string& defaultIcon) const {
  // Written through the platform's own registry, as a user's registration would be.
  setenv("TARNWICK_REGISTRY", Path("registry").c_str(), 1);
  // Every extension shares this one type, so a later call changes the command for the extensions
  // registered before it too.
  const std::string type = "ubxtestfile";
  RegSetValue(HKEY_CLASSES_ROOT, extension.c_str(), REG_SZ, type.c_str(), type.size());
  RegSetValue(HKEY_CLASSES_ROOT, (type + "\\shell\\open\\command").c_str(), REG_SZ, command.c_str(),
              command.size());
  if (!defaultIcon.empty())
    RegSetValue(HKEY_CLASSES_ROOT, (type + "\\DefaultIcon").c_str(), REG_SZ, defaultIcon.c_str(),
                defaultIcon.size());
}

CString CUbxSandbox::QueryRegistry(const std::string& subKey) const {
  // Set again on each call because another sandbox in this process may have changed it.
  setenv("TARNWICK_REGISTRY", Path("registry").c_str(), 1);
  char value[1024] = {};
  LONG length = sizeof value;
  if (RegQueryValue(HKEY_CLASSES_ROOT, subKey.c_str(), value, &length) != ERROR_SUCCESS)
    return CString("(none)");
  return CString(value);
}

std::string CUbxSandbox::Recorder() const { return BinaryPath("bin/ubx_test_recorder"); }

std::string CUbxSandbox::MakeZerosArchive(const std::string& name, const std::string& innerName,
                                          unsigned long long size) const {
  std::string path = Path(name);
  RunCommand(ShellQuote(BinaryPath("bin/make_test_archive")) + " --zeros " + ShellQuote(path) +
             " '' " + ShellQuote(innerName) + " " + std::to_string(size));
  return path;
}

std::string CUbxSandbox::Command(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& answers, bool bTimeout) {
  std::string script;
  for (const std::string& answer : answers) script += answer + "\n";
  WriteText(Path("script"), script);
  // Without this, Run could read the prompts of the previous run. The record file is not removed
  // here, so tests that run twice delete it themselves.
  unlink(Path("log").c_str());
  std::string command = "cd " + ShellQuote(m_dir) + " && exec env -u DISPLAY -u WAYLAND_DISPLAY";
  const std::string env[] = {
      "TARNWICK_REGISTRY=" + Path("registry"),
      "TARNWICK_CONFIG_DIR=" + Path("config"),
      "TARNWICK_UI_SCRIPT=" + Path("script"),
      "TARNWICK_UI_LOG=" + Path("log"),
      "TMPDIR=" + TempDir(),
      "XDG_DATA_HOME=" + Path("xdg-data"),
      "XDG_CONFIG_HOME=" + Path("xdg-config"),
      "UBX_TEST_RECORD=" + RecordPath(),
      "UBX_TEST_SLEEP_MS=300",
  };
  for (const std::string& assignment : env) command += " " + ShellQuote(assignment);
  // These follow the fixed assignments because env lets the last one win. SetEnv can thus override
  // a default or its own earlier value.
  for (const std::string& assignment : m_extraEnv) command += " " + ShellQuote(assignment);
  // Under timeout the command's process would be timeout, not ubx, so Start leaves it out.
  command += (bTimeout ? " timeout 60 " : " ") + ShellQuote(BinaryPath("bin/ubx"));
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  return command + " </dev/null";
}

UbxRunResult CUbxSandbox::Run(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& answers) {
  CommandResult run = RunCommand(Command(arguments, answers, true));
  UbxRunResult result;
  result.exitStatus = run.exitStatus;
  result.errors = run.errors;
  std::istringstream lines(ReadTextFile(Path("log")));
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) result.log.push_back(ParseLogLine(line));
  return result;
}

pid_t CUbxSandbox::Start(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& answers) {
  std::string command = Command(arguments, answers, false);
  pid_t child = fork();
  if (child == 0) {
    // The shell execs env, which execs ubx, so the returned process id stays valid for signals and
    // waitpid.
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// Lists entries inside the "twcrypn-" folders, hidden ones included. An empty private folder adds
// nothing, so tests that need the folder gone too list TempDir itself.
std::vector<std::string> CUbxSandbox::PrivateFiles() const {
  std::vector<std::string> files;
  DIR* temp = opendir(TempDir().c_str());
  if (!temp) return files;
  while (dirent* folder = readdir(temp)) {
    std::string name = folder->d_name;
    if (name.rfind("twcrypn-", 0) != 0) continue;
    DIR* inner = opendir((TempDir() + "/" + name).c_str());
    if (!inner) continue;
    while (dirent* file = readdir(inner)) {
      std::string fileName = file->d_name;
      if (fileName != "." && fileName != "..")
        files.push_back(TempDir() + "/" + name + "/" + fileName);
    }
    closedir(inner);
  }
  closedir(temp);
  return files;
}
