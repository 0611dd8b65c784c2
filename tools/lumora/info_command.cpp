/*
 * Prints one line or one JSON object for each file named on the command line, taken from the
 * description that a loaded document carries. RunInfo parses the options, then loads each path
 * into a document of its own and passes it to PrintLine or PrintJson. Both printers dereference
 * m_pDescription, so they run only after LoadDocument has succeeded.
 */
#include "tools/lumora/info_command.h"

#include <cstdio>
#include <string>

#include "tools/lumora/document_files.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/tool_messages.h"

namespace {

const char kInfoUsage[] =
    "usage: lumora info [--json] FILE...\n"
    "Describes each FILE through the graphics document: format name and engine code, width x "
    "height,\n"
    "bits per pixel, pages, file size and what reads it (lumora's own decoders or the imaging "
    "engine).\n"
    "options:\n"
    "  --json                      one JSON object a file instead of a line\n"
    "  -h, --help                  show this help\n"
    "Exit status: 0 every file described, 1 a file could not be (each is named on standard "
    "error).\n";

// Bytes from 0x20 up, UTF-8 sequences included, pass through as they are. The loop variable must
// stay unsigned: as a signed char, a UTF-8 byte would be negative and land in the control
// character branch.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

const char* LoaderName(const TWFileDescription& d) {
  return d.kind == TW_KIND_STREAM ? "lumora" : "engine";
}

void PrintLine(const std::string& path, CTWGraphics& document) {
  const TWFileDescription& d = *document.m_pDescription;
  std::printf("%s: %s (%d), %dx%d, %d bpp, %d %s, %lu bytes, read by %s\n", path.c_str(),
              FormatName(d.format), d.format, d.width, d.height, d.bitsPerPixel, d.totalPages,
              d.totalPages == 1 ? "page" : "pages", static_cast<unsigned long>(d.fileSize),
              d.kind == TW_KIND_STREAM ? "lumora" : "the engine");
}

void PrintJson(const std::string& path, CTWGraphics& document) {
  const TWFileDescription& d = *document.m_pDescription;
  std::printf(
      "{\"file\": %s, \"format\": %s, \"code\": %d, \"width\": %d, \"height\": %d, "
      "\"bitsPerPixel\": %d, \"pages\": %d, \"fileSize\": %lu, \"loader\": \"%s\"}\n",
      JsonString(path).c_str(), JsonString(FormatName(d.format)).c_str(), d.format, d.width,
      d.height, d.bitsPerPixel, d.totalPages, static_cast<unsigned long>(d.fileSize),
      LoaderName(d));
}

int RunInfo(int argc, char** argv) {
  COptionParser options({}, {"--json"});
  std::string error;
  // A failed Parse has set the error, while an empty file list leaves it empty; the next line
  // tells the two apart by that.
  if (!options.Parse(argc, argv, error) || options.Positional().empty()) {
    return ToolUsageFailure("info", error.empty() ? "expected at least one FILE" : error);
  }
  bool json = options.Has("--json");
  int exit = TW_EXIT_OK;
  for (const std::string& path : options.Positional()) {
    CTWGraphics document;
    int loadExit;
    if (!LoadDocument(document, path, error, loadExit)) {
      // One bad file does not stop the rest. No later success resets the status, so the failure
      // survives to the return.
      exit = ToolFailure("info", path, error, TW_EXIT_DATA);
      continue;
    }
    if (json)
      PrintJson(path, document);
    else
      PrintLine(path, document);
  }
  return exit;
}

}  // namespace

const CToolCommand g_infoCommand = {
    "info", "describe files: format, size, depth, pages and who reads them", kInfoUsage, RunInfo};
