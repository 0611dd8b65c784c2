// One command of the lumora tool: its name, its line in the tool's help, its own help, and the
// function that runs it. Each command's file defines one; main() lists them, so a new command is
// a new file pair and one line there.
#pragma once

struct CToolCommand {
  const char* m_pszName;
  const char* m_pszSummary;  // one line for `lumora help`
  const char* m_pszHelp;     // `lumora help NAME` and `lumora NAME --help`: usage, then options
  // Runs with the arguments after the command's name; answers the exit status.
  int (*m_pfnRun)(int argc, char** argv);
};
