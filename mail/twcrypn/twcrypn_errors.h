// The module's result codes beyond 1 (success) and 2 (cancelled), and their texts.
#pragma once

enum TWCrypnError : int {
  TWCRYPN_ERR_BAD_CALL = 100,        // unknown operation or missing argument
  TWCRYPN_ERR_CANNOT_OPEN = 101,     // the archive or the file to pack cannot be opened
  TWCRYPN_ERR_NOT_ARCHIVE = 102,     // not a zip archive at all
  TWCRYPN_ERR_DAMAGED = 103,         // truncated or inconsistent archive, bad compressed data
  TWCRYPN_ERR_CHECKSUM = 104,        // the unpacked bytes do not match the stored CRC-32
  TWCRYPN_ERR_WRONG_PASSWORD = 105,  // the password check of the entry failed
  TWCRYPN_ERR_UNSUPPORTED_COMPRESSION = 106,
  TWCRYPN_ERR_UNSUPPORTED_ENCRYPTION = 107,
  TWCRYPN_ERR_NO_FILE = 108,            // only folders, links or devices inside
  TWCRYPN_ERR_TOO_LARGE = 109,          // declared size above the module's limit
  TWCRYPN_ERR_SIZE_MISMATCH = 110,      // more data than the entry declares (a zip bomb)
  TWCRYPN_ERR_CANNOT_WRITE = 111,       // the destination cannot be created or replaced
  TWCRYPN_ERR_NO_PRIVATE_FOLDER = 112,  // the private temporary folder cannot be made
  TWCRYPN_ERR_NO_MEMORY = 113,
  TWCRYPN_ERR_PASSWORDS_DIFFER = 114,  // packing: the two typed passwords differ
  TWCRYPN_ERR_EMPTY_PASSWORD = 115,
  TWCRYPN_ERR_TEXT_NOT_SUPPORTED = 116,  // TWMPM_ProcessText
  TWCRYPN_ERR_NOT_REGULAR_FILE = 117,    // packing: the source is a folder, device or the like
  TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE = 118,
  TWCRYPN_ERR_PASSWORD_OR_DAMAGED = 119,  // traditional encryption: a wrong password slips past its
                                          // one-byte check and shows only as bad data
  TWCRYPN_ERR_READ_FAILED = 120,          // reading the archive failed part way
  TWCRYPN_ERR_NO_SPACE = 121,             // the destination's file system cannot take the file
};

// The sentence for `code` (1, 2 and every code above); unknown codes get a generic sentence that
// names the number. Never null.
const char* TWCrypnErrorText(int code, char* scratch, int scratchSize);
