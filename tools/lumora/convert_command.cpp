/*
 * Loads a picture document, applies the requested operations to each chosen page and saves the
 * result in the chosen format. RunConvert parses the arguments into a CConvertRequest, which the
 * later steps share, and checks the depth and the output folder before it loads anything. The page
 * range is settled after the load. Pages go to a temporary file that takes the output's name only
 * when all of them are saved, so a failure on the way leaves an earlier output as it was.
 */
#include "tools/lumora/convert_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/lumora/document_files.h"
#include "tools/lumora/option_parser.h"
#include "tools/lumora/picture_operations.h"
#include "tools/lumora/progress_bar.h"
#include "tools/lumora/tool_messages.h"

namespace {

const char kConvertUsage[] =
    "usage: lumora convert IN OUT [options] [operations...]\n"
    "Loads IN through the graphics document, applies the operations in the order given and writes "
    "OUT,\n"
    "whole or not at all, in the format of its extension (.png .bmp .tif .gif .jpg .xbm).\n"
    "options:\n"
    "  --format NAME               jpeg, gif, tiff, bmp, png, xbm, jpeg-444, jpeg-422,\n"
    "                              jpeg-progressive (-444, -422), or the engine's format code\n"
    "  --bits N                    the depth to write (default: the file's, or the last "
    "--dither's)\n"
    "  --quality Q                 JPEG quality 1 to 100 (default 85)\n"
    "  --pages A-B                 the pages to keep, for formats that hold several (A-B, A-, A)\n"
    "  --page N                    the one page to write\n"
    "  -h, --help                  show this help\n"
    "operations:\n"
    "  --invert                    the negative\n"
    "  --flip                      top to bottom\n"
    "  --reverse                   left to right\n"
    "  --rotate DEG[:resize]       counter-clockwise; resize grows the canvas to hold it all\n"
    "  --gamma N                   in hundredths (100 leaves the picture as it is)\n"
    "  --contrast N                -1000 to 1000\n"
    "  --intensity N               -1000 to 1000\n"
    "  --hue N                     degrees\n"
    "  --saturation N              -1000 to 1000\n"
    "  --dither BITS[:METHOD]      reduce to BITS; METHOD nearest, diffuse or optimised\n"
    "  --fill RRGGBB[@X,Y,W,H]     the colour over the picture or a rectangle of it\n"
    "  --merge FILE[@X,Y]          another picture with its top left corner at X,Y\n"
    "Exit status: 0 written, 1 corrupt or unsupported data, 2 usage or file errors.\n";

const char kName[] = "convert";

struct CConvertRequest {
  std::string input, output;
  // 0 until --format sets it; ParseRequest then falls back on the output's extension.
  int format = 0;
  int bits = -1;  // -1: the file's own depth
  // Stays 0 without --quality and is handed to the save calls like that.
  int quality = 0;
  int first = 0, last = 0;  // 0: not given
  bool bPagesGiven = false;
  std::vector<CPictureOperation> ops;
};

int Failure(const std::string& file, const std::string& reason, int exit) {
  return ToolFailure(kName, file, reason, exit);
}

// The options other than the operations; false with a reason.
bool ParseOption(const std::string& name, const std::string& value, CConvertRequest& request,
                 std::string& error) {
  long number = 0;
  if (name == "--format") {
    if (ParseFormat(value, request.format)) return true;
    error = "unknown format " + value + " (jpeg, gif, tiff, bmp, png, xbm, or their codes)";
  } else if (name == "--bits") {
    // The comma stores the number first and then answers true.
    if (ParsePositive(value, 32, number)) return request.bits = int(number), true;
    error = "--bits wants a depth from 1 to 32";
  } else if (name == "--quality") {
    if (ParsePositive(value, 100, number)) return request.quality = int(number), true;
    error = "--quality wants a value from 1 to 100";
  } else if (name == "--pages" || name == "--page") {
    bool single = name == "--page";
    // Both options share the range parser; --page also needs equal ends, so 2-5 is refused for it.
    if (ParsePageRange(value, request.first, request.last) &&
        (!single || request.first == request.last)) {
      request.bPagesGiven = true;
      return true;
    }
    error = single ? "--page wants a page number from 1" : "--pages wants A-B, A- or A";
  } else {
    error = "unknown option " + name;
  }
  return false;
}

// Tries each argument as a file name, then as an operation, then as an option with a value.
// `error` must be empty on entry, because its text is what tells a bad operation from an argument
// that is no operation.
bool ParseRequest(int argc, char** argv, CConvertRequest& request, std::string& error) {
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is too short to be an option and counts as a file name.
    if (arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (ParsePictureOperation(argc, argv, i, request.ops, error)) continue;
    if (!error.empty()) return false;
    std::string value;
    size_t equals = arg.find('=');
    // Only the first equals sign splits, so --bits=8 gives the name --bits and the value 8.
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    } else if (i + 1 < argc && arg != "--") {
      // The next argument is taken as the value even if it begins with a dash, and the loop then
      // skips it.
      value = argv[++i];
    } else {
      error = "option " + arg + " needs a value";
      return false;
    }
    if (!ParseOption(arg, value, request, error)) return false;
  }
  if (files.size() != 2) {
    error = "expected IN and OUT";
    return false;
  }
  request.input = files[0];
  request.output = files[1];
  if (!request.format && !FormatOfPath(request.output, request.format)) {
    error = request.output + ": the extension names no format (use --format)";
    return false;
  }
  return true;
}

// The depth to save at: the one asked for, else that of the last reduction, else the file's.
int SaveDepth(const CConvertRequest& request) {
  int bits = request.bits;
  // Each reduction overwrites the one before: --dither 8 followed by --dither 4 ends at 4. With no
  // reduction -1 remains.
  if (bits == -1)
    for (const CPictureOperation& op : request.ops)
      if (op.kind == CPictureOperation::Dither) bits = op.value;
  return bits;
}

// A temporary file beside the output, renamed over it once every page is written.
class CTemporaryOutput {
 public:
  // The file is made in the output's own folder because rename cannot cross file systems. For
  // a/b.png the folder is "a/", for b.png it is "./".
  explicit CTemporaryOutput(const std::string& output) : m_strOutput(output) {
    size_t slash = output.rfind('/');
    std::string folder = slash == std::string::npos ? "." : output.substr(0, slash + 1);
    if (slash == std::string::npos) folder += "/";
    m_strPath = folder + ".lumora-convert-XXXXXX";
    // mkstemp replaces the X's in m_strPath itself and creates the file; the descriptor is closed
    // because saving goes by name.
    int fd = mkstemp(m_strPath.data());
    // An empty path marks the failure for RunConvert and leaves the destructor nothing to remove.
    if (fd < 0) m_strPath.clear();
    if (fd >= 0) close(fd);
  }
  ~CTemporaryOutput() {
    if (!m_strPath.empty()) unlink(m_strPath.c_str());
  }
  const std::string& Path() const { return m_strPath; }
  bool Commit() {
    if (std::rename(m_strPath.c_str(), m_strOutput.c_str()) != 0) return false;
    // The temporary name no longer exists after the rename, so the destructor must not unlink it.
    m_strPath.clear();
    // A new file's permissions, not the private ones of the temporary.
    mode_t mask = umask(0);
    // umask can be read only by setting it, so the old value is put back at once. A mask of 022
    // then gives 0644.
    umask(mask);
    chmod(m_strOutput.c_str(), 0666 & ~mask);
    return true;
  }

 private:
  std::string m_strOutput;
  std::string m_strPath;
};

// Writes pages first..last: each page is made current, changed and appended.
int WritePages(CTWGraphics& document, const CConvertRequest& request, int first, int last,
               const std::string& path, std::string& error, int& exit) {
  CString target(path.c_str());
  int bits = SaveDepth(request);
  // With no operations the document saves the whole range in one call, and `error` stays empty.
  if (request.ops.empty())
    return document.SaveFile(target, request.format, bits, request.quality, first, last, nullptr);
  CProgressBar progress("converting " + request.input, size_t(last - first + 1));
  // Points into `target`, which has to stay alive and unchanged until the loop ends.
  char* name = target.GetBuffer(0);
  for (int page = first; page <= last; ++page) {
    int result = document.GotoPage(page, 0, nullptr);
    // TW_GRAPHICS_FAILED does not stop the page here; other results besides OK end the conversion.
    if (result != TW_GRAPHICS_OK && result != TW_GRAPHICS_FAILED) return result;
    // The reason and the exit status are already set by the operation, so the returned code only
    // has to differ from OK.
    if (!ApplyPictureOperations(document, request.ops, error, exit)) return TW_GRAPHICS_FAILED;
    // Output pages count from 1 whatever the range: pages 3 to 5 are saved as 1, 2 and 3. An unset
    // depth is passed as 0 here, while SaveFile above gets the -1.
    result = document.SavePage(name, page - first + 1, request.format, bits == -1 ? 0 : bits,
                               request.quality);
    if (result != TW_GRAPHICS_OK) return result;
    progress.Update(size_t(page - first + 1));
  }
  return TW_GRAPHICS_OK;
}

int RunConvert(int argc, char** argv) {
  CConvertRequest request;
  std::string error;
  if (!ParseRequest(argc, argv, request, error)) return ToolUsageFailure(kName, error);

  CTWGraphics document;
  long mask = 0;
  document.GetWriteColorDepth(request.format, &mask);
  // Done before the load, so an impossible depth is refused without reading the input.
  if (request.bits != -1 && !MaskHoldsDepth(mask, request.bits)) {
    return Failure(request.output,
                   std::string(FormatName(request.format)) + " cannot be written at " +
                       std::to_string(request.bits) + " bits per pixel; it takes " +
                       DepthList(mask),
                   TW_EXIT_USAGE);
  }
  if (!CheckOutputFolder(request.output, error))
    return Failure(request.output, error, TW_EXIT_USAGE);
  int exit = TW_EXIT_OK;
  if (!LoadDocument(document, request.input, error, exit))
    return Failure(request.input, error, exit);

  int first = request.bPagesGiven ? request.first : 1;
  // Without a page option, a format that holds several pages starts with 1 and 0, the 0 leaving
  // the end to ResolvePages; a one-page format gets just page 1.
  int last = request.bPagesGiven ? request.last : FormatHoldsPages(request.format) ? 0 : 1;
  if (!ResolvePages(document, first, last, error))
    return Failure(request.input, error, TW_EXIT_USAGE);
  // Tested after ResolvePages, since an open range such as 2- has no known end before that. Only a
  // range the user gave can fail here.
  if (last > first && !FormatHoldsPages(request.format)) {
    return Failure(
        request.output,
        std::string(FormatName(request.format)) + " holds one page; choose it with --page",
        TW_EXIT_USAGE);
  }

  // Lives to the end of the function, so each early return below also removes the temporary file.
  CTemporaryOutput temporary(request.output);
  if (temporary.Path().empty())
    return Failure(request.output, "cannot create a file beside it", TW_EXIT_USAGE);
  // From here on, text in `error` can only come from WritePages.
  error.clear();
  int result = WritePages(document, request, first, last, temporary.Path(), error, exit);
  if (result != TW_GRAPHICS_OK) {
    // A failed operation is reported against the input with its own reason; a failed save is
    // reported against the output, with reason and status drawn from the result code.
    if (!error.empty()) return Failure(request.input, error, exit);
    return Failure(request.output, ResultReason(result), ResultExit(result));
  }
  if (!temporary.Commit()) return Failure(request.output, "cannot write the file", TW_EXIT_USAGE);
  // Dropping the other pages by default is only a note on stderr; the exit status stays 0.
  if (!request.bPagesGiven && document.GetTotalPages() > last) {
    std::fprintf(stderr, "lumora %s: %s: %s holds one page; wrote page 1 of %d\n", kName,
                 request.input.c_str(), FormatName(request.format), document.GetTotalPages());
  }
  return TW_EXIT_OK;
}

}  // namespace

const CToolCommand g_convertCommand = {"convert",
                                       "change a picture and save it in a format the engine writes",
                                       kConvertUsage, RunConvert};
