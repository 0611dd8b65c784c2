// Writes a zip archive for the opener's tests with libzip: make_test_archive [--zeros] OUT PASSWORD
// NAME CONTENT [NAME CONTENT]...; an empty PASSWORD leaves the entries unencrypted, any other
// encrypts every entry with AES-256 as ".ubx" files carry them. With --zeros each CONTENT is a
// count of zero bytes instead (a large file in a small archive).
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  bool zeros = argc > 1 && strcmp(argv[1], "--zeros") == 0;
  if (zeros) {
    --argc;
    ++argv;
  }
  if (argc < 5 || (argc - 3) % 2 != 0) {
    fprintf(stderr, "usage: make_test_archive [--zeros] OUT PASSWORD NAME CONTENT...\n");
    return 2;
  }
  int error = 0;
  zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return 1;
  for (int i = 3; i + 1 < argc; i += 2) {
    zip_source_t* source = nullptr;
    if (zeros) {
      size_t size = strtoull(argv[i + 1], nullptr, 10);
      // Freshly mapped zero pages: a large count costs no memory until libzip reads it.
      void* data = calloc(size ? size : 1, 1);
      source = data ? zip_source_buffer(archive, data, size, 1) : nullptr;
    } else {
      source = zip_source_buffer(archive, argv[i + 1], strlen(argv[i + 1]), 0);
    }
    zip_int64_t index = source ? zip_file_add(archive, argv[i], source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) return 1;
    if (zeros)
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    if (*argv[2] && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index),
                                            ZIP_EM_AES_256, argv[2]) != 0)
      return 1;
  }
  return zip_close(archive) == 0 ? 0 : 1;
}
