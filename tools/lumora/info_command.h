// `lumora info FILE... [--json]`: one line (or one JSON object) a file, as the graphics document
// describes and loads it.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_infoCommand;
