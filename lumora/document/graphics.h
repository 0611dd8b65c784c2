// CTWGraphics: the file-level document over the image stream and the imaging engine. It describes a
// file, loads a page into an engine bitmap handle (the current bitmap), draws, transforms, saves
// and prints it. JPEG, GIF and XBM files are decoded by Lumora's own decoders through the stream
// and then handed to the engine; every other file is loaded by the engine.
#pragma once

#include "lumora/document/file_description.h"
#include "lumora/document/lead_records.h"
#include "lumora/framework/image_stream.h"
#include "lumora/lumora_api.h"
#include "platform/csize.h"

// Results of the document's int operations; an engine failure v other than 0 arrives as v - 1000.
enum TWGraphicsResult {
  TW_GRAPHICS_OK = 0,
  TW_GRAPHICS_FAILED = -1,  // nothing to work on, or an engine status of 0
  TW_GRAPHICS_CANNOT_OPEN = -7,
  TW_GRAPHICS_NO_BITMAP = -9,
  TW_GRAPHICS_BAD_PAGE = -10,
  TW_GRAPHICS_EMPTY_RANGE = -11,
  TW_GRAPHICS_NO_ENGINE = -2012,
};

// How colours are reduced: to the nearest colour of a fixed palette, with error diffusion over it,
// or with diffusion over a palette made for the picture.
enum TWDitherMethod {
  TW_DITHER_NEAREST = 0x1,
  TW_DITHER_DIFFUSE = 0x2,
  TW_DITHER_OPTIMISED = 0x10000,
};

class LUMORA_API CTWGraphics : public CTWImageStream {
 public:
  CTWGraphics();
  ~CTWGraphics() override;
  CTWGraphics(const CTWGraphics&) = delete;
  CTWGraphics& operator=(const CTWGraphics&) = delete;

  int GetImageSize(int* pSize) override;

  // Describes and loads page 1. A file that cannot be described or loaded leaves the document as
  // it was. `pWnd` is painted while a file of the own decoders arrives and sent `nMessage` with
  // `value`; without a window such a file is decoded into a private offscreen one.
  int LoadFile(const CString& path, CWnd* pWnd, UINT nMessage, int bPaint, ULONG value, CDC* pDC);
  int Draw(CDC* pDC, CPalette* pPalette, const CRect& source, const CRect& dest);

  int GetImageType();
  ULONG GetFileSize();
  int GetColorDepth(int current);
  int GetTotalPages();
  int GetCurrentPage();

  // Image operations on the current bitmap; coordinates are those of the picture as shown.
  int OpInvert();
  int OpFlip();
  int OpReverse();
  int OpRotate(int angle, int resize);
  int OpGamma(UINT gamma);
  int OpContrast(int value);
  int OpIntensity(int value);
  int OpHue(int value);
  int OpSaturation(int value);
  int OpDither(int bits, int unused, CPalette* pPalette);
  // Reduces to `bits` (0: the file's depth) with a method of the caller's choosing.
  int OpDitherMethod(int bits, TWDitherMethod method);
  void SetColor(ULONG colour);
  void SetColor(int x, int y, int w, int h, ULONG colour);
  int MergeImage(CTWGraphics* pSource, const RECT* pSourceRect, POINT* pDestPoint);
  int FromDDB(CDC* pDC, CBitmap* pBitmap, CPalette* pPalette);
  int FromDIB(void* pDib);
  HBITMAP GetDDB(CDC* pDC);
  HBITMAP GetDDB(CDC* pDC, int x, int y, int w, int h);
  void* GetDIB();
  void* GetDIB(int x, int y, int w, int h);
  HPALETTE CreatePalette(CDC* pDC);

  // Pages, saving and printing.
  int GotoPage(int page, int force, CDC* pDC);
  int SaveFile(CString& path, int format, int bits, int quality, int firstPage, int lastPage,
               CSize* pUnused);
  int SavePage(char* path, int page, int format, int bits, int quality);
  int PrintFile(CDC* pDC, int unused, int firstPage, int lastPage);
  int PrintPage(CDC* pDC, const CRect& rect);
  int GetWriteColorDepth(int format, long* mask);

  // Internal operations, public for the document's own helpers and tests.
  int LoadPage(TWLeadBitmap** out, int page, CDC* pDC);
  static int ReadFileDescription(const char* path, TWFileDescription* d);
  static int FillDescription(const char* path, TWFileDescription* d, int keepPages);
  // FillDescription, with the loader set to the engine when `bEngineLoads`.
  static int FillDescriptionAs(const char* path, TWFileDescription* d, int keepPages,
                               bool bEngineLoads);
  static int FormatToDecoderType(int format);
  void TranslateOrigin(int x, int y, int w, int h, int* pX, int* pY) const;

  int m_nColorDepth = 0;
  TWLeadBitmap* m_pBitmap = nullptr;
  TWFileDescription* m_pDescription = nullptr;

 private:
  // What one page load needs: the file, its description and the stream's window settings.
  struct CLoadTarget {
    CString path;
    const TWFileDescription* pDescription;
    CWnd* pWnd;
    UINT nMessage;
    int bPaint;
    ULONG value;
  };
  CLoadTarget CurrentTarget() const;
  int LoadPageFor(const CLoadTarget& target, TWLeadBitmap** out, int page, CDC* pDC,
                  bool* pByEngine);
  int LoadPageWithStream(TWLeadBitmap** out, const CLoadTarget& target, CDC* pDC);
  int LoadPageWithLead(TWLeadBitmap** out, const CLoadTarget& target, int page, CDC* pDC);
  bool DecodeThroughStream(HANDLE file, CWnd* pWnd, const CLoadTarget& target);
  int ConvertStreamBitmap(TWLeadBitmap** out, CWnd* pWnd);
  int LoadDepth(CDC* pDC, const CLoadTarget& target);
  void ReplaceBitmap(TWLeadBitmap* pBitmap);
  void ReplaceDescription(TWFileDescription* pDescription);
  template <typename Operation>
  int SimpleOperation(Operation operation);
  bool ResolvePageRange(int firstPage, int lastPage, int* pFirst, int* pLast) const;
  int PageBitmap(int page, TWLeadBitmap** out, bool* pTemporary);
  int SaveBitmapTo(const char* path, TWLeadBitmap* pBitmap, int format, int bits, int quality);
  TWLeadBitmap* CopyRect(int x, int y, int w, int h);
  int ReduceColours(int bits, UINT flags, RGBQUAD* pEntries, UINT count);
};
