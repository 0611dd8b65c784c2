/*
 * Turns a type number into a newly allocated decoder, so that a caller meets null both for an
 * unknown number and for an object that could not be allocated.
 */
#include "lumora/framework/decoder_factory.h"

#include <new>

#include "lumora/decoders/bmp_decoder.h"
#include "lumora/decoders/gif_decoder.h"
#include "lumora/decoders/jpeg_decoder.h"
#include "lumora/decoders/png_decoder.h"
#include "lumora/decoders/tiff_decoder.h"
#include "lumora/decoders/xbm_decoder.h"

CTWImageDecoder* TWCreateDecoder(int type, TWImageCallback* pCallback) {
  // CTWImageStream::CreateDecoder uses one counter for these numbers and the MIME strings, so both
  // must keep the same order.
  switch (type) {
    case 1:
      return new (std::nothrow) CTWJPEG(pCallback, 0);
    case 2:
      return new (std::nothrow) CTWGIF(pCallback, 0);
    case 3:
      return new (std::nothrow) CTWBMP(pCallback, 0);
    case 4:
      return new (std::nothrow) CTWXBM(pCallback, 0);
    case 5:
      return new (std::nothrow) CTWTIFF(pCallback, 0);
    case 6:
      return new (std::nothrow) CTWPNG(pCallback, 0);
    default:
      return nullptr;
  }
}
