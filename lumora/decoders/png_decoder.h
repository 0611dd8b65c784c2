// CTWPNG: a PNG file through libpng's progressive reader, every colour type and depth, each row
// reported as soon as libpng has it:
//   palette         8-bit index rows with the file's colour table;
//   grey, no alpha  8-bit index rows with a grey ramp of 2^depth entries (16 bits reduced to 8);
//   RGB, no alpha   24-bit rows;
//   with alpha      32-bit rows (an alpha channel, or a tRNS colour of an RGB or 16-bit grey file).
// A palette or grey file's tRNS becomes the transparent index: for a palette, the first entry whose
// alpha is below one half, the other such entries being reported as that one. Interlaced files are
// reported pass by pass (see png_adam7.h).
#pragma once

#include <cstddef>

#include "lumora/framework/image_decoder.h"
#include "lumora/lumora_api.h"

struct png_struct_def;
struct png_info_def;

class LUMORA_API CTWPNG : public CTWImageDecoder {
 public:
  CTWPNG(TWImageCallback* pCallback, ULONG userData);
  ~CTWPNG() override;

  void GetUpdateRect(CRect& rect) override;
  int BeginDecompress() override;
  int Decompress(const void* pData, LONG length) override;
  int EndDecompress() override;
  int GetFormatFactor() override { return 100; }

  // An interlaced image is held whole until its last pass; larger ones are refused.
  static constexpr size_t kMaxInterlacedBytes = size_t{256} << 20;

 private:
  static void OnInfo(png_struct_def* pPng, png_info_def* pInfo);
  static void OnRow(png_struct_def* pPng, BYTE* pRow, unsigned int rowNumber, int pass);
  static void OnEnd(png_struct_def* pPng, png_info_def* pInfo);

  void ReleaseReader();
  void Release();
  int Feed(const BYTE* pData, size_t length);
  bool SetUpImage();
  void ChooseRowFormat();
  bool BuildPalette();
  bool BuildGreyRamp(int depth);
  void DeliverRow(const BYTE* pRow, int rowNumber, int pass);
  void DeliverPassRow(const BYTE* pRow, int rowNumber, int pass);
  void PutIndices(BYTE* pOut, const BYTE* pIn, int count) const;

  png_struct_def* m_pPng = nullptr;
  png_info_def* m_pInfo = nullptr;
  const char* m_pszReason = nullptr;  // what libpng's last error named, if anything
  int m_pixelBytes = 0;
  int m_rowsLeft = 0;  // reports still to come, pass rows included
  bool m_bRemap = false;
  BYTE m_indexMap[256] = {};
  BYTE* m_pImage = nullptr;  // the whole picture of an interlaced image, in row format
};
