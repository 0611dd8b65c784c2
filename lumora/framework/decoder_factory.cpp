#include "lumora/framework/decoder_factory.h"

#include <new>

#include "lumora/decoders/xbm_decoder.h"

CTWImageDecoder* TWCreateDecoder(int type, TWImageCallback* pCallback) {
  switch (type) {
    case 4:
      return new (std::nothrow) CTWXBM(pCallback, 0);
    default:
      return nullptr;
  }
}
