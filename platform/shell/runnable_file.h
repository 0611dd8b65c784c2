// Whether opening a file would run it rather than show it: Windows programs and batch files by
// their extension in any letter case, and what a Linux desktop runs: launchers, scripts, ELF
// programs and anything with an execute bit.
#pragma once

#include "platform/types.h"

BOOL IsRunnableFile(LPCSTR path);
