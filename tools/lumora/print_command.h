// `lumora print FILE [--pages A-B] (-o OUT.pdf | --printer NAME)`: prints pages of a file through
// the graphics document onto a printer context, one sheet a page, into a PDF or to a printer. The
// printing is the lumora-print program's, which the command runs in its place, so that only it
// loads the printing library.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_printCommand;
