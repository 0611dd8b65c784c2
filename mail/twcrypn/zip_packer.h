// Packing one file into a zip archive: deflated when this libzip can, and for ".ubx" archives
// encrypted with WinZip AES-256 so that 7-Zip, WinZip and libzip read it.
#pragma once

#include <string>

// Writes an archive holding `sourcePath` (a regular file) under its cleaned base name to
// `archivePath`, which must not exist yet and lie in a folder only we write to (libzip makes its
// own temporary file there). `password` null gives a plain archive. Answers TWMPM_RESULT_SUCCESS
// or a TWCrypnError code; on failure no archive is left.
int PackFileToZip(const char* sourcePath, const std::string& archivePath, const char* password);

// Copies a finished file to `destination` through CSafeFileWriter, so that an existing file is
// replaced only by the complete copy.
int CopyFileSafely(const std::string& from, const std::string& destination);
