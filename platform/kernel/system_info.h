// The Windows version the program sees, and the program's command line.
#pragma once

#include "platform/types.h"

// Low byte the major version, next byte the minor, high word the build. Answers 4.0 unless a test
// set another with SetVersion or the environment variable TARNWICK_WINDOWS_VERSION ("3.51").
DWORD GetVersion();
// 0 restores the default.
void SetVersion(DWORD version);

// Records the program's arguments; the framework's entry point calls this before InitInstance.
void SetCommandLine(int argc, const char* const* argv);
// The program's arguments after its name, joined by single blanks, no quotes added or removed.
LPCSTR GetCommandLineArguments();
// The program's name and then its arguments, joined the same way.
LPCSTR GetCommandLine();
