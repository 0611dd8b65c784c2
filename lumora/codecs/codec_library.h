// The system codec libraries (libtiff, libpng, zlib) are opened the first time a caller needs one,
// not when the process starts: a decode that never meets a compressed TIFF or a PNG maps none of
// them, nor the libraries they bring in turn (libtiff alone brings seven). Each library has one
// table of its entry points, listed once (libtiff_api.h, libpng_api.h, zlib_api.h), whose members
// carry the entry points' own names and types.
#pragma once

#include <cstddef>

// A table member of the entry point's own type, for the tables' lists of names.
#define TW_CODEC_SLOT(name) decltype(&::name) name;
// Where the entry point's address goes in `Table`.
#define TW_CODEC_ENTRY(Table, name) {#name, offsetof(Table, name)},

struct TWCodecEntry {
  const char* pszName;
  size_t offset;  // of the member in the library's table
};

// Opens the library by its soname (as an installed program finds it) or, failing that, at
// `pszPath`, where the build found it; then fills the table at `pTable` with the addresses of
// `count` entry points. False when the library or any entry point is missing. The library stays
// loaded for the life of the process.
bool TWBindCodecLibrary(const char* pszSoname, const char* pszPath, const TWCodecEntry* pEntries,
                        size_t count, void* pTable);

// The table of `Table`, bound at the first call (once, also when threads race to it); null when
// the library cannot be loaded.
template <class Table, size_t kCount>
const Table* TWLoadCodecTable(const char* pszSoname, const char* pszPath,
                              const TWCodecEntry (&entries)[kCount]) {
  static Table s_table;
  static const bool s_bBound = TWBindCodecLibrary(pszSoname, pszPath, entries, kCount, &s_table);
  return s_bBound ? &s_table : nullptr;
}
