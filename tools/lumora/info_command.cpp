#include "tools/lumora/info_command.h"

#include <cstdio>
#include <string>

#include "tools/lumora/document_files.h"
#include "tools/lumora/option_parser.h"

const char kInfoUsage[] =
    "usage: lumora info [--json] FILE...\n"
    "  one line a file: format name and code, width x height, bits per pixel, pages, file size\n"
    "  and which reads it (lumora's own decoders or the imaging engine); --json writes one JSON\n"
    "  object a line instead. Exit status 0, or 1 when a file cannot be described.\n";

namespace {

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

}  // namespace

int RunInfoCommand(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kInfoUsage, stdout);
    return TW_EXIT_OK;
  }
  COptionParser options({}, {"--json"});
  std::string error;
  if (!options.Parse(argc, argv, error) || options.Positional().empty()) {
    std::fprintf(stderr, "lumora info: %s\n%s",
                 error.empty() ? "expected at least one FILE" : error.c_str(), kInfoUsage);
    return TW_EXIT_USAGE;
  }
  bool json = options.Has("--json");
  int exit = TW_EXIT_OK;
  for (const std::string& path : options.Positional()) {
    CTWGraphics document;
    int loadExit;
    if (!LoadDocument(document, path, error, loadExit)) {
      std::fprintf(stderr, "lumora info: %s: %s\n", path.c_str(), error.c_str());
      exit = TW_EXIT_DATA;
      continue;
    }
    if (json)
      PrintJson(path, document);
    else
      PrintLine(path, document);
  }
  return exit;
}
