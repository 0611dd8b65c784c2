// The program a test registers as a file type's opener: it writes its process id, the number of
// descriptors it inherited, its working folder and arguments to the file named by UBX_TEST_RECORD
// (atomically, by rename), checks that the file it was given can be read, and stays alive for
// UBX_TEST_SLEEP_MS milliseconds so that a waiting opener is seen to wait.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

// Descriptors it was started with, besides the one that lists them.
int OpenDescriptors() {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  int count = 0;
  while (dirent* entry = readdir(fds))
    if (entry->d_name[0] != '.') ++count;
  closedir(fds);
  return count - 1;
}

int main(int argc, char** argv) {
  int descriptors = OpenDescriptors();
  const char* record = getenv("UBX_TEST_RECORD");
  if (!record) return 2;
  std::string temp = std::string(record) + ".part";
  {
    std::ofstream out(temp);
    char cwd[4096] = {};
    out << "pid " << getpid() << "\n";
    out << "descriptors " << descriptors << "\n";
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
