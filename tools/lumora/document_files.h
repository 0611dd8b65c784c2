// What the info, convert and print commands share: the engine's formats by name, code and
// extension, the reasons for the graphics document's results, checks of input and output paths
// that make one-line errors, and page ranges.
#pragma once

#include <string>

#include "lumora/document/graphics.h"

// Exit statuses of the document commands.
enum TWDocumentExit {
  TW_EXIT_OK = 0,
  TW_EXIT_DATA = 1,   // the data is corrupt or unsupported, or the engine failed
  TW_EXIT_USAGE = 2,  // bad arguments, or a file that cannot be read or written
};

struct TWFormatName {
  const char* name;
  int code;
  const char* extensions;  // space-separated, with the dot
};

// The format of a name ("png") or a code ("15"); false for anything the engine does not write.
bool ParseFormat(const std::string& text, int& code);
// The format an output path's extension names; false when none does.
bool FormatOfPath(const std::string& path, int& code);
// The name of a format code ("jpeg", "tiff"), "unknown" for others.
const char* FormatName(int code);
// "1, 4, 8 or 24" for a GetWriteColorDepth mask.
std::string DepthList(long mask);
bool MaskHoldsDepth(long mask, int bits);
// True for formats whose files hold several pages when written.
bool FormatHoldsPages(int code);

// The reason for a document result and the exit status it calls for.
std::string ResultReason(int result);
int ResultExit(int result);

// False with the reason (missing, a directory, unreadable) when `path` is no readable file.
bool CheckInputFile(const std::string& path, std::string& error);
// False with the reason when the folder an output path would go into is not there.
bool CheckOutputFolder(const std::string& path, std::string& error);

// "A-B", "A-" (to the last page) or "A"; pages from 1. `last` 0 means the last page.
bool ParsePageRange(const std::string& text, int& first, int& last);
// Resolves a range against the document; false with a reason when a page is not in the file.
bool ResolvePages(CTWGraphics& document, int& first, int& last, std::string& error);

// Loads `path` into the document with a one-line reason on failure (and the exit status).
bool LoadDocument(CTWGraphics& document, const std::string& path, std::string& error, int& exit);
