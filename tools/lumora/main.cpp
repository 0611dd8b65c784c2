// lumora: the command-line face of the graphics library.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lumora/convert_command.h"
#include "tools/lumora/decode_command.h"
#include "tools/lumora/info_command.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/print_command.h"
#include "tools/lumora/trace_command.h"
#include "tools/lumora/view_command.h"

#ifndef LUMORA_VERSION
#define LUMORA_VERSION "unknown"
#endif

namespace {

// Both the lookup and the help listing walk this table, so an entry here makes a command runnable
// and listed, in this order.
const CToolCommand* const kCommands[] = {
    &g_decodeCommand, &g_traceCommand,   &g_viewCommand,
    &g_infoCommand,   &g_convertCommand, &g_printCommand,
};

// The match is exact and case-sensitive; null means no such command.
const CToolCommand* FindCommand(const char* name) {
  for (const CToolCommand* command : kCommands) {
    if (std::strcmp(name, command->m_pszName) == 0) return command;
  }
  return nullptr;
}

int ShowToolHelp() {
  std::puts(
      "usage: lumora COMMAND [options] FILE\n"
      "       lumora help [COMMAND] | --help | --version\n"
      "commands:");
  for (const CToolCommand* command : kCommands) {
    std::printf("  %-8s %s\n", command->m_pszName, command->m_pszSummary);
  }
  std::puts("run 'lumora help COMMAND' for a command's options");
  return 0;
}

int UnknownCommand(const char* name) {
  std::fprintf(stderr, "lumora: unknown command '%s'; see 'lumora help'\n", name);
  return 2;
}

// `lumora help [COMMAND]`.
int RunHelp(int argc, char** argv) {
  // Both "lumora help" and "lumora help help" end here, before the table is searched.
  if (argc == 0 || std::strcmp(argv[0], "help") == 0) return ShowToolHelp();
  const CToolCommand* command = FindCommand(argv[0]);
  if (!command) return UnknownCommand(argv[0]);
  std::fputs(command->m_pszHelp, stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("lumora: no command given; see 'lumora help'\n", stderr);
    return 2;
  }
  const char* first = argv[1];
  if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) return ShowToolHelp();
  if (std::strcmp(first, "--version") == 0) {
    std::printf("lumora %s\n", LUMORA_VERSION);
    return 0;
  }
  // Dropping the program name and the first word leaves the callee its own arguments, starting at
  // index 0.
  if (std::strcmp(first, "help") == 0) return RunHelp(argc - 2, argv + 2);
  const CToolCommand* command = FindCommand(first);
  if (!command) return UnknownCommand(first);
  // Checked before the command runs, because a parser such as that of info would reject --help as
  // an unknown option. Passing argv + 1 with a count of 1 hands RunHelp just the command's name,
  // as if "lumora help info" had been typed.
  if (WantsHelp(argc - 2, argv + 2)) return RunHelp(1, argv + 1);
  return command->m_pfnRun(argc - 2, argv + 2);
}
