// The decoders by type number (1 jpeg, 2 gif, 3 bmp, 4 xbm, 5 tiff, 6 png), the order of the MIME
// types in Lumora's string table.
#pragma once

#include "lumora/framework/image_decoder.h"
#include "lumora/lumora_api.h"

enum { TW_FIRST_IMAGE_TYPE = 1, TW_LAST_IMAGE_TYPE = 6 };

// A new decoder for the type with the given callback and user data 0, or null for a type without a
// decoder or when it cannot be allocated. The caller owns it.
LUMORA_API CTWImageDecoder* TWCreateDecoder(int type, TWImageCallback* pCallback);
