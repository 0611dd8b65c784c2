// Reading the one file an attachment archive carries: the first regular file entry (folders,
// symbolic links and devices are passed over), with its name cleaned, streamed to disk through
// CSafeFileWriter while its size and checksum are checked.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>

class COutputSink;

class CZipUnpacker {
 public:
  CZipUnpacker() = default;
  ~CZipUnpacker();
  CZipUnpacker(const CZipUnpacker&) = delete;
  CZipUnpacker& operator=(const CZipUnpacker&) = delete;

  // Each answers TWMPM_RESULT_SUCCESS or a TWCrypnError code.
  int Open(const char* archivePath);
  // Picks the inner file and checks that this libzip can decompress and decrypt it and that its
  // declared size is within `maxSize`.
  int FindInnerFile(uint64_t maxSize);
  // Writes the inner file to `destination` (replaced only by a complete, checked file).
  // `password` is used when the entry is encrypted.
  int ExtractTo(const std::string& destination, const char* password, uint64_t maxSize,
                unsigned mode, bool bApplyUmask);

  const std::string& InnerName() const { return m_strInnerName; }
  bool IsEncrypted() const { return m_nEncryption != ZIP_EM_NONE; }

 private:
  int MapOpenError(int zipError, int fd) const;
  int MapReadError(int zipError) const;
  bool UsesOwnAes() const;
  int CopyThroughLibzip(zip_file_t* entry, COutputSink& sink, char* chunk);
  int CopyWinZipAes(zip_file_t* raw, const char* password, COutputSink& sink, char* chunk);

  zip_t* m_pArchive = nullptr;
  zip_uint64_t m_nIndex = 0;
  zip_uint64_t m_nDeclaredSize = 0;
  zip_uint64_t m_nCompressedSize = 0;
  zip_int32_t m_nMethod = ZIP_CM_STORE;
  uint32_t m_nDeclaredCrc = 0;
  bool m_bHasCrc = false;
  zip_uint16_t m_nEncryption = ZIP_EM_NONE;
  std::string m_strInnerName;
};
