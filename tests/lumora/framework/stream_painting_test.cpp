// Painting during the decode paints only what each batch changed; the window must end every batch
// exactly as a whole repaint after that batch would leave it. Every fixture and sample, on every
// screen, is decoded once with a second window beside the stream's that gets the whole repaint
// after every batch, and the two surfaces are compared byte for byte each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lumora/framework/image_stream.h"
#include "lumora/framework/stream_callback.h"
#include "platform/gdi/cselected_palette.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen.h"
#include "tests/support/test_files.h"
#include "tools/lumora/image_type.h"

namespace {

// The raw bits of a window's surface.
std::vector<BYTE> SurfaceBits(const CWnd& window) {
  HBITMAP surface = window.GetSurfaceBitmap();
  BITMAP info{};
  if (!surface || !GetObject(surface, sizeof info, &info)) return {};
  std::vector<BYTE> bits(size_t(info.bmWidthBytes) * info.bmHeight);
  GetBitmapBits(surface, LONG(bits.size()), bits.data());
  return bits;
}

// Sits between the decoder and the stream's callback: makes both windows at the image's size
// before the stream sees the header, and after every batch the stream has painted, repaints the
// whole image into the reference window and compares.
class CBothWaysWatch : public TWImageCallback {
 public:
  CBothWaysWatch(CTWImageStream& stream, CWnd& streamWindow)
      : m_stream(stream), m_streamWindow(streamWindow) {}

  void OnHeader(CTWImageDecoder* pDecoder) override {
    const int width = pDecoder->m_width, height = pDecoder->m_height;
    if (width > 0 && height > 0 && static_cast<long long>(width) * height <= (4 << 20)) {
      m_streamWindow.CreateOffscreen(width, height);
      m_reference.CreateOffscreen(width, height);
    }
    g_streamCallback.OnHeader(pDecoder);
  }

  void OnProgress(CTWImageDecoder* pDecoder, int done) override {
    g_streamCallback.OnProgress(pDecoder, done);
    if (done || !m_stream.m_pImage || !m_reference.GetSafeHwnd()) return;
    CDC* dc = m_reference.GetDC();
    {
      CSelectedPalette palette(dc, m_stream.m_pDisplayPalette);
      m_stream.m_pImage->Paint(dc, m_stream.m_pDisplayPalette, g_streamCallback.m_imageRect);
    }
    m_reference.ReleaseDC(dc);
    ++m_batches;
    if (m_firstDifference < 0 && SurfaceBits(m_streamWindow) != SurfaceBits(m_reference)) {
      m_firstDifference = m_batches;
    }
  }

  int Batches() const { return m_batches; }
  int FirstDifference() const { return m_firstDifference; }

 private:
  CTWImageStream& m_stream;
  CWnd& m_streamWindow;
  CWnd m_reference;
  int m_batches = 0;
  int m_firstDifference = -1;
};

std::vector<std::string> ImageFiles() {
  std::vector<std::string> files;
  namespace fs = std::filesystem;
  for (const char* folder : {"samples", "tests/data"}) {
    for (const auto& entry : fs::recursive_directory_iterator(SourcePath(folder))) {
      if (!entry.is_regular_file()) continue;
      std::string extension = entry.path().extension().string();
      if (extension == ".sh" || extension == ".txt" || extension == ".md") continue;
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(StreamPainting, EveryBatchLeavesTheWindowAsAWholeRepaintWouldOnEveryScreen) {
  int decodes = 0, batches = 0;
  for (const std::string& file : ImageFiles()) {
    std::vector<BYTE> data = ReadBytes(file);
    const int type = SniffImageType(data.data(), data.size(), file.c_str());
    if (type == TW_TYPE_UNKNOWN) continue;
    for (const char* screen : {"32", "24", "565", "555", "8", "4", "4planar"}) {
      SCOPED_TRACE(file + " on the " + screen + " screen");
      SetScreenFormat(screen);
      CTWImageStream stream;
      CWnd window;
      CBothWaysWatch watch(stream, window);
      ASSERT_EQ(stream.BeginDecompress(type, &window, 0, 1), TW_STREAM_MORE);
      stream.m_pDecoder->SetCallback(&watch);
      int result = TW_STREAM_MORE;
      for (size_t at = 0; at < data.size() && result == TW_STREAM_MORE; at += 2048) {
        result =
            stream.Decompress(data.data() + at, LONG(std::min<size_t>(2048, data.size() - at)));
      }
      stream.EndDecompress();
      EXPECT_EQ(watch.FirstDifference(), -1) << "of " << watch.Batches() << " batches";
      batches += watch.Batches();
      ++decodes;
    }
  }
  SetScreenFormat("32");
  // Most fixtures decode; a suite that found none would prove nothing.
  EXPECT_GT(decodes, 1000);
  EXPECT_GT(batches, 10000);
}

}  // namespace
