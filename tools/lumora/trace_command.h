// `lumora trace [--block N] [--type T] FILE`: drives the format decoder directly and prints every
// report it makes.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_traceCommand;
