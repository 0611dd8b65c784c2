#include "mail/twcrypn/zip_unpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "mail/include/twmpm.h"
#include "mail/twcrypn/entry_name.h"
#include "mail/twcrypn/safe_file_writer.h"
#include "mail/twcrypn/twcrypn_errors.h"

namespace {

constexpr size_t kChunkSize = 64 * 1024;
constexpr zip_uint32_t kDosDirectory = 0x10;

bool StartsWithLocalHeader(int fd) {
  unsigned char magic[4] = {};
  return pread(fd, magic, sizeof magic, 0) == 4 && std::memcmp(magic, "PK\3\4", 4) == 0;
}

bool IsFolderName(const char* name) {
  size_t length = std::strlen(name);
  return length == 0 || name[length - 1] == '/' || name[length - 1] == '\\';
}

// Only regular files are written: an entry made on Unix says its type in the high half of its
// external attributes; every maker sets the DOS folder bit in the low byte for folders.
bool IsRegularFileEntry(zip_t* archive, zip_uint64_t index, const char* name) {
  if (IsFolderName(name)) return false;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
  if (attributes & kDosDirectory) return false;
  if (opsys == ZIP_OPSYS_UNIX) {
    zip_uint32_t mode = attributes >> 16;
    if (mode != 0 && !S_ISREG(mode)) return false;
  }
  return true;
}

}  // namespace

CZipUnpacker::~CZipUnpacker() {
  if (m_pArchive) zip_discard(m_pArchive);
}

int CZipUnpacker::MapOpenError(int zipError, int fd) const {
  switch (zipError) {
    case ZIP_ER_NOZIP:
      // A file that starts like an archive but has no directory at its end was cut short.
      return StartsWithLocalHeader(fd) ? TWCRYPN_ERR_DAMAGED : TWCRYPN_ERR_NOT_ARCHIVE;
    case ZIP_ER_MEMORY:
      return TWCRYPN_ERR_NO_MEMORY;
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
      return TWCRYPN_ERR_CANNOT_OPEN;
    default:
      return TWCRYPN_ERR_DAMAGED;
  }
}

int CZipUnpacker::MapReadError(int zipError) const {
  bool traditional = m_nEncryption == ZIP_EM_TRAD_PKWARE;
  switch (zipError) {
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      return TWCRYPN_ERR_WRONG_PASSWORD;
    case ZIP_ER_ENCRNOTSUPP:
      return TWCRYPN_ERR_UNSUPPORTED_ENCRYPTION;
    case ZIP_ER_COMPNOTSUPP:
      return TWCRYPN_ERR_UNSUPPORTED_COMPRESSION;
    case ZIP_ER_MEMORY:
      return TWCRYPN_ERR_NO_MEMORY;
    case ZIP_ER_CRC:
      return traditional ? TWCRYPN_ERR_PASSWORD_OR_DAMAGED : TWCRYPN_ERR_CHECKSUM;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
      return TWCRYPN_ERR_READ_FAILED;
    default:
      return traditional ? TWCRYPN_ERR_PASSWORD_OR_DAMAGED : TWCRYPN_ERR_DAMAGED;
  }
}

int CZipUnpacker::Open(const char* archivePath) {
  if (!archivePath || !archivePath[0]) return TWCRYPN_ERR_BAD_CALL;
  // O_NONBLOCK so that a FIFO given as the archive cannot hang the opener.
  int fd = open(archivePath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return TWCRYPN_ERR_CANNOT_OPEN;
  struct stat info {};
  // libzip takes an empty file for an empty archive; for an attachment it is no archive at all.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    close(fd);
    return TWCRYPN_ERR_NOT_ARCHIVE;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int probeFd = dup(fd);
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    if (probeFd >= 0) close(probeFd);
    return TWCRYPN_ERR_NO_MEMORY;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (!source) {
    fclose(file);
    if (probeFd >= 0) close(probeFd);
    zip_error_fini(&error);
    return TWCRYPN_ERR_NO_MEMORY;
  }
  m_pArchive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  int result = TWMPM_RESULT_SUCCESS;
  if (!m_pArchive) {
    result = MapOpenError(zip_error_code_zip(&error), probeFd);
    zip_source_free(source);
  }
  zip_error_fini(&error);
  if (probeFd >= 0) close(probeFd);
  return result;
}

int CZipUnpacker::FindInnerFile(uint64_t maxSize) {
  if (!m_pArchive) return TWCRYPN_ERR_BAD_CALL;
  zip_int64_t count = zip_get_num_entries(m_pArchive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_uint64_t index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_pArchive, index, 0, &stat) != 0) return TWCRYPN_ERR_DAMAGED;
    const char* name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
    if (!IsRegularFileEntry(m_pArchive, index, name)) continue;

    m_nIndex = index;
    m_strInnerName = CleanEntryName(name);
    m_nDeclaredSize = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    m_bHasCrc = (stat.valid & ZIP_STAT_CRC) != 0;
    m_nDeclaredCrc = stat.crc;
    m_nEncryption =
        (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) ? stat.encryption_method : ZIP_EM_NONE;
    if (m_nEncryption != ZIP_EM_NONE && !zip_encryption_method_supported(m_nEncryption, 0)) {
      return TWCRYPN_ERR_UNSUPPORTED_ENCRYPTION;
    }
    zip_int32_t method = (stat.valid & ZIP_STAT_COMP_METHOD) ? stat.comp_method : ZIP_CM_STORE;
    if (!zip_compression_method_supported(method, 0)) return TWCRYPN_ERR_UNSUPPORTED_COMPRESSION;
    if (m_nDeclaredSize > maxSize) return TWCRYPN_ERR_TOO_LARGE;
    return TWMPM_RESULT_SUCCESS;
  }
  return TWCRYPN_ERR_NO_FILE;
}

int CZipUnpacker::ExtractTo(const std::string& destination, const char* password, uint64_t maxSize,
                            unsigned mode, bool bApplyUmask) {
  if (!m_pArchive || m_strInnerName.empty()) return TWCRYPN_ERR_BAD_CALL;
  if (m_nDeclaredSize > maxSize) return TWCRYPN_ERR_TOO_LARGE;
  zip_file_t* entry =
      zip_fopen_index_encrypted(m_pArchive, m_nIndex, 0, IsEncrypted() ? password : nullptr);
  if (!entry) return MapReadError(zip_error_code_zip(zip_get_error(m_pArchive)));

  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kChunkSize]);
  CSafeFileWriter writer;
  int result = TWMPM_RESULT_SUCCESS;
  if (!chunk) {
    result = TWCRYPN_ERR_NO_MEMORY;
  } else if (!writer.Begin(destination, mode, bApplyUmask)) {
    result = TWCRYPN_ERR_CANNOT_WRITE;
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  zip_uint64_t total = 0;
  while (result == TWMPM_RESULT_SUCCESS) {
    zip_int64_t got = zip_fread(entry, chunk.get(), kChunkSize);
    if (got < 0) {
      result = MapReadError(zip_error_code_zip(zip_file_get_error(entry)));
      break;
    }
    if (got == 0) break;
    zip_uint64_t size = static_cast<zip_uint64_t>(got);
    // Checked before writing: a bomb never puts more than its declared size on disk.
    if (total + size > m_nDeclaredSize) {
      result = TWCRYPN_ERR_SIZE_MISMATCH;
      break;
    }
    total += size;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.get()), static_cast<uInt>(size));
    if (!writer.Write(chunk.get(), size)) result = TWCRYPN_ERR_CANNOT_WRITE;
  }
  zip_fclose(entry);
  if (result == TWMPM_RESULT_SUCCESS && total != m_nDeclaredSize) result = TWCRYPN_ERR_DAMAGED;
  // WinZip AE-2 entries store no CRC (zero); their data is authenticated by libzip instead.
  bool checkCrc = m_bHasCrc && !(m_nDeclaredCrc == 0 && m_nEncryption >= ZIP_EM_AES_128 &&
                                 m_nEncryption <= ZIP_EM_AES_256);
  if (result == TWMPM_RESULT_SUCCESS && checkCrc && crc != m_nDeclaredCrc) {
    result = m_nEncryption == ZIP_EM_TRAD_PKWARE ? TWCRYPN_ERR_PASSWORD_OR_DAMAGED
                                                 : TWCRYPN_ERR_CHECKSUM;
  }
  if (result == TWMPM_RESULT_SUCCESS && !writer.Commit()) result = TWCRYPN_ERR_CANNOT_WRITE;
  if (result != TWMPM_RESULT_SUCCESS) writer.Abandon();
  return result;
}
