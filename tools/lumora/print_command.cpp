/*
 * Supplies the `print` command's entry for the tool: its help text and a run function that passes
 * the arguments on, unparsed, to the lumora-print program. That program writes its own help from
 * the same g_printCommand, so one text serves both.
 */
#include "tools/lumora/print_command.h"

#include "tools/lumora/companion_program.h"

namespace {

const char kPrintUsage[] =
    "usage: lumora print FILE [--pages A-B] (-o OUT.pdf | --printer NAME)\n"
    "Prints FILE through the graphics document, each page on a sheet of its own at 300 dpi: A4, or "
    "US\n"
    "Letter when the locale's territory is US or CA.\n"
    "options:\n"
    "  --pages A-B                 the pages to print (A-B, A- or A; default all)\n"
    "  -o OUT.pdf                  write the sheets to a PDF file, whole or not at all\n"
    "  --printer NAME              hand the PDF to the printer NAME through CUPS's lp\n"
    "  -h, --help                  show this help\n"
    "Exit status: 0 printed, 1 corrupt or unsupported data, 2 usage, file or printer errors.\n";

int RunPrint(int argc, char** argv) {
  return RunCompanionProgram("print", "lumora-print", argc, argv);
}

}  // namespace

// The header's extern declaration gives this const object external linkage; without it the name
// would stay local to this source.
const CToolCommand g_printCommand = {
    "print", "print pages, one a sheet, into a PDF or to a printer", kPrintUsage, RunPrint};
