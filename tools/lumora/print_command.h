// `lumora print FILE [--pages A-B] (-o OUT.pdf | --printer NAME)`: prints pages of a file through
// the graphics document onto a printer context, one sheet a page, into a PDF or to a printer.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_printCommand;
