// `lumora decode [options] FILE`: decodes through the image stream into an offscreen window of the
// chosen screen and writes the window's picture.
#pragma once

int RunDecodeCommand(int argc, char** argv);
