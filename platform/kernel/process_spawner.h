// Starting a program with fork and exec. A pipe that closes on exec tells the parent whether exec
// happened, so that a program that cannot start fails at once with the reason, not later as an
// exit status.
#pragma once

#include <sys/types.h>

struct SpawnRequest {
  const char* program;              // a path; with searchPath a name without '/' is looked up
  char* const* argv;                // ended by null
  char* const* envp = nullptr;      // null: ours
  const char* directory = nullptr;  // null or "": ours
  bool searchPath = false;          // exec as execvp does: PATH search, a script without #! by sh
  bool newProcessGroup = false;
  bool closeDescriptors = false;  // the child keeps only the standard three
};

// Answers the child's pid, or -1 with *pError the errno of what failed: the pipe, fork, or the
// child's chdir or exec (a child that could not exec is reaped here).
pid_t SpawnProcess(const SpawnRequest& request, int* pError);
