/*
 * Supplies the `view` command's entry for the tool: its name, summary, help text and run function.
 * Running it only starts the lumora-view program, so no option is examined here.
 */
#include "tools/lumora/view_command.h"

#include "tools/lumora/companion_program.h"

namespace {

const char kName[] = "view";

// The arguments and the exit status pass through unchanged; kName tells the helper which command
// is asking.
int RunView(int argc, char** argv) { return RunCompanionProgram(kName, "lumora-view", argc, argv); }

}  // namespace

// The initialisers follow the order of CToolCommand's members: name, summary, help, function. The
// pixel limit quoted in the help, 67108864, is kDefaultMaxPixels written out (8192 * 8192), so the
// two have to change together.
const CToolCommand g_viewCommand = {
    kName,
    "show pictures in a window",
    "usage: lumora view [options] FILE...\n"
    "Shows each file in a window, the picture painted as the image stream decodes it; files the\n"
    "stream does not read (PNG, TIFF, BMP kinds) are loaded by the imaging engine. The window\n"
    "fits the screen and scales the picture down to fit, never up.\n"
    "keys: Right/Space, Left/Backspace  next, previous file\n"
    "      Page Down, Page Up            next, previous page\n"
    "      + - 1 0, Ctrl+wheel           zoom in, out, 1:1, fit; wheel or drag to scroll\n"
    "      p                             pause or play an animation\n"
    "      Escape, q                     close\n"
    "options:\n"
    "  --display 32|24|565|555|8|4|4planar  the screen's pixel format (default 32)\n"
    "  --rate BYTES-PER-SECOND     feed each file at that rate, to watch it arrive (default 0:\n"
    "                              as fast as it decodes)\n"
    "  --type MIME-or-number       the image type (default: from the file's first bytes)\n"
    "  --max-pixels N              refuse images of more pixels (default 67108864; 0: no limit)\n"
    "  -h, --help                  show this help\n",
    RunView,
};
