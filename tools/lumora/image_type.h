// Naming and recognising the six image types, and creating the decoder for one.
#pragma once

#include <cstddef>
#include <string>

#include "lumora/framework/image_decoder.h"
#include "platform/types.h"

// The image stream's type numbers.
enum TWImageType {
  TW_TYPE_UNKNOWN = 0,
  TW_TYPE_JPEG = 1,
  TW_TYPE_GIF = 2,
  TW_TYPE_BMP = 3,
  TW_TYPE_XBM = 4,
  TW_TYPE_TIFF = 5,
  TW_TYPE_PNG = 6,
};

// A MIME type (any letter case, also another name in use for it) or a type number 1 to 6;
// TW_TYPE_UNKNOWN for anything else.
int ParseImageType(const char* text);

// The type another MIME name in use stands for ("image/x-xbitmap": XBM); TW_TYPE_UNKNOWN when the
// text is none of them.
int ImageTypeAlias(const char* text);

// The type from the data's first bytes, else from the file name's extension.
int SniffImageType(const BYTE* data, size_t length, const char* path);

// True when the data starts as a file of the type does (or ends within those first bytes, so that
// a cut-off file is still the decoder's to judge).
bool HasImageSignature(int type, const BYTE* data, size_t length);

// The type's everyday name: "JPEG", "GIF", "BMP", "XBM", "TIFF", "PNG"; "" for an unknown one.
const char* ImageTypeLabel(int type);

// The type a command asked for as `typeText` (a number or a MIME type; empty: from the data) whose
// signature the data lacks, as the one-line refusal "not a JPEG file"; "" when the data may be
// of that type or the type is none Lumora knows.
std::string ImageSignatureMismatch(const std::string& typeText, const BYTE* data, size_t length,
                                   const char* path);

// The MIME type of a type number, "" for an unknown one.
const char* ImageTypeName(int type);

// A new decoder for the type (null when the type has none yet); the caller owns it.
CTWImageDecoder* CreateDecoderForType(int type, TWImageCallback* pCallback);
