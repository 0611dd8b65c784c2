#include "lumora/decoders/png_decoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "lumora/codecs/libpng_api.h"
#include "lumora/decoders/png_adam7.h"

namespace {

// Bound by BeginDecompress before any other use.
const TWLibpng& Png() { return *TWGetLibpng(); }

// The refusals worth naming, by the words of libpng's message (and of the decoder's own); the last
// entry a message matches names it.
const struct {
  const char* words;
  const char* reason;
} kReasons[] = {
    {"Not a PNG file", "not a PNG file"},
    {"ASCII conversion", "not a PNG file"},  // also where a signature's second byte is wrong
    {"exceeds user limit", "PNG image wider or taller than 1048576 pixels is not supported"},
    {"IDAT", "corrupt PNG image data"},
    {"bad adaptive filter", "corrupt PNG image data"},
    {"CRC error", "PNG chunk checksum mismatch"},  // after IDAT: "IDAT: CRC error" is this one
    {"rows missing", "PNG image data ends before the last row"},
    {"interlaced image too large", "interlaced PNG image too large to hold"},
};

void NoteReason(png_structp pPng, png_const_charp message) {
  const char** reason = static_cast<const char**>(Png().png_get_error_ptr(pPng));
  for (const auto& known : kReasons) {
    if (message && std::strstr(message, known.words)) *reason = known.reason;
  }
}

// libpng reports errors by calling this, which must not return; nothing reaches the terminal.
void SilentError(png_structp pPng, png_const_charp message) {
  NoteReason(pPng, message);
  Png().png_longjmp(pPng, 1);
}
// A header beyond the limits is named in a warning before the error that refuses it.
void SilentWarning(png_structp pPng, png_const_charp message) { NoteReason(pPng, message); }

constexpr int kHalfAlpha = 128;  // alpha below one half is transparent

// Each pixel of `out` is the held pixel at the start of its block.
template <int kBytes>
void WidenBlocks(BYTE* out, const BYTE* held, int width, int blockWidth) {
  for (int x = 0; x < width; ++x) {
    std::memcpy(out + static_cast<size_t>(x) * kBytes,
                held + static_cast<size_t>(x & ~(blockWidth - 1)) * kBytes, kBytes);
  }
}

}  // namespace

CTWPNG::CTWPNG(TWImageCallback* pCallback, ULONG userData) : CTWImageDecoder(pCallback, userData) {}

CTWPNG::~CTWPNG() { Release(); }

void CTWPNG::ReleaseReader() {
  if (m_pPng) Png().png_destroy_read_struct(&m_pPng, m_pInfo ? &m_pInfo : nullptr, nullptr);
  m_pPng = nullptr;
  m_pInfo = nullptr;
}

void CTWPNG::Release() {
  ReleaseReader();
  delete[] m_pImage;
  m_pImage = nullptr;
  ReleaseImageBuffers();
}

void CTWPNG::GetUpdateRect(CRect& rect) { AdvanceUpdateRect(rect); }

int CTWPNG::BeginDecompress() {
  Release();
  ResetImageFields(0);
  m_pixelBytes = 0;
  m_rowsLeft = 0;
  m_bRemap = false;
  m_pszReason = nullptr;
  if (!TWGetLibpng()) return Refuse("PNG needs libpng, which cannot be loaded");
  m_pPng =
      Png().png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_pszReason, SilentError, SilentWarning);
  if (m_pPng) m_pInfo = Png().png_create_info_struct(m_pPng);
  if (!m_pInfo) {
    ReleaseReader();
    return Conclude(TW_DECODE_ERROR);
  }
  Png().png_set_user_limits(m_pPng, kTWMaxImageDimension, kTWMaxImageDimension);
  Png().png_set_progressive_read_fn(m_pPng, this, OnInfo, OnRow, OnEnd);
  return TW_DECODE_MORE;
}

int CTWPNG::Decompress(const void* pData, LONG length) {
  if (FinalStatus()) return FinalStatus();
  if (!m_pPng) return TW_DECODE_ERROR;  // not begun
  if (!pData || length <= 0) return TW_DECODE_MORE;
  if (Feed(static_cast<const BYTE*>(pData), static_cast<size_t>(length)) != TW_DECODE_MORE) {
    return Refuse(m_pszReason);
  }
  return FinalStatus() ? FinalStatus() : TW_DECODE_MORE;
}

// libpng leaves by longjmp on an error, so this frame holds nothing that needs destroying.
int CTWPNG::Feed(const BYTE* pData, size_t length) {
  if (setjmp(TW_PNG_JMPBUF(&Png(), m_pPng))) return TW_DECODE_ERROR;
  Png().png_process_data(m_pPng, m_pInfo, const_cast<BYTE*>(pData), length);
  return TW_DECODE_MORE;
}

int CTWPNG::EndDecompress() {
  Release();
  ConcludeAtEnd();
  return TW_DECODE_MORE;
}

void CTWPNG::OnInfo(png_structp pPng, png_infop) {
  CTWPNG* self = static_cast<CTWPNG*>(Png().png_get_progressive_ptr(pPng));
  if (!self->SetUpImage()) Png().png_error(pPng, "unsupported");
  self->ReportHeader();
}

void CTWPNG::OnRow(png_structp pPng, png_bytep pRow, png_uint_32 rowNumber, int pass) {
  CTWPNG* self = static_cast<CTWPNG*>(Png().png_get_progressive_ptr(pPng));
  if (pRow) self->DeliverRow(pRow, static_cast<int>(rowNumber), pass);
}

void CTWPNG::OnEnd(png_structp pPng, png_infop) {
  CTWPNG* self = static_cast<CTWPNG*>(Png().png_get_progressive_ptr(pPng));
  // libpng only warns when the compressed data ends or breaks before the last row and reads on to
  // IEND; such an image is corrupt, not complete.
  if (self->m_rowsLeft > 0) Png().png_error(pPng, "rows missing");
  self->ReportComplete();
  self->Conclude(TW_DECODE_COMPLETE);
}

// The transformations that give the row format, the colour table and the buffers.
bool CTWPNG::SetUpImage() {
  m_width = static_cast<int>(Png().png_get_image_width(m_pPng, m_pInfo));
  m_height = static_cast<int>(Png().png_get_image_height(m_pPng, m_pInfo));
  if (m_width <= 0 || m_height <= 0) return false;
  int fileDepth = Png().png_get_bit_depth(m_pPng, m_pInfo);
  ChooseRowFormat();
  Png().png_read_update_info(m_pPng, m_pInfo);
  if (Png().png_get_rowbytes(m_pPng, m_pInfo) != static_cast<size_t>(m_width) * m_pixelBytes) {
    return false;
  }
  int colorType = Png().png_get_color_type(m_pPng, m_pInfo);
  if (m_pixelBytes == 1) {
    bool built = colorType == PNG_COLOR_TYPE_PALETTE ? BuildPalette() : BuildGreyRamp(fileDepth);
    if (!built) return false;
  }
  m_stride = m_width * m_pixelBytes;
  m_updateRect.right = m_width;
  m_pRows = new (std::nothrow) BYTE[m_stride];
  if (!m_pRows) return false;
  m_rowsLeft = m_height;
  if (Png().png_get_interlace_type(m_pPng, m_pInfo) == PNG_INTERLACE_ADAM7) {
    m_rowsLeft = 0;
    for (const TWAdam7Pass& p : kTWAdam7Passes) {
      if (p.xStart < m_width && p.yStart < m_height) {
        m_rowsLeft += (m_height - p.yStart + p.yStep - 1) / p.yStep;
      }
    }
    size_t bytes = static_cast<size_t>(m_stride) * static_cast<size_t>(m_height);
    if (bytes > kMaxInterlacedBytes) Png().png_error(m_pPng, "interlaced image too large");
    m_pImage = new (std::nothrow) BYTE[bytes];
    if (!m_pImage) return false;
  }
  return true;
}

// Sets the transformations before png_read_update_info; the colour type and depth it reads are
// still the file's own.
void CTWPNG::ChooseRowFormat() {
  int colorType = Png().png_get_color_type(m_pPng, m_pInfo);
  int depth = Png().png_get_bit_depth(m_pPng, m_pInfo);
  bool trns = Png().png_get_valid(m_pPng, m_pInfo, PNG_INFO_tRNS) != 0;
  if (depth == 16) Png().png_set_scale_16(m_pPng);
  if (depth < 8) Png().png_set_packing(m_pPng);
  bool indexed = colorType == PNG_COLOR_TYPE_PALETTE ||
                 (colorType == PNG_COLOR_TYPE_GRAY && (depth <= 8 || !trns));
  if (indexed) {
    m_bitsPerPixel = 8;
    m_pixelBytes = 1;
    return;
  }
  bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  if (trns) Png().png_set_tRNS_to_alpha(m_pPng);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) Png().png_set_gray_to_rgb(m_pPng);
  Png().png_set_bgr(m_pPng);
  m_bitsPerPixel = alpha ? 32 : 24;
  m_pixelBytes = alpha ? 4 : 3;
  if (alpha) m_transparentIndex = kTWAlphaTransparency;
}

bool CTWPNG::BuildPalette() {
  png_colorp colours = nullptr;
  int count = 0;
  if (!Png().png_get_PLTE(m_pPng, m_pInfo, &colours, &count) || count < 1 || count > 256)
    return false;
  m_pPalette = new (std::nothrow) BYTE[1 + 3 * count];
  if (!m_pPalette) return false;
  m_pPalette[0] = static_cast<BYTE>(count - 1);
  for (int i = 0; i < count; ++i) {
    m_pPalette[1 + 3 * i] = colours[i].blue;
    m_pPalette[2 + 3 * i] = colours[i].green;
    m_pPalette[3 + 3 * i] = colours[i].red;
  }
  // Indices past the table show entry 0, so no consumer reads past it.
  for (int i = 0; i < 256; ++i) m_indexMap[i] = static_cast<BYTE>(i < count ? i : 0);
  m_bRemap = count < 256;
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  if (Png().png_get_tRNS(m_pPng, m_pInfo, &alphas, &alphaCount, nullptr) && alphas) {
    for (int i = 0; i < std::min(alphaCount, count); ++i) {
      if (alphas[i] >= kHalfAlpha) continue;
      if (m_transparentIndex == -1) {
        m_transparentIndex = i;
      } else {
        m_indexMap[i] = static_cast<BYTE>(m_transparentIndex);
        m_bRemap = true;
      }
    }
  }
  return true;
}

// Levels scaled to 0..255, as PNG 13.12 scales a sample of fewer bits.
bool CTWPNG::BuildGreyRamp(int depth) {
  int entries = 1 << std::min(depth, 8);
  m_pPalette = new (std::nothrow) BYTE[1 + 3 * entries];
  if (!m_pPalette) return false;
  m_pPalette[0] = static_cast<BYTE>(entries - 1);
  for (int i = 0; i < entries; ++i) std::memset(m_pPalette + 1 + 3 * i, i * 255 / (entries - 1), 3);
  png_color_16p colour = nullptr;
  if (depth <= 8 && Png().png_get_tRNS(m_pPng, m_pInfo, nullptr, nullptr, &colour) && colour &&
      colour->gray < entries) {
    m_transparentIndex = colour->gray;
  }
  return true;
}

void CTWPNG::PutIndices(BYTE* pOut, const BYTE* pIn, int count) const {
  if (!m_bRemap) {
    std::memcpy(pOut, pIn, count);
    return;
  }
  for (int i = 0; i < count; ++i) pOut[i] = m_indexMap[pIn[i]];
}

void CTWPNG::DeliverRow(const BYTE* pRow, int rowNumber, int pass) {
  if (m_pImage) {
    DeliverPassRow(pRow, rowNumber, pass);
    return;
  }
  if (rowNumber >= m_height) return;
  if (m_pixelBytes == 1) {
    PutIndices(m_pRows, pRow, m_width);
  } else {
    std::memcpy(m_pRows, pRow, m_stride);
  }
  m_firstRow = rowNumber;
  m_repeatCount = 1;
  --m_rowsLeft;
  ReportRows();
  m_firstRow = rowNumber + 1;
}

// Places the pass row's pixels in the held picture, then reports its line with every pixel widened
// to the block the pass resolves.
void CTWPNG::DeliverPassRow(const BYTE* pRow, int rowNumber, int pass) {
  if (pass < 0 || pass > 6) return;
  const TWAdam7Pass& p = kTWAdam7Passes[pass];
  long long line = p.yStart + static_cast<long long>(rowNumber) * p.yStep;
  if (line >= m_height) return;
  BYTE* held = m_pImage + static_cast<size_t>(line) * m_stride;
  const int n = m_pixelBytes;
  for (int x = p.xStart, k = 0; x < m_width; x += p.xStep, ++k) {
    if (n == 1) {
      PutIndices(held + x, pRow + k, 1);
    } else {
      std::memcpy(held + static_cast<size_t>(x) * n, pRow + static_cast<size_t>(k) * n, n);
    }
  }
  switch (n) {
    case 1:
      WidenBlocks<1>(m_pRows, held, m_width, p.blockWidth);
      break;
    case 3:
      WidenBlocks<3>(m_pRows, held, m_width, p.blockWidth);
      break;
    default:
      WidenBlocks<4>(m_pRows, held, m_width, p.blockWidth);
      break;
  }
  m_firstRow = static_cast<int>(line);
  m_repeatCount = p.blockHeight;
  --m_rowsLeft;
  ReportRows();
  m_firstRow = static_cast<int>(std::min<long long>(line + p.yStep, m_height));
  m_repeatCount = 1;
}
