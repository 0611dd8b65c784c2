// `lumora convert IN OUT [options] [operations...]`: loads IN through the graphics document,
// applies the operations in the order given and saves OUT in the format its extension (or
// --format) names; a multi-page input keeps its pages when the format holds them.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_convertCommand;
