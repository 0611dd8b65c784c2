// lumora: the command-line face of the graphics library.
#include <cstdio>
#include <cstring>

#include "tools/lumora/convert_command.h"
#include "tools/lumora/decode_command.h"
#include "tools/lumora/info_command.h"
#include "tools/lumora/print_command.h"
#include "tools/lumora/trace_command.h"
#include "tools/lumora/view_command.h"

namespace {

const char kUsage[] =
    "usage: lumora COMMAND [options] FILE\n"
    "commands:\n"
    "  decode [options] FILE    decode through the image stream onto a screen; -o writes it\n"
    "  trace [--block N] [--type MIME-or-number] FILE   print every decoder report\n"
    "  view [--display D] [--rate BYTES-PER-SECOND] FILE   watch the decode in a window\n"
    "  info [--json] FILE...    describe files: format, size, depth, pages, loader\n"
    "  convert IN OUT [options] [operations...]   change a picture and save it in a format\n"
    "  print FILE [--pages A-B] (-o OUT.pdf | --printer NAME)   print pages, one a sheet\n"
    "run 'lumora COMMAND --help' for a command's options\n";

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"decode", RunDecodeCommand}, {"trace", RunTraceCommand},     {"view", RunViewCommand},
    {"info", RunInfoCommand},     {"convert", RunConvertCommand}, {"print", RunPrintCommand},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  }
  std::fprintf(stderr, "lumora: unknown command '%s'\n%s", argv[1], kUsage);
  return 2;
}
