/*
 * Settles an image's type from a name or number, from its first bytes or, failing those, from the
 * file's extension, and refuses data that cannot be of the type asked for. Signatures are compared
 * in two ways: guessing a type needs the whole signature, while confirming one also accepts data
 * that ends inside it. The type numbers run without gaps from JPEG to PNG, and the range checks,
 * the loop over names and the resource lookup depend on that.
 */
#include "tools/lumora/image_type.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "lumora/framework/decoder_factory.h"
#include "lumora/resources/string_table.h"
#include "platform/cstring.h"
#include "platform/user/string_resources.h"

int ParseImageType(const char* text) {
  if (!text || !*text) return TW_TYPE_UNKNOWN;
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  // A number out of range ends here as 0, the unknown type, and is not tried as a name. Text
  // without leading digits leaves `end` at its start and goes on to the names.
  if (*end == '\0') return number >= TW_TYPE_JPEG && number <= TW_TYPE_PNG ? number : 0;
  for (int type = TW_TYPE_JPEG; type <= TW_TYPE_PNG; ++type) {
    if (strcasecmp(text, ImageTypeName(type)) == 0) return type;
  }
  return ImageTypeAlias(text);
}

// Other MIME names the types go by: X11's tools and the browsers call XBM files image/x-xbitmap.
int ImageTypeAlias(const char* text) {
  static const struct {
    const char* name;
    int type;
  } kAliases[] = {{"image/x-xbitmap", TW_TYPE_XBM}};
  for (const auto& alias : kAliases) {
    if (text && strcasecmp(text, alias.name) == 0) return alias.type;
  }
  return TW_TYPE_UNKNOWN;
}

const char* ImageTypeName(int type) {
  if (type < TW_TYPE_JPEG || type > TW_TYPE_PNG) return "";
  // The MIME strings must have consecutive ids in the order of the types: PNG, type 6, is
  // IDS_MIME_JPEG + 5. A missing string becomes "", so ParseImageType can compare the answer
  // without a null check.
  const char* name = FindStringResource(IDS_MIME_JPEG + type - TW_TYPE_JPEG);
  return name ? name : "";
}

namespace {

// How each type's files begin. An XBM file is C text: blanks and comments may come first.
struct CImageSignature {
  int type;
  const char* label;
  const char* bytes;
  // Given apart from the bytes because the TIFF signatures contain zeros, which would end a C
  // string early.
  size_t length;
  bool bIgnoreCase;  // the GIF decoder takes "gif89a" too
  bool bText;
};

// A type may have several rows, as TIFF has for its two byte orders, so a lookup by type must not
// stop at the first row that fails to match.
const CImageSignature kSignatures[] = {
    {TW_TYPE_JPEG, "JPEG", "\xFF\xD8", 2, false, false},
    {TW_TYPE_GIF, "GIF", "GIF8", 4, true, false},
    {TW_TYPE_BMP, "BMP", "BM", 2, false, false},
    {TW_TYPE_TIFF, "TIFF", "II*\0", 4, false, false},
    {TW_TYPE_TIFF, "TIFF", "MM\0*", 4, false, false},
    {TW_TYPE_PNG, "PNG", "\x89PNG\r\n\x1a\n", 8, false, false},
    {TW_TYPE_XBM, "XBM", "#define", 7, false, true},
};

// Past leading blanks and C and C++ comments; an unclosed comment runs to the end.
size_t SkipCText(const BYTE* data, size_t length) {
  // `at` never passes `length`, so the callers' `length - start` cannot wrap around.
  size_t at = 0;
  while (at < length) {
    if (std::isspace(data[at])) {
      ++at;
    } else if (at + 1 < length && data[at] == '/' && data[at + 1] == '/') {
      while (at < length && data[at] != '\n') ++at;
    } else if (at + 1 < length && data[at] == '/' && data[at + 1] == '*') {
      const BYTE* close = nullptr;
      for (size_t i = at + 2; i + 1 < length && !close; ++i) {
        if (data[i] == '*' && data[i + 1] == '/') close = data + i;
      }
      at = close ? static_cast<size_t>(close - data) + 2 : length;
    } else {
      break;
    }
  }
  return at;
}

bool Matches(const CImageSignature& signature, const BYTE* data, size_t length) {
  size_t start = signature.bText ? SkipCText(data, length) : 0;
  // Compares only as many bytes as there are: data of just "GI" passes as GIF, "GX" does not.
  size_t compared = std::min(length - start, signature.length);
  if (compared == 0) return true;  // nothing left to compare: no data is not the wrong data
  const char* text = reinterpret_cast<const char*>(data + start);
  return signature.bIgnoreCase ? strncasecmp(text, signature.bytes, compared) == 0
                               : std::memcmp(text, signature.bytes, compared) == 0;
}

bool StartsAs(const CImageSignature& signature, const BYTE* data, size_t length) {
  size_t start = signature.bText ? SkipCText(data, length) : 0;
  // The full length is required for a guess; otherwise empty data would match the table's first
  // row and be called JPEG.
  return length - start >= signature.length && Matches(signature, data, length);
}

}  // namespace

int SniffImageType(const BYTE* data, size_t length, const char* path) {
  for (const CImageSignature& signature : kSignatures) {
    if (StartsAs(signature, data, length)) return signature.type;
  }
  // When the last dot is in a folder's name, the text from it on, such as ".d/pic", equals no
  // extension and the type stays unknown.
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) return TW_TYPE_UNKNOWN;
  static const struct {
    const char* extension;
    int type;
  } kExtensions[] = {{".jpg", TW_TYPE_JPEG},  {".jpeg", TW_TYPE_JPEG}, {".gif", TW_TYPE_GIF},
                     {".bmp", TW_TYPE_BMP},   {".xbm", TW_TYPE_XBM},   {".tif", TW_TYPE_TIFF},
                     {".tiff", TW_TYPE_TIFF}, {".png", TW_TYPE_PNG}};
  for (const auto& entry : kExtensions) {
    if (strcasecmp(dot, entry.extension) == 0) return entry.type;
  }
  return TW_TYPE_UNKNOWN;
}

bool HasImageSignature(int type, const BYTE* data, size_t length) {
  for (const CImageSignature& signature : kSignatures) {
    if (signature.type == type && Matches(signature, data, length)) return true;
  }
  return false;
}

const char* ImageTypeLabel(int type) {
  for (const CImageSignature& signature : kSignatures) {
    if (signature.type == type) return signature.label;
  }
  return "";
}

std::string ImageSignatureMismatch(const std::string& typeText, const BYTE* data, size_t length,
                                   const char* path) {
  int type =
      typeText.empty() ? SniffImageType(data, length, path) : ParseImageType(typeText.c_str());
  // An unknown type brings no refusal, so "" does not prove that a decoder exists; the caller
  // still has to deal with that case.
  if (type == TW_TYPE_UNKNOWN || HasImageSignature(type, data, length)) return "";
  std::string label = ImageTypeLabel(type);
  // Each known type has a row in kSignatures, so the label is not empty here. XBM is the only one
  // that takes "an".
  return (label[0] == 'X' ? "not an " : "not a ") + label + " file";
}

CTWImageDecoder* CreateDecoderForType(int type, TWImageCallback* pCallback) {
  return TWCreateDecoder(type, pCallback);
}
