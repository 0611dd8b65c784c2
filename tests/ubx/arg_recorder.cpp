// The program a test registers as a file type's opener: it writes its process id, working folder
// and arguments to the file named by UBX_TEST_RECORD (atomically, by rename), checks that the file
// it was given can be read, and stays alive for UBX_TEST_SLEEP_MS milliseconds so that a waiting
// opener is seen to wait.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* record = getenv("UBX_TEST_RECORD");
  if (!record) return 2;
  std::string temp = std::string(record) + ".part";
  {
    std::ofstream out(temp);
    char cwd[4096] = {};
    out << "pid " << getpid() << "\n";
    out << "cwd " << (getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
    for (int i = 0; i < argc; ++i) out << "arg" << i << " " << argv[i] << "\n";
    if (argc > 1) {
      std::ifstream in(argv[argc - 1], std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      out << "readable " << (in ? 1 : 0) << "\n";
      out << "content " << content << "\n";
    }
  }
  rename(temp.c_str(), record);
  const char* sleepMs = getenv("UBX_TEST_SLEEP_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs ? atoi(sleepMs) : 300));
  return 0;
}
