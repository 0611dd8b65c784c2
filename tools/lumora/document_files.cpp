/*
 * Turns command-line text into the engine's format codes and page numbers, and the engine's
 * results back into reasons and exit statuses. Names, codes and extensions come from one table, so
 * a format added there is known to all the lookups. Paths are checked with system calls before the
 * engine sees them, which gives the system's own reason for a missing file. A page range is
 * handled in two steps: its text is parsed without the document, then resolved once the document
 * is loaded and its page count is known.
 */
#include "tools/lumora/document_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The formats the engine writes; the first name of a code is its name.
const TWFormatName s_formats[] = {
    {"jpeg", 10, ".jpg .jpeg .jpe .jfif"},
    {"jpeg-444", 11, ""},
    {"jpeg-422", 22, ""},
    {"jpeg-progressive", 21, ""},
    {"jpeg-progressive-444", 23, ""},
    {"jpeg-progressive-422", 24, ""},
    {"gif", 2, ".gif"},
    {"tiff", 3, ".tif .tiff"},
    {"bmp", 6, ".bmp .dib"},
    {"xbm", 14, ".xbm"},
    {"png", 15, ".png"},
};

// Runs parallel to s_depthBits: a depth's bit in the mask stands at the same index there, so the
// two arrays must be extended together.
const int s_depths[] = {1, 2, 4, 8, 16, 24, 32};
const int s_depthBits[] = {0, 1, 2, 3, 4, 5, 6};

bool HasExtension(const char* list, const std::string& extension) {
  std::string padded = std::string(" ") + list + " ";
  return !extension.empty() && padded.find(" " + extension + " ") != std::string::npos;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ParseFormat(const std::string& text, int& code) {
  char* end = nullptr;
  long number = std::strtol(text.c_str(), &end, 10);
  // Text counts as a number only when strtol used all of it: "15" is compared with the codes,
  // "15x" with the names.
  bool numeric = !text.empty() && *end == '\0';
  for (const TWFormatName& format : s_formats) {
    if ((numeric && format.code == number) || (!numeric && Lower(text) == format.name)) {
      code = format.code;
      return true;
    }
  }
  return false;
}

bool FormatOfPath(const std::string& path, int& code) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder, so "out.d/picture" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = Lower(path.substr(dot));
  for (const TWFormatName& format : s_formats) {
    if (HasExtension(format.extensions, extension)) {
      code = format.code;
      return true;
    }
  }
  return false;
}

const char* FormatName(int code) {
  for (const TWFormatName& format : s_formats)
    if (format.code == code) return format.name;
  return "unknown";
}

bool MaskHoldsDepth(long mask, int bits) {
  for (size_t i = 0; i < sizeof s_depths / sizeof s_depths[0]; ++i)
    if (s_depths[i] == bits) return (mask >> s_depthBits[i]) & 1;
  return false;
}

// Mask 0x2D has bits 0, 2, 3 and 5 set and gives "1, 4, 8 or 24"; " or " goes before the last
// depth only when there is more than one.
std::string DepthList(long mask) {
  std::vector<int> depths;
  for (int bits : s_depths)
    if (MaskHoldsDepth(mask, bits)) depths.push_back(bits);
  std::string list;
  for (size_t i = 0; i < depths.size(); ++i) {
    if (i > 0) list += i + 1 == depths.size() ? " or " : ", ";
    list += std::to_string(depths[i]);
  }
  return list.empty() ? "none" : list;
}

// Code 3 is "tiff" in s_formats.
bool FormatHoldsPages(int code) { return code == 3; }

std::string ResultReason(int result) {
  switch (result) {
    case TW_GRAPHICS_NO_ENGINE:
      return "the imaging engine (LEAD50N.DLL, liblead50n.so) is not available";
    case TW_GRAPHICS_CANNOT_OPEN:
      return "cannot open the file";
    case TW_GRAPHICS_NO_BITMAP:
      return "there is no picture to work on";
    case TW_GRAPHICS_BAD_PAGE:
      return "the page is not in the file";
    case TW_GRAPHICS_EMPTY_RANGE:
      return "the last page is before the first";
    case -1001:
      return "out of memory";
    case -1003:
      return "a value out of range for the picture";
    case -1004:
      return "cannot open or read the file";
    case -1005:
      return "not an image format the engine knows";
    case -1006:
      return "corrupt or truncated image data";
    case -1007:
      return "cannot write the file";
    case -1008:
      return "the page is not in the file";
    case -1009:
      return "a depth the format cannot take";
    case -1010:
      return "the picture is larger than the engine takes";
    case -1011:
      return "a feature the engine does not support";
    case -1012:
      return "the file holds no picture";
    default:
      return "the imaging engine failed (result " + std::to_string(result) + ")";
  }
}

// Lists the results that concern a path or the page range; everything else, also a result unknown
// here, counts as a data failure. A case added to ResultReason needs a decision here too.
int ResultExit(int result) {
  switch (result) {
    case TW_GRAPHICS_CANNOT_OPEN:
    case TW_GRAPHICS_BAD_PAGE:
    case TW_GRAPHICS_EMPTY_RANGE:
    case -1004:
    case -1007:
    case -1008:
      return TW_EXIT_USAGE;
    default:
      return TW_EXIT_DATA;
  }
}

bool CheckInputFile(const std::string& path, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // Tested before access, which would let a readable directory through.
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory";
    return false;
  }
  if (access(path.c_str(), R_OK) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool CheckOutputFolder(const std::string& path, std::string& error) {
  size_t slash = path.rfind('/');
  // "pic.png" gives ".", "/pic.png" gives "/" and "out/pic.png" gives "out". The root needs its
  // own case because the text before its slash is empty.
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "the folder " + folder + " does not exist";
    return false;
  }
  if (access(folder.c_str(), W_OK) != 0) {
    error = "cannot write into " + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// "3" gives 3 and 3, "3-" gives 3 and 0, "3-7" gives 3 and 7. "7-3" passes here and is refused by
// ResolvePages. The upper bound also catches numbers too large for the conversion to int. `first`
// may already be changed when the answer is false.
bool ParsePageRange(const std::string& text, int& first, int& last) {
  char* end = nullptr;
  long a = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || a < 1 || a > 1000000) return false;
  first = int(a);
  if (*end == '\0') {
    last = first;
    return true;
  }
  if (*end != '-') return false;
  const char* rest = end + 1;
  if (*rest == '\0') {
    last = 0;
    return true;
  }
  long b = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || b < 1 || b > 1000000) return false;
  last = int(b);
  return true;
}

bool ResolvePages(CTWGraphics& document, int& first, int& last, std::string& error) {
  int total = document.GetTotalPages();
  // Replaced first, since the checks below compare real page numbers. In a file of 5 pages "7-"
  // becomes 7 to 5 and is refused as page 7 out of range, not as a reversed range.
  if (last == 0) last = total;
  std::string pages = std::to_string(total) + (total == 1 ? " page" : " pages");
  if (first > total || last > total) {
    error = "page " + std::to_string(std::max(first, last)) + " is out of range (the file has " +
            pages + ")";
    return false;
  }
  if (last < first) {
    error = "the last page is before the first";
    return false;
  }
  return true;
}

// `exit` and `error` are set only on failure.
bool LoadDocument(CTWGraphics& document, const std::string& path, std::string& error, int& exit) {
  if (!CheckInputFile(path, error)) {
    exit = TW_EXIT_USAGE;
    return false;
  }
  // Without a window the own decoders draw into a private one; nothing is shown.
  int result = document.LoadFile(path.c_str(), nullptr, 0, 0, 0, nullptr);
  if (result == TW_GRAPHICS_OK) return true;
  error = ResultReason(result);
  exit = ResultExit(result);
  return false;
}
