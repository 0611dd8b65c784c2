// Whole-file replacement for the small text files the platform keeps (profile files, the
// registry): the change is made on a fresh read under an exclusive lock and lands with one rename,
// so readers see the old or the new file whole and concurrent writers serialise.
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"

// Reads the file into `contents`; false (contents empty) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents);

// Locks `path` (creating it, with `mode`, when missing), reads it, lets `update` change the text
// and, when update answers true, writes the new text to a temporary file beside it and renames
// that over the original, which keeps its permission bits. A Win32 error code, ERROR_SUCCESS when
// the file was replaced or update declined. `createDirectories` makes missing parent folders
// (mode 0700).
DWORD UpdateFileAtomically(const std::string& path, int mode, bool createDirectories,
                           const std::function<bool(std::string& contents)>& update);

// Called with the temporary file's path just before the rename (tests interrupt writes here).
void SetAtomicReplaceHook(void (*hook)(const char* tempPath));
