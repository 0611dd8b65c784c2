// `lumora view [--display FORMAT] [--rate BYTES-PER-SECOND] [--type T] FILE...`: a desktop window
// that shows each file's picture while the image stream decodes it (fed at a given rate, GIF
// passes sharpen and JPEG bands arrive before one's eyes), or as the engine loads it. The window is
// the lumora-view program's, which the command runs in its place: only that program loads the
// desktop libraries, so every other command starts without them.
#pragma once

#include "tools/lumora/tool_command.h"

extern const CToolCommand g_viewCommand;

// The view itself, in the lumora-view program: runs with the arguments after "view".
int RunViewWindow(int argc, char** argv);
