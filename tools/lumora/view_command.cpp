#include "tools/lumora/view_command.h"

#include "tools/lumora/companion_program.h"

namespace {

const char kName[] = "view";

int RunView(int argc, char** argv) { return RunCompanionProgram(kName, "lumora-view", argc, argv); }

}  // namespace

const CToolCommand g_viewCommand = {
    kName,
    "watch the decode in a window",
    "usage: lumora view [options] FILE\n"
    "Shows the picture in a window while the image stream decodes FILE fed at the given rate.\n"
    "The window stays until it is closed (Escape or the close box).\n"
    "options:\n"
    "  --display 32|24|565|555|8|4|4planar  the screen's pixel format (default 32)\n"
    "  --rate BYTES-PER-SECOND     how fast the file is fed (default 8192; 0 feeds it at once)\n"
    "  --type MIME-or-number       the image type (default: from the file's first bytes)\n"
    "  --max-pixels N              refuse images of more pixels (default 67108864; 0: no limit)\n"
    "  -h, --help                  show this help\n",
    RunView,
};
