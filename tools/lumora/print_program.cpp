// lumora-print: `lumora print`, a program of its own so that only it loads the printing library
// (cairo and what it brings). `lumora print ARGS` runs it as `lumora-print ARGS`.
#include <cstdio>
#include <string>

#include "platform/gdi/cdc.h"
#include "platform/gdi/printer_dc.h"
#include "platform/print/pdf_print_sink.h"
#include "tools/lumora/document_files.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/print_command.h"
#include "tools/lumora/progress_bar.h"
#include "tools/lumora/tool_messages.h"

namespace {

const char kName[] = "print";

// Hands `exit` back unchanged, so a caller reports and returns in one statement.
int Failure(const std::string& file, const std::string& reason, int exit) {
  return ToolFailure(kName, file, reason, exit);
}

// "scans/a.gif" gives "a.gif"; a path without a slash comes back whole, and one ending in a slash
// gives an empty name.
std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Prints pages first..last, one a sheet; false with a reason (the document is abandoned).
bool PrintPages(CTWGraphics& document, CDC& printer, const std::string& path, int first, int last,
                std::string& error, int& exit) {
  // The range is inclusive, so pages 3 to 7 make 5 steps. On an early return the destructor clears
  // the bar before the caller writes its failure line to the same stream.
  CProgressBar progress("printing " + path, size_t(last - first + 1));
  for (int page = first; page <= last; ++page) {
    if (printer.StartPage() <= 0) break;
    // Asking for a range of one page keeps each page between its own StartPage and EndPage, and so
    // on a sheet of its own.
    int result = document.PrintFile(&printer, 0, page, page);
    if (result != TW_GRAPHICS_OK) {
      // Abandons the job here, as this path returns without reaching EndDoc.
      printer.AbortDoc();
      error = "page " + std::to_string(page) + ": " + ResultReason(result);
      exit = ResultExit(result);
      return false;
    }
    if (printer.EndPage() <= 0) break;
    progress.Update(size_t(page - first + 1));
  }
  progress.Finish();
  if (printer.EndDoc() > 0) return true;
  error = GetLastPrintError();
  exit = TW_EXIT_USAGE;
  return false;
}

int RunPrint(int argc, char** argv) {
  COptionParser options({"--pages", "-o", "--printer"}, {});
  std::string error;
  // Without --pages the range goes to ResolvePages as 1 and 0; the help's default of all pages
  // rests on that pair.
  int first = 1, last = 0;
  // Comparing the two Has answers rejects both options together as well as neither. The page range
  // is parsed last, and only when --pages was given.
  if (!options.Parse(argc, argv, error) || options.Positional().size() != 1 ||
      options.Has("-o") == options.Has("--printer") ||
      (options.Has("--pages") && !ParsePageRange(options.Value("--pages"), first, last))) {
    // An empty error means Parse itself succeeded, so the tests are repeated in the same order to
    // name the one that failed.
    if (error.empty())
      error = options.Positional().size() != 1 ? "expected exactly one FILE"
              : options.Has("-o") == options.Has("--printer")
                  ? "give either -o OUT.pdf or --printer NAME"
                  : "--pages wants A-B, A- or A";
    return ToolUsageFailure(kName, error);
  }
  const std::string& path = options.Positional()[0];
  std::string output = options.Value("-o");
  // Checked before the document is loaded, so a bad folder is reported without first reading the
  // file.
  if (!output.empty() && !CheckOutputFolder(output, error))
    return Failure(output, error, TW_EXIT_USAGE);

  CTWGraphics document;
  int exit = TW_EXIT_OK;
  if (!LoadDocument(document, path, error, exit)) return Failure(path, error, exit);
  if (!ResolvePages(document, first, last, error)) return Failure(path, error, TW_EXIT_USAGE);

  InstallPdfPrinting();
  CDC printer;
  // With -o the PDF's path serves as both device name and output; with --printer the device is the
  // printer's name and the output is null.
  std::string device = output.empty() ? options.Value("--printer") : output;
  if (!printer.CreateDC(nullptr, device.c_str(), output.empty() ? nullptr : output.c_str(),
                        nullptr)) {
    return Failure(device, "cannot make a printer context", TW_EXIT_USAGE);
  }
  std::string title = BaseName(path);
  // The structure holds only a pointer to the title, so `title` has to stay alive through
  // StartDoc. The output member is null because CreateDC was already given the path.
  DOCINFO info{sizeof(DOCINFO), title.c_str(), nullptr, nullptr, 0};
  if (printer.StartDoc(&info) <= 0) return Failure(device, GetLastPrintError(), TW_EXIT_USAGE);
  if (!PrintPages(document, printer, path, first, last, error, exit))
    return Failure(output.empty() ? device : output, error, exit);
  return TW_EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for before parsing, so that help is shown without a FILE or a destination and exits
  // with 0.
  if (WantsHelp(argc - 1, argv + 1)) {
    std::fputs(g_printCommand.m_pszHelp, stdout);
    return 0;
  }
  return RunPrint(argc - 1, argv + 1);
}
