// `lumora decode [options] FILE`: decodes through the image stream into an offscreen window of the
// chosen screen and writes the window's picture.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_decodeCommand;
