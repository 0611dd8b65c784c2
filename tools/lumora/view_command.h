// `lumora view [--display FORMAT] [--rate BYTES-PER-SECOND] [--type T] FILE`: a desktop window that
// shows the picture while the image stream decodes the file, fed at the given rate, so that GIF
// passes sharpen and JPEG bands arrive before one's eyes. Only the lumora program links it (it
// needs the desktop); the tool's library stays free of GTK.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_viewCommand;
