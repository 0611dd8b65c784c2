/*
 * Builds a one-entry zip archive through libzip and copies finished files to their destination in
 * chunks. libzip reads, compresses and encrypts the source only in zip_close, so earlier calls
 * merely describe the entry and many failures surface there. Ownership of the open source file
 * moves step by step, from descriptor to FILE to zip source to archive, and each error path
 * releases only the current owner.
 */
#include "mail/twcrypn/zip_packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/entry_name.h"
#include "mail/twcrypn/safe_file_writer.h"
#include "mail/twcrypn/twcrypn_errors.h"

namespace {

constexpr size_t kCopyChunk = 64 * 1024;

// Opens a regular file for reading; a FIFO or device never blocks or gets packed.
int OpenRegularFile(const char* path, int* error) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
  // checked.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = TWCRYPN_ERR_CANNOT_OPEN;
    return -1;
  }
  struct stat info {};
  // The type is read from the open descriptor, so it belongs to the very file that will be read,
  // even if the path is replaced meanwhile.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *error = TWCRYPN_ERR_NOT_REGULAR_FILE;
    return -1;
  }
  // The flag was wanted for the open alone; callers get an ordinary blocking descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int PackFileToZip(const char* sourcePath, const std::string& archivePath, const char* password) {
  if (!sourcePath || !sourcePath[0]) return TWCRYPN_ERR_BAD_CALL;
  // Asked before anything is opened, so a libzip built without AES fails with nothing to undo.
  if (password && !zip_encryption_method_supported(ZIP_EM_AES_256, 1)) {
    return TWCRYPN_ERR_UNSUPPORTED_ENCRYPTION;
  }
  int error = TWMPM_RESULT_SUCCESS;
  int fd = OpenRegularFile(sourcePath, &error);
  if (fd < 0) return error;
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    // fdopen takes over the descriptor only on success.
    close(fd);
    return TWCRYPN_ERR_NO_MEMORY;
  }

  int zipError = 0;
  // ZIP_EXCL makes an existing file an error instead of an archive to add to.
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &zipError);
  if (!archive) {
    fclose(file);
    return TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE;
  }
  zip_source_t* source = zip_source_filep(archive, file, 0, -1);
  if (!source) {
    // The FILE belongs to the source only once that exists, so it is closed by hand here and
    // nowhere below.
    fclose(file);
    zip_discard(archive);
    return TWCRYPN_ERR_NO_MEMORY;
  }
  std::string entryName = BaseNameForEntry(sourcePath);
  zip_int64_t index = zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    // A source that was not added still belongs to us. After a successful add, zip_discard
    // releases it with the archive.
    zip_source_free(source);
    zip_discard(archive);
    return TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE;
  }
  zip_uint64_t entry = static_cast<zip_uint64_t>(index);
  zip_int32_t method =
      zip_compression_method_supported(ZIP_CM_DEFLATE, 1) ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  // The Unix mode sits in the high half: 0100644 shifted by 16 is 0x81A40000. The unpacker reads
  // it back to recognise a regular file.
  bool ok = zip_set_file_compression(archive, entry, method, 0) == 0 &&
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFREG | 0644) << 16) == 0;
  if (ok && password) ok = zip_file_set_encryption(archive, entry, ZIP_EM_AES_256, password) == 0;
  if (!ok) {
    zip_discard(archive);
    return TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE;
  }
  // On success this frees the archive. On failure it stays open, so its error can still be read
  // and it must then be discarded.
  if (zip_close(archive) != 0) {
    // Taken before zip_discard, which frees the object that holds the error.
    int code = zip_error_code_zip(zip_get_error(archive));
    zip_discard(archive);
    unlink(archivePath.c_str());
    // Read and open errors are put down to the source file; the remaining ones, apart from lack of
    // memory, to the archive.
    if (code == ZIP_ER_READ || code == ZIP_ER_OPEN) return TWCRYPN_ERR_CANNOT_OPEN;
    if (code == ZIP_ER_MEMORY) return TWCRYPN_ERR_NO_MEMORY;
    return TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE;
  }
  return TWMPM_RESULT_SUCCESS;
}

int CopyFileSafely(const std::string& from, const std::string& destination) {
  int error = TWMPM_RESULT_SUCCESS;
  int fd = OpenRegularFile(from.c_str(), &error);
  // `from` is an archive already built by the caller, so failing to open it is reported as an
  // archive error and not as a bad source.
  if (fd < 0) return TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE;
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kCopyChunk]);
  CSafeFileWriter writer;
  int result = TWMPM_RESULT_SUCCESS;
  if (!chunk) {
    result = TWCRYPN_ERR_NO_MEMORY;
  } else if (!writer.Begin(destination, 0666, true)) {
    result = TWCRYPN_ERR_CANNOT_WRITE;
  }
  while (result == TWMPM_RESULT_SUCCESS) {
    ssize_t got = read(fd, chunk.get(), kCopyChunk);
    // A read interrupted by a signal has moved no data and is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result = TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE;
    // Leaves the loop at the end of the file (0) and after a read error, whose code was set just
    // above.
    if (got <= 0) break;
    if (!writer.Write(chunk.get(), static_cast<size_t>(got))) result = TWCRYPN_ERR_CANNOT_WRITE;
  }
  close(fd);
  // Commit is skipped after any failure; the writer's destructor then removes the partial file and
  // the old destination stays.
  if (result == TWMPM_RESULT_SUCCESS && !writer.Commit()) result = TWCRYPN_ERR_CANNOT_WRITE;
  return result;
}
