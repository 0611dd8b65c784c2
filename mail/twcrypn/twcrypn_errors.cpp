/*
 * Turns the module's result codes into English sentences by a linear search of one constant table.
 * A known code gives a pointer to a string literal; an unknown one is formatted into the caller's
 * buffer, or gives a fixed sentence when there is no usable buffer. The answer is therefore
 * borrowed in each case and must not be freed.
 */
#include "mail/twcrypn/twcrypn_errors.h"

#include <cstdio>

#include "mail/include/twmpm.h"

namespace {

struct ErrorText {
  int code;
  const char* text;
};

// A code added to TWCrypnError needs a row here too, or users see its bare number. The search
// stops at the first match, so a second row for the same code would have no effect.
constexpr ErrorText s_errorTexts[] = {
    {TWMPM_RESULT_SUCCESS, "The operation succeeded."},
    {TWMPM_RESULT_CANCELLED, "The operation was cancelled."},
    {TWCRYPN_ERR_BAD_CALL, "The module was asked for an operation it does not know."},
    {TWCRYPN_ERR_CANNOT_OPEN, "The file cannot be opened."},
    {TWCRYPN_ERR_NOT_ARCHIVE, "The file is not a zip or .ubx archive."},
    {TWCRYPN_ERR_DAMAGED, "The archive is damaged or incomplete."},
    {TWCRYPN_ERR_CHECKSUM,
     "The unpacked file does not match its checksum: the archive is damaged."},
    {TWCRYPN_ERR_WRONG_PASSWORD, "The password is wrong."},
    {TWCRYPN_ERR_UNSUPPORTED_COMPRESSION,
     "The file inside is compressed with a method this module does not support."},
    {TWCRYPN_ERR_UNSUPPORTED_ENCRYPTION,
     "The file inside is encrypted with a method this module does not support."},
    {TWCRYPN_ERR_NO_FILE, "The archive holds no file to unpack."},
    {TWCRYPN_ERR_TOO_LARGE, "The file inside is too large to unpack."},
    {TWCRYPN_ERR_SIZE_MISMATCH,
     "The file inside holds more data than the archive declares; unpacking was stopped."},
    {TWCRYPN_ERR_CANNOT_WRITE, "The unpacked file cannot be written to its destination."},
    {TWCRYPN_ERR_NO_PRIVATE_FOLDER, "The module cannot create its temporary folder."},
    {TWCRYPN_ERR_NO_MEMORY, "There is not enough memory to complete the operation."},
    {TWCRYPN_ERR_PASSWORDS_DIFFER, "The two passwords do not match."},
    {TWCRYPN_ERR_EMPTY_PASSWORD, "An empty password cannot be used."},
    {TWCRYPN_ERR_TEXT_NOT_SUPPORTED, "This module does not process message text."},
    {TWCRYPN_ERR_NOT_REGULAR_FILE, "Only a regular file can be packed."},
    {TWCRYPN_ERR_CANNOT_CREATE_ARCHIVE, "The archive cannot be written."},
    {TWCRYPN_ERR_PASSWORD_OR_DAMAGED, "The password is wrong, or the archive is damaged."},
    {TWCRYPN_ERR_READ_FAILED, "The archive could not be read to its end."},
    {TWCRYPN_ERR_NO_SPACE, "There is not enough free space to unpack the file inside."},
};

}  // namespace

const char* TWCrypnErrorText(int code, char* scratch, int scratchSize) {
  for (const ErrorText& entry : s_errorTexts) {
    if (entry.code == code) return entry.text;
  }
  // Tested only after the table, so a caller that passes known codes needs no buffer.
  if (!scratch || scratchSize <= 0) return "The module reported an unknown error.";
  // snprintf cuts the text to fit and still ends it with a null: a scratchSize of 10 leaves "The
  // modul".
  std::snprintf(scratch, static_cast<size_t>(scratchSize), "The module reported error %d.", code);
  // This result lives only as long as the caller's buffer, unlike the literals above.
  return scratch;
}
