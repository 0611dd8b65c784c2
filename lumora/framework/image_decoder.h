// The contract between Lumora's push decoders and their consumer.
#pragma once

#include "lumora/lumora_api.h"
#include "platform/crect.h"
#include "platform/types.h"

class CTWImageDecoder;

// Decoder statuses answered by BeginDecompress, Decompress and EndDecompress.
enum TWDecodeStatus {
  TW_DECODE_COMPLETE = 1,  // the image is complete
  TW_DECODE_ERROR = 2,     // malformed or unsupported data, or out of memory
  TW_DECODE_MORE = 3,      // all input so far taken; more is wanted
  TW_DECODE_CORRUPT = 4,   // corrupt compressed data (GIF only)
};

// Widths and heights above this are refused by every decoder, so that a hostile header cannot ask
// for an unbounded row buffer. Real images of the supported formats stay far below it.
constexpr int kTWMaxImageDimension = 1 << 20;

// Rows of 32 bits per pixel are blue, green, red, alpha; a pixel whose alpha is below one half is
// transparent. Their decoder reports this as the transparent index, which no index byte equals.
constexpr int kTWAlphaTransparency = 256;

// The consumer's interface. The decoders ignore what the operations do besides returning.
struct LUMORA_API TWImageCallback {
  virtual void OnHeader(CTWImageDecoder* pDecoder) = 0;
  virtual void OnProgress(CTWImageDecoder* pDecoder, int done) = 0;

 protected:
  ~TWImageCallback() = default;
};

class LUMORA_API CTWImageDecoder {
 public:
  CTWImageDecoder(TWImageCallback* pCallback, ULONG userData)
      : m_pCallback(pCallback), m_userData(userData) {}
  // Does nothing: a class of the application's own may point the fields at buffers it keeps.
  virtual ~CTWImageDecoder() {}

  virtual void GetUpdateRect(CRect& rect) = 0;
  virtual int BeginDecompress() = 0;
  virtual int Decompress(const void* pData, LONG length) = 0;
  virtual int EndDecompress() = 0;
  virtual int GetFormatFactor() = 0;

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetBitsPerPixel() const { return m_bitsPerPixel; }
  int GetTransparentIndex() const { return m_transparentIndex; }
  BYTE* GetPalette() const { return m_pPalette; }
  int GetRowCount() const { return m_rowCount; }
  int GetStride() const { return m_stride; }
  BYTE* GetRows() const { return m_pRows; }
  int GetFirstRow() const { return m_firstRow; }
  int GetRepeatCount() const { return m_repeatCount; }
  TWImageCallback* GetCallback() const { return m_pCallback; }
  void SetCallback(TWImageCallback* pCallback) { m_pCallback = pCallback; }
  ULONG GetUserData() const { return m_userData; }
  void SetUserData(ULONG userData) { m_userData = userData; }
  // Why the image was refused, when the decoder can say more than its status: a short, fixed
  // text such as "BMP with embedded PNG data is not supported"; null when it names no reason.
  // It stays after EndDecompress, so that the owner can show it, until BeginDecompress.
  const char* GetFailureReason() const { return m_pszFailureReason; }

  // The fields the consumer reads directly while a callback announces them.
  int m_width = 0;
  int m_height = 0;
  int m_bitsPerPixel = 0;
  int m_transparentIndex = -1;
  BYTE* m_pPalette = nullptr;  // byte 0: entries - 1; then blue, green, red per entry
  int m_rowCount = 1;
  int m_stride = 0;
  BYTE* m_pRows = nullptr;
  int m_firstRow = 0;
  int m_repeatCount = 1;
  CRect m_updateRect;
  TWImageCallback* m_pCallback;
  ULONG m_userData;

 protected:
  // Lumora's decoders own their row buffer and colour table and release them here, at
  // EndDecompress, at a restart and when they are destroyed.
  void ReleaseImageBuffers() {
    delete[] m_pRows;
    m_pRows = nullptr;
    delete[] m_pPalette;
    m_pPalette = nullptr;
  }

  // The reports go nowhere while no callback is set: the factory creates decoders without one.
  void ReportHeader() {
    if (m_pCallback) m_pCallback->OnHeader(this);
  }
  void ReportRows() {
    if (m_pCallback) m_pCallback->OnProgress(this, 0);
  }
  void ReportComplete() {
    if (m_pCallback) m_pCallback->OnProgress(this, 1);
  }

  // 0 while the image is open. Once it completed (1) or failed (2, 4), every later Decompress
  // answers that again, takes no data and reports nothing until BeginDecompress: completion is
  // announced once, and a later block is never taken for a good continuation of a refused stream.
  int FinalStatus() const { return m_finalStatus; }
  // Keeps a status that ends the image as the final one; answers the status.
  int Conclude(int status) {
    if (status != TW_DECODE_MORE) m_finalStatus = status;
    return status;
  }
  // Ends the image with status 2 (or 4) and the reason shown for it; answers the status.
  int Refuse(const char* pszReason, int status = TW_DECODE_ERROR) {
    m_pszFailureReason = pszReason;
    return Conclude(status);
  }
  // EndDecompress released what an open image needed to go on; only BeginDecompress restarts it.
  void ConcludeAtEnd() {
    if (m_finalStatus == 0) m_finalStatus = TW_DECODE_ERROR;
  }

  // The band of lines completed since the previous call; the rectangle is not normalised, so a
  // bottom-up decoder answers its top below its bottom.
  void AdvanceUpdateRect(CRect& rect) {
    m_updateRect.top = m_updateRect.bottom;
    m_updateRect.bottom = m_firstRow;
    rect = m_updateRect;
  }

  // The contract's fields as they stand before an image's header, and the image open again; each
  // decoder names the depth it starts from.
  void ResetImageFields(int bitsPerPixel) {
    m_width = 0;
    m_height = 0;
    m_bitsPerPixel = bitsPerPixel;
    m_stride = 0;
    m_transparentIndex = -1;
    m_rowCount = 1;
    m_repeatCount = 1;
    m_firstRow = 0;
    m_updateRect.SetRectEmpty();
    m_finalStatus = 0;
    m_pszFailureReason = nullptr;
  }

 private:
  int m_finalStatus = 0;
  const char* m_pszFailureReason = nullptr;
};
